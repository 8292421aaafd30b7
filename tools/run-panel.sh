#!/usr/bin/env bash
# The main job: builds the emulated host and the panels, then runs the J8 X-Y panel live in a
# web page on the bundled default facility. It prints the URL to open (http://127.0.0.1:8080/
# unless --port says otherwise); Ctrl-C ends the session, unloads the script and checks the
# protocol ledger.
#   tools/run-panel.sh [vrix_host serve options...]   e.g. --port 9000, --paused, --trace
# Paths among the options are taken from the folder the script is run in.
set -euo pipefail
caller=$PWD
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/deps.sh base
cmake --preset native >/dev/null
cmake --build --preset native --target vrix_host j8_xy alarm_overview
echo
cd "$caller"
exec "$root/build/native/bin/vrix_host" serve "$@"
