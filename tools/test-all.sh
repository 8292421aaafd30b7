#!/usr/bin/env bash
# Builds every preset and runs all the tests: native (g++), 32-bit (g++ -m32) and the
# sanitizer build (clang++ with AddressSanitizer and UndefinedBehaviorSanitizer); the main job
# (tools/run-panel.sh) and the demo (tools/run-demo.sh) as a user runs them, from another
# folder; every fuzz target for a few seconds (tools/fuzz.sh; VRIX_FUZZ_SECONDS sets how
# many, 8 unless given); the live panel in
# headless Chromium (tools/test-browser.sh); the kit as installed, to a prefix and as a Debian
# package (tools/test-kit.sh); then the Windows form under wine (tools/test-windows.sh). Every
# part runs even when one before it failed; the last line is the verdict, naming each part's
# result.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash tools/deps.sh base || exit 1

parts=()
results=()
failed=0
record() {
  parts+=("$1")
  results+=("$2")
  [ "$2" = passed ] || failed=1
}

for preset in native m32 sanitize; do
  echo "== $preset: configure and build"
  if ! { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset"; }; then
    record "$preset" "FAILED (build)"
    continue
  fi
  echo "== $preset: tests"
  if ctest --preset "$preset"; then record "$preset" passed; else record "$preset" "FAILED (tests)"; fi
done

echo "== panel: tools/run-panel.sh --port 0 --trace-json panel.jsonl, from a folder of its own, ended with SIGINT"
# The session is ended once it prints its address; its JSON trace, in the caller's folder,
# ends with the summary record of a clean session.
panel=$(mktemp -d)
(cd "$panel" && exec bash "$root/tools/run-panel.sh" --port 0 --no-table --trace-json panel.jsonl >panel.out 2>&1) &
panel_pid=$!
for _ in $(seq 600); do
  grep -q "is live at http://" "$panel/panel.out" 2>/dev/null && break
  kill -0 "$panel_pid" 2>/dev/null || break
  sleep 0.5
done
if grep -q "is live at http://" "$panel/panel.out"; then
  kill -INT "$panel_pid" 2>/dev/null
else
  kill "$panel_pid" 2>/dev/null  # it did not come up in five minutes
fi
if wait "$panel_pid" && tail -n 1 "$panel/panel.jsonl" 2>/dev/null | grep -q '"outcome":"PASSED"'; then
  record panel passed
else
  tail -n 20 "$panel/panel.out"
  record panel FAILED
fi
rm -rf "$panel"

echo "== demo: tools/run-demo.sh --quiet --trace-json demo.jsonl, from a folder of its own"
demo=$(mktemp -d)
if (cd "$demo" && bash "$root/tools/run-demo.sh" --quiet --trace-json demo.jsonl) && [ -s "$demo/demo.jsonl" ]; then
  record demo passed
else
  record demo FAILED
fi
rm -rf "$demo"

echo "== fuzz: every target for ${VRIX_FUZZ_SECONDS:-8} s"
if bash tools/fuzz.sh "${VRIX_FUZZ_SECONDS:-8}"; then record fuzz passed; else record fuzz FAILED; fi

if bash tools/test-browser.sh; then record browser passed; else record browser FAILED; fi
echo "== kit: install, build a panel outside the tree against it, play its scenario"
if bash tools/test-kit.sh; then record kit passed; else record kit FAILED; fi
if bash tools/test-windows.sh; then record windows passed; else record windows FAILED; fi

verdict=""
for i in "${!parts[@]}"; do verdict+="${verdict:+, }${parts[$i]} ${results[$i]}"; done
if [ $failed -eq 0 ]; then
  echo "Verdict: all passed: $verdict"
else
  echo "Verdict: FAILED: $verdict"
fi
exit $failed
