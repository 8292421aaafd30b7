#!/usr/bin/env bash
# Builds every preset and runs all the tests: native (g++), 32-bit (g++ -m32) and the
# sanitizer build (clang++ with AddressSanitizer and UndefinedBehaviorSanitizer); the live
# panel in headless Chromium (tools/test-browser.sh); the kit as installed, to a prefix and as a
# Debian package (tools/test-kit.sh); then the Windows form under wine (tools/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh base

presets=(native m32 sanitize)
for preset in "${presets[@]}"; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done
status=0
for preset in "${presets[@]}"; do
  echo "== $preset: tests"
  ctest --preset "$preset" || status=1
done
bash tools/test-browser.sh || status=1
echo "== kit: install, build a panel outside the tree against it, play its scenario"
bash tools/test-kit.sh || status=1
bash tools/test-windows.sh || status=1
exit $status
