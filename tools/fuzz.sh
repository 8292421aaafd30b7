#!/usr/bin/env bash
# Builds the fuzz preset and runs every libFuzzer target (or those named) for SECONDS each,
# starting from its seed corpus fuzz/corpus/NAME with its dictionary fuzz/dict/NAME.dict.
#   tools/fuzz.sh [SECONDS] [NAME...]     default: 10 seconds, every target
# New inputs that reach new code go to build/fuzz/corpus/NAME (kept between runs), findings to
# build/fuzz/findings/, each target's log to build/fuzz/logs/NAME.log. Exits 1 when a target
# found an input that breaks it. docs/fuzzing.md says how to run for hours and what to do with
# a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
shift || true
bash tools/deps.sh base

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(dotted_command reply_tokenizer vrix_string host_command scenario facility layout panel_stream)
fi

echo "== fuzz: configure and build (clang, AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

out=build/fuzz
mkdir -p "$out/findings" "$out/logs"
status=0
for name in "${targets[@]}"; do
  program=$out/bin/${name}_fuzz
  if [ ! -x "$program" ]; then
    echo "fuzz.sh: no target $name (known: dotted_command reply_tokenizer vrix_string host_command scenario facility layout panel_stream)" >&2
    exit 2
  fi
  mkdir -p "$out/corpus/$name"
  echo "== fuzz: $name for ${seconds} s"
  log=$out/logs/$name.log
  # -timeout: an input that takes more than 10 s is a finding (a hang), as is one that needs
  # more than 2 GB.
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$program" "$out/corpus/$name" "fuzz/corpus/$name" -dict="fuzz/dict/$name.dict" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$out/findings/$name-" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -1 || true)
    echo "   $name: ${runs:-?} inputs, ${coverage:-cov: ?}, nothing found"
  else
    status=1
    echo "   $name: FOUND an input that breaks it; the end of $log:"
    tail -n 40 "$log" | sed 's/^/   | /'
    ls "$out/findings/$name-"* 2>/dev/null | sed 's/^/   finding: /' || true
  fi
done
exit $status
