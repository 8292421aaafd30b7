#!/usr/bin/env bash
# Builds the 32-bit Windows form (preset windows: MinGW-w64 i686, everything in
# build/windows/bin) and runs it under wine: every test suite, the export and import tables of
# j8_xy.dll, the diagnostic line through OutputDebugStringA, and the J8 and alarm overview
# panels' bundled scenarios played by vrix_host.exe, which loads the panel DLLs through the
# Windows loader. Then the kit: installed, and a panel built outside the tree against it.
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

# The kit of this build installed, and the out-of-tree panel project tests/kit cross-built
# against it; its scenario runs under wine with the installed vrix_host.exe.
kit=$PWD/build/windows/kit
echo "== windows: cmake --install into $kit/prefix, then tests/kit against it"
rm -rf "$kit"
cmake --install build/windows --prefix "$kit/prefix" >/dev/null
if cmake -S tests/kit -B "$kit/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
     -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-i686.cmake" \
     -Dvrix_script_helper_DIR="$kit/prefix/lib/cmake/vrix_script_helper" \
     "-DCMAKE_CROSSCOMPILING_EMULATOR=$PWD/tools/wine-run.sh;--prefix;$prefix" >"$kit/configure.log" 2>&1; then
  cmake --build "$kit/build" && ctest --test-dir "$kit/build" --output-on-failure || status=1
else
  cat "$kit/configure.log"
  status=1
fi

# The wine server of this build's prefix would otherwise linger for a while.
WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
exit $status
