#!/usr/bin/env bash
# The crash test at length: backups and restores killed at random points
# ROUNDS times each (default 300) instead of CI's few. Run from the
# repository after a build: bench/crash_soak.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-300}
case "$rounds" in ''|*[!0-9]*) echo "crash_soak.sh: ROUNDS must be a number, not '$rounds'" >&2; exit 2 ;; esac
build_dir=${BUILD_DIR:-build}
WENDARO_CRASH_ROUNDS="$rounds" "$build_dir/bin/wddesk_engine_tests" --gtest_filter='CrashSafetyTest.*'
