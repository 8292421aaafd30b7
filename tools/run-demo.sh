#!/usr/bin/env bash
# The main job: builds the project and runs the J8 X-Y panel on the bundled default facility.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh base
cmake --preset native >/dev/null
cmake --build --preset native
echo
echo "Built in build/native/bin:"
ls -1 build/native/bin
