#!/usr/bin/env bash
# Builds the editor and starts it on a demo campaign: a save and the scenario
# snapshot files, written by our own generator into demo/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default -DBUILD_TESTING=OFF >/dev/null
cmake --build --preset default --target vormel-editor vormel-demo

build/default/tools/vormel-demo --snapshots demo
# The editor opens snapshot files by their bare names in its working
# directory, and its file chooser starts there.
cd demo
exec ../build/default/src/app/vormel-editor
