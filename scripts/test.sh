#!/usr/bin/env bash
# Builds everything and runs every test headless: each fuzz target briefly,
# the benchmarks' build, then every test in the normal build and under
# AddressSanitizer and UndefinedBehaviorSanitizer. One line per step; the
# commands' output is in build/logs/test.log.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/steps.sh

scripts/install-deps.sh test
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

step "fuzz targets, 20 s each" scripts/fuzz.sh 20

step "benchmarks: configure" cmake --preset bench
step "benchmarks: build" cmake --build --preset bench -j "$jobs"

for preset in default asan; do
    step "$preset: configure" cmake --preset "$preset" -DBUILD_TESTING=ON
    step "$preset: build" cmake --build --preset "$preset" -j "$jobs"
    step "$preset: tests" ctest --preset "$preset" -j "$jobs"
done

echo "== windows build, tests under Wine"
scripts/build-windows.sh
