#!/usr/bin/env bash
# Times the result views on generated scan databases of 1,000,100 entries
# and, with ENTRIES, of that many as well (10000000 for ten million).
# Usage: bench/views_bench.sh [BUILD_DIR] [ENTRIES...]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-${QUARRION_BUILD_DIR:-build}}"
cmake --build "$build" --target views_bench quarrion_resources >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for entries in 1000100 "${@:2}"; do
    echo "== $entries entries"
    QT_QPA_PLATFORM=offscreen "$build/bench/views_bench" "$build/001.dat" "$work" "$entries" 2>/dev/null
done
