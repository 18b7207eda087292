#!/usr/bin/env bash
# Builds everything and runs every test headless, in the normal build and
# under AddressSanitizer and UndefinedBehaviorSanitizer; then runs each fuzz
# target briefly and checks that the benchmarks build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

for preset in default asan; do
    echo "== $preset build"
    cmake --preset "$preset" -DBUILD_TESTING=ON >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done

echo "== fuzz targets, 20 s each"
scripts/fuzz.sh 20

echo "== benchmarks build"
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$jobs"
