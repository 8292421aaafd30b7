#!/usr/bin/env bash
# Tests the kit as a panel writer outside this repository meets it, from the native and m32
# builds (built here first if need be):
#   1. installs both into one temporary prefix, build/kit/prefix, as `cmake --install` does;
#   2. builds the out-of-tree panel project tests/kit against it with find_package, natively
#      and with -m32, and runs its tests: the exports of the panel, and its scenario played by
#      the installed vrix_host of the same word size; and the native panel live in the
#      installed `vrix_host serve`, which finds its page where the kit put it;
#   3. as root: makes the Debian package (tools/package-deb.sh), installs it with apt, does
#      step 2 again against /usr, and removes the package again.
#   tools/test-kit.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh base

work=$PWD/build/kit
prefix=$work/prefix
m32_flags=(-DCMAKE_CXX_FLAGS=-m32 -DCMAKE_SHARED_LINKER_FLAGS=-m32)

# kit_project NAME CMAKE_ARGS...: configures, builds and tests tests/kit in build/kit/NAME.
kit_project() {
  local name=$1
  shift
  local dir=$work/$name
  echo "== kit: tests/kit, $name: configure, build, test"
  rm -rf "$dir"
  cmake -S tests/kit -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$dir.log" 2>&1 ||
    { cat "$dir.log"; return 1; }
  grep -h "^vrix_script_helper_DIR" "$dir/CMakeCache.txt" | sed 's/^/   found /'
  cmake --build "$dir" && ctest --test-dir "$dir" --output-on-failure
}

# kit_serve HOST PANEL_DIR: the panel built in PANEL_DIR, live in `HOST serve` with the page
# the kit installed, until SIGINT ends the session cleanly.
kit_serve() {
  local host=$1 dir=$2
  echo "== kit: $host serve with the panel of $dir, ended with SIGINT"
  "$host" serve --port 0 --paused --no-table --library "$dir/libstudio_tally.so" --layout-dir "$dir" \
    --facility tests/kit/studio.json >"$dir.serve.log" 2>&1 &
  local pid=$!
  for _ in $(seq 100); do
    grep -q "is live at http://" "$dir.serve.log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  grep -q "is live at http://" "$dir.serve.log" && kill -INT "$pid" 2>/dev/null || kill "$pid" 2>/dev/null
  if wait "$pid" && grep -q "^PASSED" "$dir.serve.log"; then
    echo "   the page was served and the session ended cleanly"
  else
    cat "$dir.serve.log"
    return 1
  fi
}

for preset in native m32; do
  echo "== kit: the $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target vrix_string vrix_debug_output vrix_script_helper vrix_host
done

echo "== kit: cmake --install of both builds into $prefix"
rm -rf "$prefix"
cmake --install build/native --prefix "$prefix" >/dev/null
cmake --install build/m32 --prefix "$prefix" >/dev/null
status=0
kit_project prefix-native -DCMAKE_PREFIX_PATH="$prefix" || status=1
kit_serve "$prefix/bin/vrix_host" "$work/prefix-native" || status=1
kit_project prefix-m32 -DCMAKE_PREFIX_PATH="$prefix" "${m32_flags[@]}" || status=1

if [ "$(id -u)" -ne 0 ]; then
  echo "== kit: not root, so the Debian package is not installed and tried here"
  exit $status
fi

package=vrix-script-helper-dev
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
  echo "== kit: $package is installed already; not touching it, the package test is left out" >&2
  exit 1
fi
deb=$(bash tools/package-deb.sh "$work/package")
# The package goes again whatever happens below: the machine stays as it was.
remove_package() {
  echo "== kit: removing $package"
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "$package" >/dev/null
}
trap remove_package EXIT
echo "== kit: apt-get install $deb"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
kit_project deb-native || status=1
kit_serve /usr/bin/vrix_host "$work/deb-native" || status=1
kit_project deb-m32 "${m32_flags[@]}" || status=1
exit $status
