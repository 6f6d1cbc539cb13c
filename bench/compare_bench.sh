#!/usr/bin/env bash
# Times `quarrion compare` on two scans of one generated tree: scanned,
# changed (bench/change_tree.py: a folder removed, one renamed, one added,
# 2,000 files grown or shrunk), scanned again, compared into CSV and HTML.
# Trees of about 100,000 and 1,000,000 entries; median of RUNS runs, peak
# memory of the largest run beside that of `quarrion --version` (the
# program's libraries alone).
#
#   bench/compare_bench.sh [BUILD_DIR] [RUNS]
#
# Trees are made once under $QUARRION_BENCH_DIR (default
# /tmp/quarrion-compare-bench) and kept; each run puts its tree back as it was.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
runs="${2:-5}"
quarrion="$build/quarrion"
work="${QUARRION_BENCH_DIR:-/tmp/quarrion-compare-bench}"
[ -x "$quarrion" ] || { echo "compare_bench: no $quarrion (build first)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "compare_bench: GNU time (/usr/bin/time) is needed" >&2; exit 1; }
mkdir -p "$work"
bench_name=compare_bench
# shellcheck source=bench/bench_lib.sh
. "$here/bench_lib.sh"

run() {  # name entries
    local tree="$work/$1" undo="$work/$1.undo.json"
    [ -f "$undo" ] && python3 "$here/change_tree.py" undo "$undo"  # an interrupted run's change
    make_tree "$1" "$2"
    "$quarrion" --home "$work" scan "$tree" --no-owners --db "$work/old.db" >/dev/null
    python3 "$here/change_tree.py" change "$tree" "$undo"
    trap 'python3 "$here/change_tree.py" undo "$undo"' EXIT
    "$quarrion" --home "$work" scan "$tree" --no-owners --db "$work/new.db" >/dev/null
    python3 "$here/change_tree.py" undo "$undo"
    trap - EXIT
    local entries folders csv html
    entries="$(sqlite3 -readonly "$work/new.db" 'SELECT count(*) FROM details')"
    folders="$(sqlite3 -readonly "$work/new.db" 'SELECT count(*) FROM details WHERE isFolder = 1')"
    csv="$(timed_runs "compare to csv" "$quarrion" --home "$work" compare "$work/old.db" "$work/new.db" -o "$work/changes.csv")"
    html="$(timed_runs "compare to html" "$quarrion" --home "$work" compare "$work/old.db" "$work/new.db" -o "$work/changes.html")"
    local lines
    lines="$(($(wc -l <"$work/changes.csv") - 1))"
    echo "$entries $folders $lines $csv $html" | awk '{
        printf "| %9d | %7d | %7d | %6.2f | %6.2f | %7.1f | %7.1f |\n", $1, $2, $3, $4, $6, $5 / 1024, $7 / 1024 }'
}

base="$(timed_runs "quarrion --version" "$quarrion" --version)"
echo
echo "median of $runs runs; the program alone (--version) peaks at $(echo "$base" | awk '{printf "%.1f", $2 / 1024}') MB"
echo
echo "| entries   | folders | lines   | csv s  | html s | csv MB  | html MB |"
echo "|----------:|--------:|--------:|-------:|-------:|--------:|--------:|"
run tree-100k 100000
run tree-1m 1000000
