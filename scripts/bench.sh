#!/usr/bin/env bash
# Every benchmark of the project, then one table of the ratios against their
# references and the memory figures (bench/summary.py). The grab benchmark runs
# on private Xvfb displays (bench/run_bench_grab.py). Results: build/bench/.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PRESET="${PRESET:-default}"
BENCH="$ROOT/build/$PRESET/bench"
OUT="$ROOT/build/bench"
PY=/usr/bin/python3
export PIXALUNE_E2E_TOOL="$ROOT/build/$PRESET/tests/e2e/pixalune_e2e_tool"

for b in bench_writers bench_writers_memory bench_gif bench_grab; do
  if [ ! -x "$BENCH/$b" ]; then
    echo "bench.sh: $BENCH/$b is missing; build first with 'make build'" >&2
    exit 1
  fi
done
if [ ! -x "$PIXALUNE_E2E_TOOL" ]; then
  echo "bench.sh: $PIXALUNE_E2E_TOOL is missing; build first with 'make build'" >&2
  exit 1
fi
mkdir -p "$OUT"
rm -f "$OUT"/*.json "$OUT"/*.txt

# run NAME ARGS...: one benchmark, its report in $OUT/NAME.txt, its JSON in $OUT/NAME.json.
run() {
  local name="$1"; shift
  local start=$SECONDS
  printf '  %-22s' "$name"
  if ! timeout 600 "$BENCH/$name" --benchmark_color=false --benchmark_out="$OUT/$name.json" \
       --benchmark_out_format=json "$@" >"$OUT/$name.txt" 2>&1; then
    echo "FAILED; see $OUT/$name.txt" >&2
    exit 1
  fi
  echo "$((SECONDS - start)) s"
}

echo "Running the benchmarks (a few minutes; reports in $OUT):"
run bench_writers --benchmark_repetitions=3
run bench_writers_memory
run bench_gif
start=$SECONDS
printf '  %-22s' "bench_grab (Xvfb)"
if ! timeout 600 "$PY" "$ROOT/bench/run_bench_grab.py" "$BENCH/bench_grab" --json-prefix "$OUT/bench_grab" \
     --benchmark_color=false --benchmark_repetitions=3 >"$OUT/bench_grab.txt" 2>&1; then
  echo "FAILED; see $OUT/bench_grab.txt" >&2
  exit 1
fi
echo "$((SECONDS - start)) s"
echo
"$PY" "$ROOT/bench/summary.py" "$OUT" | tee "$OUT/summary.txt"
