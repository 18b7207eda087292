#!/usr/bin/env bash
# Builds everything and runs every test headless: first the normal build and
# its tests (a failing test shows within the first minute on a built tree),
# then the same under AddressSanitizer and UndefinedBehaviorSanitizer, each
# fuzz target briefly, the benchmarks' build and last the Windows build with
# its tests under Wine. One line per step, and ctest's closing line after each
# test run; the commands' output is in build/logs/test.log.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/steps.sh

# Every package of the whole run at once, the Windows stage's too: sudo, where
# it asks for a password, asks only now.
scripts/install-deps.sh test windows
jobs=$(nproc)

for preset in default asan; do
    step "$preset: configure" cmake --preset "$preset" -DBUILD_TESTING=ON
    step "$preset: build" cmake --build --preset "$preset" -j "$jobs"
    step "$preset: tests" ctest --preset "$preset" -j "$jobs"
    # ctest's summary, e.g. "100% tests passed, 0 tests failed out of 25".
    grep -E '^[0-9]+% tests passed' "$VORMEL_LOG" | tail -n 1 || true
done

step "fuzz targets, 20 s each" scripts/fuzz.sh 20

step "benchmarks: configure" cmake --preset bench
step "benchmarks: build" cmake --build --preset bench -j "$jobs"

echo "== windows build, tests under Wine"
scripts/build-windows.sh
