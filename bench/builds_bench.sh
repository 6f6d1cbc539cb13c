#!/usr/bin/env bash
# Times `quarrion scan` of two builds side by side, in turn, on the generated
# 1M tree and on a tree of 300,000 files whose extensions differ only in
# letter case in Latin, Greek and Cyrillic letters (tree-case, 100 folders of
# 3,000), and prints each build's median seconds and the ratio of the second
# to the first. For a change that must not make the scan slower: build the
# commit before it into one folder and the change into another.
#
#   bench/builds_bench.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
before="${1:?usage: builds_bench.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR [RUNS]}"
after="${2:?usage: builds_bench.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR [RUNS]}"
runs="${3:-5}"
work="${QUARRION_BENCH_DIR:-/tmp/quarrion-bench}"
bench_name=builds_bench
for build in "$before" "$after"; do
    [ -x "$build/quarrion" ] || { echo "builds_bench: no $build/quarrion (build first)" >&2; exit 1; }
done
mkdir -p "$work"
# shellcheck source=bench/bench_lib.sh
. "$here/bench_lib.sh"

make_tree tree-1m 1000000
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

printf '%-10s %10s %10s %8s\n' tree before after ratio
for tree in tree-1m tree-case; do
    find "$work/$tree" >/dev/null  # warm
    befores=() afters=()
    for ((i = 0; i < runs; i++)); do
        for side in before after; do
            build="$before"; [ "$side" = after ] && build="$after"
            rm -f "$work/builds-$side.db"
            mkdir -p "$work/builds-home-$side"
            /usr/bin/time -o "$work/time.txt" -f "%e" "$build/quarrion" --home "$work/builds-home-$side" \
                scan "$work/$tree" --db "$work/builds-$side.db" >/dev/null 2>&1
            if [ "$side" = before ]; then befores+=("$(cat "$work/time.txt")"); else afters+=("$(cat "$work/time.txt")"); fi
        done
    done
    b=$(median "${befores[@]}"); a=$(median "${afters[@]}")
    printf '%-10s %10s %10s %8s\n' "$tree" "$b" "$a" "$(echo "scale=2; $a / $b" | bc)"
done
