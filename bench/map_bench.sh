#!/usr/bin/env bash
# The map beside QDirStat's treemap on one generated tree of about 1,000,000
# entries (warm cache):
#   - map_bench: the map of the scan's root at 1600x1000 (rows read afresh,
#     laid out again, and through the real Map tab), the memory the tab
#     adds; then the same on ten copies of the scan side by side (10M);
#   - `quarrion map` of the root to PNG and to SVG as whole processes
#     (median of RUNS, peak memory);
#   - the window's scan of the tree with the Map tab in front, and with the
#     Chart in front, and the longest stretch without events of each;
#   - QDirStat (Debian package qdirstat) under Xvfb, when installed: the
#     seconds from its "Reading finished" log line to a treemap on screen
#     (screenshots about every 80 ms, so within a tenth of a second).
#
#   bench/map_bench.sh [BUILD_DIR] [RUNS]
#
# The tree is made once under $QUARRION_BENCH_DIR (default
# /tmp/quarrion-map-bench) and kept; the ten copies take about 6 GB there.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
runs="${2:-5}"
quarrion="$build/quarrion"
work="${QUARRION_BENCH_DIR:-/tmp/quarrion-map-bench}"
[ -x "$quarrion" ] || { echo "map_bench: no $quarrion (build first)" >&2; exit 1; }
mkdir -p "$work/home"
bench_name=map_bench
# shellcheck source=bench/bench_lib.sh
. "$here/bench_lib.sh"
export QUARRION_HOME="$work/home"

make_tree tree-1m 1000000
tree="$work/tree-1m"
[ -f "$work/1m.db" ] || "$quarrion" scan "$tree" --db "$work/1m.db" -q

echo "== map_bench"
QT_QPA_PLATFORM=offscreen "$build/bench/map_bench" "$build/001.dat" "$work/1m.db" 10 "$work" 2>/dev/null
rm -f "$work/map_bench_copies.db"

echo "== quarrion map of the 1M scan's root, whole process (seconds, peak KB)"
echo "png $(timed_runs png "$quarrion" map --db "$work/1m.db" -o "$work/map.png")"
echo "svg $(timed_runs svg "$quarrion" map --db "$work/1m.db" -o "$work/map.svg")"

echo "== the window's scan of the tree"
for tab in 4 0; do
    QT_QPA_PLATFORM=offscreen "$build/bench/window_scan_bench" "$tree" "$tab" 2>/dev/null | head -1
done

if command -v qdirstat >/dev/null && command -v Xvfb >/dev/null && command -v import >/dev/null; then
    echo "== QDirStat: from its end of reading to its first treemap"
    display=97
    logdir="/tmp/qdirstat-$(id -un)"
    for ((i = 0; i < runs; i++)); do
        Xvfb ":$display" -screen 0 1600x1200x24 >/dev/null 2>&1 &
        xvfb=$!
        sleep 1
        rm -rf "$logdir"
        DISPLAY=":$display" qdirstat "$tree" >/dev/null 2>&1 &
        qdirstat=$!
        while ! grep -q "Reading finished" "$logdir/qdirstat.log" 2>/dev/null; do sleep 0.02; done
        seen=$(date +%s.%N)
        # The treemap pane (below the tree at this screen size) is one colour until drawn.
        while :; do
            colours=$(DISPLAY=":$display" import -silent -window root -crop 1130x165+12+448 png:- 2>/dev/null |
                convert png:- -format %k info: 2>/dev/null || echo 0)
            now=$(date +%s.%N)
            [ "${colours:-0}" -gt 4 ] && break
        done
        echo "$(grep -o 'Reading finished after [0-9.]* sec' "$logdir/qdirstat.log"); treemap on screen" \
            "$(awk -v a="$now" -v b="$seen" 'BEGIN {printf "%.2f", a - b}') s later"
        kill "$qdirstat" "$xvfb"
        wait "$qdirstat" "$xvfb" 2>/dev/null || true
    done
else
    echo "== QDirStat: not measured (needs qdirstat, Xvfb and ImageMagick's import)"
fi
