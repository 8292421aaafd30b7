#!/usr/bin/env bash
# Makes sure the Debian packages this project builds with are installed.
#   tools/deps.sh [GROUP...]   groups: base (always), windows, browser
# As root, missing packages are installed with apt-get; otherwise the exact apt-get line to run
# is printed and the script fails.
set -euo pipefail

base=(cmake ninja-build g++ g++-multilib clang libclang-rt-14-dev binutils pkgconf
      libgtest-dev libgmock-dev googletest libbenchmark-dev libcli11-dev nlohmann-json3-dev
      libcpp-httplib-dev)
windows=(g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32)
# The browser test: Debian's headless Chromium; Node.js and npm from Debian unless a node and
# an npm are there already.
browser=(chromium-headless-shell)
command -v node >/dev/null || browser+=(nodejs)
command -v npm >/dev/null || browser+=(npm)

wanted=("${base[@]}")
needs_i386=0
for group in "$@"; do
  case "$group" in
    base) ;;
    windows) wanted+=("${windows[@]}"); needs_i386=1 ;;
    browser) wanted+=("${browser[@]}") ;;
    *) echo "deps.sh: unknown package group '$group' (known: base, windows, browser)" >&2; exit 2 ;;
  esac
done

missing=()
for pkg in "${wanted[@]}"; do
  name=$pkg
  [ "$pkg" = wine32 ] && name=wine32:i386
  if ! dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

arch_step=""
if [ $needs_i386 -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  arch_step="dpkg --add-architecture i386 && "
fi
line="${arch_step}apt-get update && apt-get install -y ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them as root with:" >&2
  echo "  sudo sh -c '$line'" >&2
  exit 1
fi
echo "Installing missing Debian packages: ${missing[*]}"
if [ -n "$arch_step" ]; then dpkg --add-architecture i386; fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
