#!/usr/bin/env bash
# Builds the 32-bit Windows form (preset windows: MinGW-w64 i686, everything in
# build/windows/bin) and runs it under wine: every test suite, the export and import tables of
# j8_xy.dll, the diagnostic line through OutputDebugStringA, and the J8 panel's bundled
# scenarios played by vrix_host.exe, which loads j8_xy.dll through the Windows loader.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh windows

prefix=$PWD/build/windows/wineprefix
echo "== windows: configure and build"
cmake --preset windows >/dev/null
cmake --build --preset windows

status=0
echo "== windows: tests under wine"
ctest --preset windows || status=1
echo "== windows: the demo scenario under wine"
tools/wine-run.sh --prefix "$prefix" build/windows/bin/vrix_host.exe \
  run panels/J8/j8_xy/scenarios/demo.scenario --quiet || status=1

# The wine server of this build's prefix would otherwise linger for a while.
WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
exit $status
