#!/usr/bin/env bash
# Times `quarrion scan` of two builds of the program side by side, run in
# turn on one generated tree (about 1,000,000 entries unless ENTRIES says
# otherwise), so that both are timed in the same minutes of a shared
# machine: prints each build's median seconds and peak memory, du's beside
# them, and the median of the pairs' ratios (after / before). ENTRIES "case"
# takes a tree of 300,000 files whose extensions differ only in letter case,
# in Latin, Greek and Cyrillic letters (100 folders of 3,000), for changes to
# the type and owner totals.
#
#   bench/build_pair_bench.sh BEFORE_DIR AFTER_DIR [RUNS] [ENTRIES|case]
#
# Each DIR holds a `quarrion` and its resources (001.dat beside it), as a
# build folder does. The tree is made once under $QUARRION_BENCH_DIR
# (default /tmp/quarrion-bench) and kept, as scan_bench.sh makes it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
before="${1:?BEFORE_DIR}/quarrion"
after="${2:?AFTER_DIR}/quarrion"
runs="${3:-7}"
entries="${4:-1000000}"
work="${QUARRION_BENCH_DIR:-/tmp/quarrion-bench}"
for program in "$before" "$after"; do
    [ -x "$program" ] || { echo "build_pair_bench: no $program" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "build_pair_bench: GNU time (/usr/bin/time) is needed" >&2; exit 1; }
mkdir -p "$work"
bench_name=build_pair_bench
# shellcheck source=bench/bench_lib.sh
. "$here/bench_lib.sh"

if [ "$entries" = case ]; then
    name=tree-case
    if [ ! -f "$work/tree-case.done" ]; then
        rm -rf "$work/tree-case"
        python3 - "$work/tree-case" <<'PY'
import os, sys
extensions = [".ÄB", ".äb", ".Äb", ".ΣΑ", ".σα", ".ςα", ".Док", ".док", ".txt", ".TXT", ".jpg", ".JPG"]
for d in range(100):
    folder = f"{sys.argv[1]}/d{d}"
    os.makedirs(folder)
    for i in range(3000):
        open(f"{folder}/f{i}{extensions[i % len(extensions)]}", "w").close()
PY
        touch "$work/tree-case.done"
    fi
else
    name="tree-$entries"
    [ "$entries" = 1000000 ] && name=tree-1m
    make_tree "$name" "$entries"
fi
tree="$work/$name"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
find "$tree" -printf '%s\n' >/dev/null  # warm the cache

one() {  # program: prints "seconds kb" of one scan
    rm -f "$scratch/scan.db"
    local line
    line="$(runs=1 work="$scratch" timed_runs scan "$1" scan "$tree" --no-owners --db "$scratch/scan.db")"
    echo "$line"
}

beforeTimes=() afterTimes=() duTimes=() ratios=() beforePeak=0 afterPeak=0
for ((pair = 0; pair < runs; pair++)); do
    read -r duSeconds _ <<<"$(runs=1 work="$scratch" timed_runs du du -s "$tree")"
    read -r b bkb <<<"$(one "$before")"
    read -r a akb <<<"$(one "$after")"
    beforeTimes+=("$b") afterTimes+=("$a") duTimes+=("$duSeconds")
    ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')")
    [ "$bkb" -gt "$beforePeak" ] && beforePeak="$bkb"
    [ "$akb" -gt "$afterPeak" ] && afterPeak="$akb"
done
entriesFound="$(find "$tree" | wc -l)"
echo "### $name: $entriesFound entries, $runs alternating warm runs of each"
echo
printf '| %-8s | %8s | %9s |\n' build seconds "peak MB"
printf '|%s|%s|%s|\n' ---------- ---------: ----------:
printf '| %-8s | %8.2f | %9.1f |\n' before "$(median "${beforeTimes[@]}")" "$(awk -v k="$beforePeak" 'BEGIN{print k/1024}')"
printf '| %-8s | %8.2f | %9.1f |\n' after "$(median "${afterTimes[@]}")" "$(awk -v k="$afterPeak" 'BEGIN{print k/1024}')"
printf '| %-8s | %8.2f | %9s |\n' du "$(median "${duTimes[@]}")" ""
echo
echo "after / before, median of the pairs: $(median "${ratios[@]}") (pairs: ${ratios[*]})"
