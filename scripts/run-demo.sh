#!/usr/bin/env bash
# Builds the editor and starts it on a demo campaign: a save and the scenario
# snapshot files, written by our own generator into demo/. The build has a
# folder of its own (build/demo), so the hand-build's build/default keeps its
# tests. One line per step; the commands' output is in build/logs/run-demo.log.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/steps.sh

scripts/install-deps.sh
step "configure (build/demo)" cmake --preset demo
step "build the editor and the demo generator" cmake --build --preset demo
step "write the demo campaign into demo/" build/demo/tools/vormel-demo --snapshots demo
# The editor looks for snapshot files in its working directory (among
# others), and its file chooser starts there.
echo "== start the editor in demo/"
cd demo
exec ../build/demo/src/app/vormel-editor
