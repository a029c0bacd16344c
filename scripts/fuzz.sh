#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   scripts/fuzz.sh [seconds-per-target]   (default 20)
# Corpora are kept in build/fuzz/corpus/<target> between runs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_int_conversion fuzz_ini fuzz_save_rules fuzz_writers

status=0
for target in fuzz_int_conversion fuzz_ini fuzz_save_rules fuzz_writers; do
  corpus="build/fuzz/corpus/$target"
  mkdir -p "$corpus"
  log="build/fuzz/$target.log"
  if "build/fuzz/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -max_len=4096 \
       "$corpus" >"$log" 2>&1; then
    runs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
    printf '%-22s ok   %s executions in %ss\n' "$target" "${runs:-?}" "$seconds"
  else
    printf '%-22s FAILED (see %s)\n' "$target" "$log"
    tail -n 30 "$log"
    status=1
  fi
done
exit $status
