#!/usr/bin/env bash
# Times `quarrion ls` beside `du -d1 | sort -h` and `duc ls` on one generated
# tree of about 1,000,000 entries that holds a folder of 100,000 files (warm
# cache, median of RUNS runs each, in milliseconds), and prints the ratios;
# the largest files beside `find -printf | sort -rn`. Then, for each ENTRIES
# given (10000000 for ten million), `quarrion ls` on a generated scan database
# of that many rows (bench/generated_scan.h: /data/flat/ holds 100,000 files)
# against the targets: a folder of 100,000 entries under 300 ms, the 50
# largest files of the root under 1 s.
#
#   bench/ls_bench.sh [BUILD_DIR] [RUNS] [ENTRIES...]
#
# The tree and the databases are made once under $QUARRION_BENCH_DIR
# (default /tmp/quarrion-bench) and kept for later runs.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
runs="${2:-5}"
quarrion="$build/quarrion"
work="${QUARRION_BENCH_DIR:-/tmp/quarrion-bench}"
bench_name=ls_bench
mkdir -p "$work"
# shellcheck source=bench/bench_lib.sh
. "$here/bench_lib.sh"
[ -x "$quarrion" ] || { echo "$bench_name: no $quarrion (build first)" >&2; exit 1; }
command -v duc >/dev/null || { echo "$bench_name: duc is missing: run tools/setup" >&2; exit 1; }
cmake --build "$build" --target ls_bench quarrion_resources >/dev/null

# The median of RUNS runs of a command, in milliseconds (output discarded).
ms() {  # command...
    local times=() start end
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N)
        "$@" >/dev/null 2>"$work/err.txt" || { echo "$bench_name: $* failed: $(cat "$work/err.txt")" >&2; exit 1; }
        end=$(date +%s%N)
        times+=("$(((end - start) / 1000))")
    done
    awk -v us="$(median "${times[@]}")" 'BEGIN { printf "%.1f", us / 1000 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

du_sorted() { du -d1 "$1" | sort -h; }
largest_files() { find "$1" -type f -printf '%s\t%p\n' | sort -rn | sed -n 1,50p; }
duc_from_nothing() { rm -f "$work/ls-fresh.duc"; duc index -q -d "$work/ls-fresh.duc" "$1" && duc ls -d "$work/ls-fresh.duc" "$1"; }
home="$work/ls-home"
mkdir -p "$home"
q() { "$quarrion" --home "$home" -q "$@"; }

tree="$work/ls-1m"
if [ ! -f "$tree.done" ]; then
    make_tree ls-1m 1000000
    echo "adding $tree/flat (100,000 files)..." >&2
    python3 -c 'import os, sys
d = sys.argv[1]; os.makedirs(d, exist_ok=True)
for i in range(100000):
    with open(os.path.join(d, "file%d.dat" % i), "wb") as f: f.write(b"x" * (i % 5000))' "$tree/flat"
    touch "$tree.done"
fi
entries=$(find "$tree" | wc -l)
db="$work/ls-1m.db"
duc="$work/ls-1m.duc"
[ -f "$db" ] || q scan "$tree" --db "$db" --no-owners
[ -f "$duc" ] || duc index -q -d "$duc" "$tree"
find "$tree" -printf '%s\n' >/dev/null  # warm the cache

echo
echo "### $entries entries ($tree), median of $runs warm runs, milliseconds"
echo
printf '| %-48s | %9s | %16s | %9s | %6s | %6s |\n' what quarrion "du -d1 | sort -h" "duc ls" "× du" "× duc"
printf '|%s|%s|%s|%s|%s|%s|\n' -------------------------------------------------- ----------: -----------------: ----------: -------: -------:
row() {  # label quarrion-ms du-ms duc-ms
    printf '| %-48s | %9s | %16s | %9s | %6s | %6s |\n' "$1" "$2" "$3" "$4" "$(ratio "$2" "$3")" "$(ratio "$2" "$4")"
}
row "a folder of 100,000 files (saved scan / index)" "$(ms q ls --db "$db" "$tree/flat")" \
    "$(ms du_sorted "$tree/flat")" "$(ms duc ls -d "$duc" "$tree/flat")"
row "the tree's root (saved scan / index)" "$(ms q ls --db "$db" "$tree")" "$(ms du_sorted "$tree")" \
    "$(ms duc ls -d "$duc" "$tree")"
row "the root -d 2 (saved scan / index)" "$(ms q ls --db "$db" -d 2 "$tree")" "$(ms du -d2 "$tree")" \
    "$(ms duc ls -R -d "$duc" "$tree")"
row "the root from nothing (scan or index, then list)" "$(ms q ls "$tree")" "$(ms du_sorted "$tree")" \
    "$(ms duc_from_nothing "$tree")"
quarrionFiles=$(ms q ls --db "$db" --files -n 50 "$tree")
findFiles=$(ms largest_files "$tree")
echo
echo "the 50 largest files below the root: quarrion ls --files -n 50 $quarrionFiles ms," \
     "find -printf | sort -rn | head -50 $findFiles ms (× find $(ratio "$quarrionFiles" "$findFiles"))"
echo "(du -d2 stands for du in the -d 2 row; duc ls -R lists every level.)"

for rows in "${@:3}"; do
    generated="$work/ls-$rows.db"
    if [ ! -f "$generated.done" ]; then
        echo "generating $generated ($rows rows)..." >&2
        rm -f "$generated"
        "$build/bench/ls_bench" "$build/001.dat" "$generated" "$rows"
        touch "$generated.done"
    fi
    q ls --db "$generated" /data/flat/ >/dev/null  # warm the cache
    flat=$(ms q ls --db "$generated" /data/flat/)
    files=$(ms q ls --db "$generated" --files -n 50 /)
    root=$(ms q ls --db "$generated" /)
    echo
    echo "### a generated scan database of $rows rows ($(du -h "$generated" | cut -f1)), median of $runs warm runs"
    echo
    printf '| %-40s | %9s | %9s |\n' what ms target
    printf '|%s|%s|%s|\n' ------------------------------------------ ----------: ----------:
    printf '| %-40s | %9s | %9s |\n' "ls of /data/flat/ (100,000 entries)" "$flat" "< 300"
    printf '| %-40s | %9s | %9s |\n' "ls --files -n 50 of the root" "$files" "< 1000"
    printf '| %-40s | %9s | %9s |\n' "ls of the root" "$root" ""
done
