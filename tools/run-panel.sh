#!/usr/bin/env bash
# The main job: builds the emulated host and the J8 X-Y panel, then runs the panel live in a
# web page on the bundled default facility. It prints the URL to open (http://127.0.0.1:8080/
# unless --port says otherwise); Ctrl-C ends the session, unloads the script and checks the
# protocol ledger.
#   tools/run-panel.sh [vrix_host serve options...]   e.g. --port 9000, --paused, --trace
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh base
cmake --preset native >/dev/null
cmake --build --preset native --target vrix_host j8_xy
echo
exec build/native/bin/vrix_host serve "$@"
