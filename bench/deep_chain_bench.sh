#!/usr/bin/env bash
# Chains of folders 5,000, 10,000 and 20,000 deep (each folder holds one small
# file and the next folder): `quarrion scan` beside ncdu and du on each, with
# the peak memory of each, quarrion's memory per folder level and the ratio to
# ncdu's, and the size of the scan database (every row stores its whole
# path, so it grows with the square of the depth). Then deep_chain_bench on
# each chain: the first scan, a cancel half way down and the scan again
# after it, through the engine the window uses; and the real window closed
# during its scan of each chain, with the time until the process ended.
#
#   bench/deep_chain_bench.sh [BUILD_DIR] [RUNS]
#
# Chains are made once under $QUARRION_BENCH_DIR (default /tmp/quarrion-bench).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
runs="${2:-3}"
quarrion="$build/quarrion"
work="${QUARRION_BENCH_DIR:-/tmp/quarrion-bench}"
[ -x "$quarrion" ] || { echo "deep_chain_bench: no $quarrion (build first)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "deep_chain_bench: GNU time (/usr/bin/time) is needed" >&2; exit 1; }
mkdir -p "$work"
bench_name=deep_chain_bench
# shellcheck source=bench/bench_lib.sh
. "$here/bench_lib.sh"

make_chain() {  # depth
    local chain="$work/chain$1"
    [ -f "$chain.done" ] && return
    rm -rf "$chain"
    echo "making $chain..." >&2
    python3 - "$chain" "$1" <<'PY'
import os, sys
top, depth = sys.argv[1], int(sys.argv[2])
os.mkdir(top)
fd = os.open(top, os.O_RDONLY)
for _ in range(depth):
    os.mkdir("d", dir_fd=fd)
    os.close(os.open("f", os.O_CREAT | os.O_WRONLY, 0o644, dir_fd=fd))
    nfd = os.open("d", os.O_RDONLY, dir_fd=fd)
    os.close(fd)
    fd = nfd
os.close(fd)
PY
    touch "$chain.done"
}

printf '%-7s %9s %9s %9s %9s %9s %11s %9s\n' depth "q s" "q MB" "ncdu MB" "du MB" "q/ncdu" "B/level" "db MB"
clean_db() { rm -f "$work/chain.db" "$work/chain.db-wal" "$work/chain.db-shm"; }
before_run=clean_db
# Memory per level: the growth from the chain before (the first from a scan
# of an empty folder, the engine's own).
mkdir -p "$work/empty"
read -r _ previousKb < <(timed_runs quarrion "$quarrion" --home "$work" scan "$work/empty" --no-owners --no-history --db "$work/chain.db")
previousDepth=0
for depth in 5000 10000 20000; do
    make_chain "$depth"
    chain="$work/chain$depth"
    read -r qs qkb < <(timed_runs quarrion "$quarrion" --home "$work" scan "$chain" --no-owners --no-history --db "$work/chain.db")
    dbBytes=$(stat -c %s "$work/chain.db")
    read -r _ nkb < <(timed_runs ncdu ncdu --ignore-config -0 -o /dev/null "$chain")
    read -r _ dkb < <(timed_runs du du -s "$chain")
    clean_db
    awk -v d="$depth" -v qs="$qs" -v q="$qkb" -v n="$nkb" -v u="$dkb" -v pk="$previousKb" -v pd="$previousDepth" \
        -v db="$dbBytes" 'BEGIN {
        printf "%-7d %9.2f %9.1f %9.1f %9.1f %9.2f %11.0f %9.0f\n", d, qs, q / 1024, n / 1024, u / 1024, q / n,
            (q - pk) * 1024 / (d - pd), db / 1048576 }'
    previousKb=$qkb
    previousDepth=$depth
done
for depth in 5000 10000 20000; do "$build/bench/deep_chain_bench" "$depth" "$work"; done
# The window closed while it scans the chain: the real window process
# (offscreen), sent SIGTERM (which closes it as File > Exit does) once the
# walk's first rows are committed; the seconds from the signal to the
# process's end.
for depth in 5000 10000 20000; do
    rm -rf "$work/window-home"
    mkdir -p "$work/window-home"
    QT_QPA_PLATFORM=offscreen python3 - "$quarrion" "$work/window-home" "$work/chain$depth" "$depth" <<'PY'
import os, signal, sqlite3, subprocess, sys, time
quarrion, home, chain, depth = sys.argv[1:]
database = os.path.join(home, "main.dat")
def last_row():
    try:
        with sqlite3.connect("file:" + database + "?mode=ro", uri=True) as db:
            return db.execute("SELECT coalesce(max(idx), 0) FROM details").fetchone()[0]
    except sqlite3.Error:
        return 0
window = subprocess.Popen([quarrion, "--home", home, chain], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
while last_row() == 0 and window.poll() is None:
    time.sleep(0.01)
rows = last_row()
start = time.monotonic()
window.send_signal(signal.SIGTERM)
window.wait()
print("depth %s: the window closed at row %d ended the process %.2f s after it was told" % (depth, rows, time.monotonic() - start))
PY
done
rm -rf "$work/window-home"
