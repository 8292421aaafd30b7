#!/usr/bin/env bash
# The demo in the terminal: builds the emulated host and the J8 X-Y panel, then runs the panel
# in the host on the bundled default facility with the demo scenario: pick a source and a
# destination package, watch the tallies and the flashing Take, take, undo, switch a level
# off, clear.
#   tools/run-demo.sh [vrix_host run options...]   e.g. --trace-json demo.jsonl, --quiet
# Paths among the options are taken from the folder the script is run in.
set -euo pipefail
caller=$PWD
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/deps.sh base
cmake --preset native >/dev/null
cmake --build --preset native --target vrix_host j8_xy
echo
cd "$caller"
exec "$root/build/native/bin/vrix_host" run "$root/panels/J8/j8_xy/scenarios/demo.scenario" "$@"
