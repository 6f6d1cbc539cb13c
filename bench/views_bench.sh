#!/usr/bin/env bash
# Times the result views on a generated million-entry scan database.
# Usage: bench/views_bench.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-${QUARRION_BUILD_DIR:-build}}"
cmake --build "$build" --target views_bench quarrion_resources >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM=offscreen "$build/bench/views_bench" "$build/001.dat" "$work" 2>/dev/null
