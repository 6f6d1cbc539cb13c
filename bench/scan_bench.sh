#!/usr/bin/env bash
# Times `quarrion scan` beside find, du, ncdu and gdu on generated trees of about
# 100,000 and 1,000,000 entries (warm cache, median of RUNS runs), and prints
# entries per second, peak memory, the ratio to find and the database's
# bytes per entry. Pinned to two cores, du and quarrion run in turn, and the
# median of the pairs' ratios is printed under the table.
#
#   bench/scan_bench.sh [BUILD_DIR] [RUNS]
#
# With QUARRION_BENCH_COLD=1, run as root, it also times gdu, du and quarrion
# on the 1M tree with the page cache dropped before each run (the first scan
# after a boot), and prints their ratio to gdu. Dropping the cache slows every
# other program on the machine for a while, so it is never done unasked.
#
# Trees are made once under $QUARRION_BENCH_DIR (default /tmp/quarrion-bench)
# and kept for later runs; delete that folder to make them anew.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
runs="${2:-5}"
quarrion="$build/quarrion"
work="${QUARRION_BENCH_DIR:-/tmp/quarrion-bench}"
cold="${QUARRION_BENCH_COLD:-0}"
[ -x "$quarrion" ] || { echo "scan_bench: no $quarrion (build first)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "scan_bench: GNU time (/usr/bin/time) is needed" >&2; exit 1; }
if [ "$cold" = 1 ] && [ "$(id -u)" != 0 ]; then
    echo "scan_bench: QUARRION_BENCH_COLD=1 needs root (to drop the page cache)" >&2
    exit 1
fi
mkdir -p "$work"
bench_name=scan_bench
# shellcheck source=bench/bench_lib.sh
. "$here/bench_lib.sh"

dropCaches=0
drop_caches() {
    sync
    echo 3 >/proc/sys/vm/drop_caches
}
# Each timed run starts without the last run's database (and, cold, with
# the page cache dropped).
before_each_scan() {
    rm -f "$work/scan.db"
    if [ "$dropCaches" = 1 ]; then drop_caches; fi
}
before_run=before_each_scan

# One table line: the label, then the median seconds and peak memory (KB).
measure() {  # label command...
    local label="$1"; shift
    echo "$label $(timed_runs "$label" "$@")"
}

# A table of measure lines, with each line's ratio to the first one's time.
table() {  # entries base-label line...
    local entries="$1" base="$2"; shift 2
    printf '| %-22s | %8s | %12s | %9s | %8s |\n' tool seconds entries/sec "peak MB" "× $base"
    printf '|%s|%s|%s|%s|%s|\n' ------------------------ ---------: -------------: ----------: ---------:
    local baseSeconds
    baseSeconds="$(echo "$1" | awk '{print $(NF-1)}')"
    for line in "$@"; do
        echo "$line" | awk -v n="$entries" -v f="$baseSeconds" '{
            kb = $NF; s = $(NF-1); label = $1; for (i = 2; i < NF-1; i++) label = label " " $i;
            rate = s > 0 ? sprintf("%d", n / s) : "-";
            printf "| %-22s | %8.2f | %12s | %9.1f | %8.2f |\n", label, s, rate, kb / 1024, s / f }'
    done
}

# du and quarrion pinned to two cores, one run of each in turn, so that both
# are timed in the same minutes: on a shared machine the speed of memory
# drifts from minute to minute, and it moves the scan (sorting, copying) far
# more than du. Sets pinnedLines (two table lines) and pinnedRatio (the
# median of the pairs' ratios).
pinned_pairs() {  # tree
    local tree="$1" duTimes=() scanTimes=() ratios=() duPeak=0 scanPeak=0 line seconds kb scanSeconds scanKb
    for ((pair = 0; pair < runs; pair++)); do
        line="$(runs=1 timed_runs "taskset 0,1 du" taskset -c 0,1 du -s "$tree")"
        read -r seconds kb <<<"$line"
        line="$(runs=1 timed_runs "taskset 0,1 quarrion" taskset -c 0,1 "$quarrion" scan "$tree" --no-owners \
            --db "$work/scan.db")"
        read -r scanSeconds scanKb <<<"$line"
        duTimes+=("$seconds")
        scanTimes+=("$scanSeconds")
        ratios+=("$(awk -v q="$scanSeconds" -v d="$seconds" 'BEGIN { printf "%.3f", q / d }')")
        [ "$kb" -gt "$duPeak" ] && duPeak="$kb"
        [ "$scanKb" -gt "$scanPeak" ] && scanPeak="$scanKb"
    done
    pinnedLines=("taskset 0,1 du $(median "${duTimes[@]}") $duPeak"
                 "taskset 0,1 quarrion $(median "${scanTimes[@]}") $scanPeak")
    pinnedRatio="$(median "${ratios[@]}")"
}

report() {  # name
    local tree="$work/$1"
    local entries
    entries="$(find "$tree" | wc -l)"
    find "$tree" -printf '%s\n' >/dev/null  # warm the cache
    local lines=()
    lines+=("$(measure find find "$tree" -printf '%s\n')")
    lines+=("$(measure du du -s "$tree")")
    lines+=("$(measure ncdu ncdu -0 -o /dev/null "$tree")")
    if command -v gdu >/dev/null; then lines+=("$(measure gdu gdu -n -p "$tree")"); fi
    lines+=("$(measure "quarrion --no-owners" "$quarrion" scan "$tree" --no-owners --db "$work/scan.db")")
    local dbBytes
    dbBytes="$(stat -c %s "$work/scan.db")"
    lines+=("$(measure "quarrion --owners" "$quarrion" scan "$tree" --owners --db "$work/scan.db")")
    lines+=("$(measure "quarrion 2 readers" env QUARRION_SCAN_THREADS=2 "$quarrion" scan "$tree" --no-owners --db "$work/scan.db")")
    pinned_pairs "$tree"
    lines+=("${pinnedLines[@]}")
    echo
    echo "### $1: $entries entries, median of $runs warm runs"
    echo
    table "$entries" find "${lines[@]}"
    echo
    echo "pinned to cores 0 and 1, $runs alternating runs of each: quarrion / du, median of the pairs: $pinnedRatio"
    echo "database: $dbBytes bytes, $((dbBytes / entries)) bytes per entry"
    if [ "$cold" = 1 ] && [ "$1" = tree-1m ] && command -v gdu >/dev/null; then
        dropCaches=1
        local coldLines=()
        coldLines+=("$(measure gdu gdu -n -p "$tree")")
        coldLines+=("$(measure du du -s "$tree")")
        coldLines+=("$(measure "quarrion --no-owners" "$quarrion" scan "$tree" --no-owners --db "$work/scan.db")")
        dropCaches=0
        echo
        echo "### $1: $entries entries, median of $runs cold runs (page cache dropped before each)"
        echo
        table "$entries" gdu "${coldLines[@]}"
    fi
}

make_tree tree-100k 100000
make_tree tree-1m 1000000
report tree-100k
report tree-1m
