#!/usr/bin/env bash
# Builds the benchmarks in a Release tree (build-bench) and runs them once.
# Every row is measured in this one run, on one CPU, with the repetitions of
# all rows interleaved at random; the closing table divides the rows by the
# floor and by the per-sample chain.  Extra arguments go to the benchmark
# (e.g. --benchmark_filter='^brisomel').
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BENCH_BUILD_DIR:-build-bench}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRISOMEL_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target brisomel_bench

run=("$build/bench/brisomel_bench")
if command -v taskset >/dev/null; then
  run=(taskset -c "${BENCH_CPU:-$(($(nproc) - 1))}" "${run[@]}")
fi
"${run[@]}" \
  --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.1 \
  --benchmark_color=false \
  "$@"
