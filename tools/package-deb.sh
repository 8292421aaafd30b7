#!/usr/bin/env bash
# Makes the Debian package of the kit, vrix-script-helper-dev, from the native and the m32
# build (both built here first if need be): the 64-bit kit in /usr/lib, the 32-bit kit in
# /usr/lib/i386-linux-gnu, the headers in /usr/include/vrix and vrix_host in /usr/bin.
#   tools/package-deb.sh [OUTPUT_DIR]   (default build/package); prints the package's path
# Install it with `apt install ./build/package/vrix-script-helper-dev_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh base
out=${1:-build/package}

kit_targets=(vrix_string vrix_debug_output vrix_script_helper vrix_host)
for preset in native m32; do
  echo "== package: the kit of the $preset build" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target "${kit_targets[@]}" >&2
done

mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out"/vrix-script-helper-dev_*.deb
echo "== package: CPack (installs both builds into a staging folder, strips, packs)" >&2
cpack --config build/native/CPackConfig.cmake -B "$out" \
  -D "CPACK_INSTALL_CMAKE_PROJECTS=$PWD/build/native;vrix_panels;ALL;/;$PWD/build/m32;vrix_panels;ALL;/" >&2
rm -rf "$out/_CPack_Packages"
ls "$out"/vrix-script-helper-dev_*.deb
