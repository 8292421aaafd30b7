#!/usr/bin/env bash
# Runs a program of the Windows build under wine, headless, in a wine prefix of its own.
#   tools/wine-run.sh [--prefix DIR] PROGRAM.exe [ARG...]
#   tools/wine-run.sh [--prefix DIR] --init      (only make sure the prefix exists)
# The prefix defaults to $WINEPREFIX, else build/windows/wineprefix; it is made on first use,
# which takes some seconds. WINEDEBUG defaults to -all; set it, for instance to -all,+debugstr,
# to see more. The wine server stays VRIX_WINESERVER_PERSIST seconds (default 30) after the
# last program; `WINEPREFIX=DIR wineserver -k` ends it at once. The program's exit status is
# this script's.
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

# Under a lock, so that runs started together make the prefix once and start one server:
#   - the prefix is made on first use;
#   - the wine server is started here, kept for a while after the last program ends, and the
#     prefix's background services are started with it, all detached from this run's output.
#     Otherwise the services would start with the first program and hold its output open,
#     and whatever waits for that output (CTest does) would wait for them to end.
(
  flock 9
  if [ ! -f "$prefix/.vrix-ready" ]; then
    wineboot -i </dev/null >/dev/null 2>&1 9>&- || true
    wineserver -w 9>&- || true
    if [ ! -f "$prefix/system.reg" ]; then
      echo "wine-run.sh: could not make the wine prefix $prefix" >&2
      exit 1
    fi
    touch "$prefix/.vrix-ready"
  fi
  if [ "${1:-}" != "--init" ] && wineserver -p"${VRIX_WINESERVER_PERSIST:-30}" </dev/null >/dev/null 2>&1 9>&-; then
    wineboot </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$prefix/.lock"

[ "$1" = "--init" ] && exit 0

# Now and then, with many programs ending at once, wine dies of a SIGSEGV of its own while it
# ends a process: after the program has returned and every DLL has been detached. A Windows
# program's own crash ends with its exception code instead (an access violation gives status
# 5), so only a SIGSEGV of wine itself (status 139) is retried, once, and said so.
set +e
wine "$@"
status=$?
if [ $status -eq 139 ]; then
  echo "wine-run.sh: wine itself crashed (SIGSEGV) running $1; running it once more" >&2
  wine "$@"
  status=$?
fi
exit $status
