#!/usr/bin/env bash
# Runs a program of the Windows build under wine, headless, in a wine prefix of its own.
#   tools/wine-run.sh [--prefix DIR] PROGRAM.exe [ARG...]
#   tools/wine-run.sh [--prefix DIR] --init      (only make sure the prefix exists)
# The prefix defaults to $WINEPREFIX, else build/windows/wineprefix; it is created on first use
# (once, also when several runs start together), which takes some seconds. WINEDEBUG defaults to -all: set it, for
# instance to +debugstr, to see more. The program's exit code is this script's.
set -euo pipefail

prefix=${WINEPREFIX:-}
if [ "${1:-}" = "--prefix" ]; then
  prefix=$2
  shift 2
fi
if [ $# -eq 0 ]; then
  echo "usage: tools/wine-run.sh [--prefix DIR] (PROGRAM.exe [ARG...] | --init)" >&2
  exit 2
fi
[ -n "$prefix" ] || prefix="$(cd "$(dirname "$0")/.." && pwd)/build/windows/wineprefix"
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)

export WINEPREFIX=$prefix
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer prompts, and no window: the programs are console programs.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
unset DISPLAY WAYLAND_DISPLAY

if ! command -v wine >/dev/null; then
  echo "wine-run.sh: wine is not installed (bash tools/deps.sh windows)" >&2
  exit 127
fi

if [ ! -f "$prefix/.vrix-ready" ]; then
  (
    flock 9
    if [ ! -f "$prefix/.vrix-ready" ]; then
      WINEDEBUG=-all wineboot -i >/dev/null 2>&1 || true
      wineserver -w || true
      if [ ! -f "$prefix/system.reg" ]; then
        echo "wine-run.sh: could not create the wine prefix $prefix" >&2
        exit 1
      fi
      touch "$prefix/.vrix-ready"
    fi
  ) 9>"$prefix/.lock"
fi

[ "$1" = "--init" ] && exit 0
exec wine "$@"
