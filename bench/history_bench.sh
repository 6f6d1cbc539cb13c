#!/usr/bin/env bash
# The history store side by side with the scan it records, in one run:
#
# - the time a scan of a generated tree of about 1,000,000 entries takes
#   without the history (--no-history), recording into a fresh SQLite store,
#   recording an unchanged rescan, and recording into a PostgreSQL server on
#   this machine; `du -s` of the tree beside them; one run of each in turn
#   per round, the median of each over RUNS rounds;
# - the store's size after one scan and after 30 scans with 1 % of the files
#   grown between scans, in SQLite (the file) and PostgreSQL (the tables);
# - `growth` between the last two of those scans, in each store;
# - `history PATH` over 1,000 recorded scans of a small tree;
# - ten processes recording ten trees into the PostgreSQL store at once.
#
#   bench/history_bench.sh [BUILD_DIR] [RUNS]
#
# Trees are made once under $QUARRION_BENCH_DIR (default
# /tmp/quarrion-history-bench); the 1M tree's files grow with every run.
# The PostgreSQL server is initdb'd into the scratch folder (as nobody when
# run as root), listens on a Unix socket there only and is stopped at the end.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
runs="${2:-3}"
quarrion="$build/quarrion"
work="${QUARRION_BENCH_DIR:-/tmp/quarrion-history-bench}"
[ -x "$quarrion" ] || { echo "history_bench: no $quarrion (build first)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "history_bench: GNU time (/usr/bin/time) is needed" >&2; exit 1; }
mkdir -p "$work"
bench_name=history_bench
# shellcheck source=bench/bench_lib.sh
. "$here/bench_lib.sh"

# The private server.
pg="$work/pg"
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
as_server() { if [ "$(id -u)" -eq 0 ]; then setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; else "$@"; fi; }
rm -rf "$pg"; mkdir -p "$pg"; [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$pg"
(cd "$pg" && as_server "$pgbin/initdb" -D "$pg/data" -U quarrion -A trust -E UTF8 --locale=C --no-instructions >/dev/null)
(cd "$pg" && as_server "$pgbin/pg_ctl" -D "$pg/data" -w -l "$pg/log" \
   -o "-c listen_addresses='' -k $pg" start >/dev/null 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-)
trap '(cd "$pg" && as_server "$pgbin/pg_ctl" -D "$pg/data" -m fast -w stop >/dev/null)' EXIT
url="postgresql:///postgres?host=$pg&user=quarrion"
psql_value() { PGOPTIONS='-c client_min_messages=warning' psql -X -A -t -h "$pg" -U quarrion -d postgres -c "$1"; }
reset_pg() { psql_value "DROP TABLE IF EXISTS folderStates, folderPaths, scans, series, storeVersion" >/dev/null; }

make_tree tree-1m 1000000
tree="$work/tree-1m"
[ -f "$work/files.txt" ] || find "$tree" -type f >"$work/files.txt"
entries=$(find "$tree" | wc -l)
folders=$(find "$tree" -type d | wc -l)

seconds() { echo "$1" | awk '{print $1}'; }
echo "tree: $entries entries, $folders folders; median of $runs runs"
echo
rm -f "$work/again.db"
"$quarrion" --home "$work" -q scan "$tree" --no-owners --db "$work/scan.db" --store "$work/again.db" >/dev/null
"$quarrion" --home "$work" -q scan "$tree" --no-owners --db "$work/scan.db" --store "$work/again.db" >/dev/null
# One run of each in turn per round, so that the five are timed in the same
# minutes of a shared machine; the median of each over the rounds.
du_times=() bare_times=() first_times=() again_times=() pg_times=()
for ((round = 0; round < runs; round++)); do
  du_times+=("$(seconds "$(runs=1 timed_runs "du -s" du -s "$tree")")")
  bare_times+=("$(seconds "$(runs=1 timed_runs "scan --no-history" "$quarrion" --home "$work" -q scan "$tree" --no-owners --no-history --db "$work/scan.db")")")
  rm -f "$work/first.db"
  first_times+=("$(seconds "$(runs=1 timed_runs "scan into a new SQLite store" "$quarrion" --home "$work" -q scan "$tree" --no-owners --db "$work/scan.db" --store "$work/first.db")")")
  again_times+=("$(seconds "$(runs=1 timed_runs "unchanged rescan into SQLite" "$quarrion" --home "$work" -q scan "$tree" --no-owners --db "$work/scan.db" --store "$work/again.db")")")
  reset_pg
  pg_times+=("$(seconds "$(runs=1 timed_runs "scan into a new PostgreSQL store" "$quarrion" --home "$work" -q scan "$tree" --no-owners --db "$work/scan.db" --store "$url")")")
done
du_s=$(median "${du_times[@]}") bare=$(median "${bare_times[@]}") first=$(median "${first_times[@]}")
again=$(median "${again_times[@]}") pgfirst=$(median "${pg_times[@]}")
echo "| what | s | ratio to --no-history | added s |"
echo "|---|---:|---:|---:|"
for row in "du -s:$du_s" "scan --no-history:$bare" "scan, recorded into a new SQLite store:$first" \
           "unchanged rescan, recorded into SQLite:$again" "scan, recorded into a new PostgreSQL store:$pgfirst"; do
  echo "${row##*:} $bare ${row%:*}" | awk '{ label = $3; for (i = 4; i <= NF; i++) label = label " " $i;
    printf "| %s | %.2f | %.3f | %+.2f |\n", label, $1, $1 / $2, $1 - $2 }'
done

# 30 scans, 1 % of the files grown between them, into both stores.
rm -f "$work/space.db"; reset_pg
sqlite_size() { stat -c %s "$work/space.db"; }
pg_size() { psql_value "SELECT sum(pg_total_relation_size(name)) FROM unnest(ARRAY['folderstates', 'folderpaths', 'scans', 'series', 'storeversion']) AS name"; }
for step in $(seq 1 30); do
  [ "$step" -gt 1 ] && python3 "$here/grow_files.py" "$work/files.txt" "$step" 0.01
  "$quarrion" --home "$work" -q scan "$tree" --no-owners --history-only --store "$work/space.db"
  "$quarrion" --home "$work" -q scan "$tree" --no-owners --history-only --store "$url"
  if [ "$step" -eq 1 ]; then sqlite_one=$(sqlite_size); pg_one=$(pg_size); fi
done
sqlite_rows=$(sqlite3 -readonly "$work/space.db" 'SELECT count(*) FROM folderStates')
echo
echo "| store | after 1 scan MB | after 30 scans MB | ratio | folder rows |"
echo "|---|---:|---:|---:|---:|"
echo "SQLite $sqlite_one $(sqlite_size) $sqlite_rows" | awk '{printf "| %s | %.1f | %.1f | %.2f | %d |\n", $1, $2/1048576, $3/1048576, $3/$2, $4}'
echo "PostgreSQL $pg_one $(pg_size) $(psql_value 'SELECT count(*) FROM folderStates')" |
  awk '{printf "| %s | %.1f | %.1f | %.2f | %d |\n", $1, $2/1048576, $3/1048576, $3/$2, $4}'

growth_sqlite=$(seconds "$(timed_runs "growth on SQLite" "$quarrion" --home "$work" growth "$tree" --store "$work/space.db")")
growth_pg=$(seconds "$(timed_runs "growth on PostgreSQL" "$quarrion" --home "$work" growth "$tree" --store "$url")")
version=$(seconds "$(timed_runs "quarrion --version" "$quarrion" --version)")

# history over 1,000 recorded scans of a small tree.
small="$work/small"
if [ ! -f "$work/small.done" ]; then
  rm -rf "$small" "$work/thousand.db"; mkdir -p "$small"
  for i in $(seq 1 20); do mkdir -p "$small/d$i"; echo "$i" >"$small/d$i/f"; done
  for i in $(seq 1 1000); do
    echo "$i" >>"$small/d$((i % 20 + 1))/f"
    "$quarrion" --home "$work" -q scan "$small" --history-only --store "$work/thousand.db"
  done
  touch "$work/small.done"
fi
history=$(seconds "$(timed_runs "history over 1,000 scans" "$quarrion" --home "$work" history "$small" --store "$work/thousand.db")")
echo
echo "| question | s | target s |"
echo "|---|---:|---:|"
echo "| quarrion --version (the program's start alone) | $version | |"
echo "| growth between the last two of 30 scans, SQLite | $growth_sqlite | 0.3 |"
echo "| growth between the last two of 30 scans, PostgreSQL | $growth_pg | 0.5 |"
echo "| history over $(sqlite3 -readonly "$work/thousand.db" 'SELECT count(*) FROM scans') recorded scans | $history | 0.05 |"

# Ten recorders at once into the PostgreSQL store.
reset_pg
for i in $(seq 1 10); do
  mkdir -p "$work/ten/t$i"
  for j in $(seq 1 200); do mkdir -p "$work/ten/t$i/d$((j % 17))"; echo "$j" >"$work/ten/t$i/d$((j % 17))/f$j"; done
done
pids=()
for i in $(seq 1 10); do "$quarrion" --home "$work" -q scan "$work/ten/t$i" --history-only --store "$url" & pids+=($!); done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done
echo
echo "ten recorders at once: $failed failed; $(psql_value 'SELECT count(*) FROM scans') scans and" \
     "$(psql_value 'SELECT count(*) FROM folderStates') folder rows recorded (expected 10 and 180)"
