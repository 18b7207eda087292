#!/usr/bin/env bash
# Builds everything and runs every test headless: each fuzz target briefly,
# the benchmarks' build, then every test in the normal build and under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== fuzz targets, 20 s each"
scripts/fuzz.sh 20

echo "== benchmarks build"
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$jobs"

for preset in default asan; do
    echo "== $preset build"
    cmake --preset "$preset" -DBUILD_TESTING=ON >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done

echo "== windows build, tests under Wine"
scripts/build-windows.sh
