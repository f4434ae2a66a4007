#!/usr/bin/env bash
# Builds the benchmarks and runs them once.  Two trees are built: Release
# (build-bench) and one configured with no build type (build-bench-default,
# which the project builds as RelWithDebInfo, -O2).  The bench binary of one
# of them runs, and times the other tree's plug-in module in the same run
# beside its own, so the closing table shows both builds side by side.
#
#   bench/run.sh                          the Release bench, the no-build-type module beside it
#   BENCH_BUILD_TYPE=default bench/run.sh the no-build-type bench, the Release module beside it
#   BENCH_OTHER=none bench/run.sh         one build only
#
# Every row is measured in this one run, on one CPU (BENCH_CPU, default the
# last), with the repetitions of all rows interleaved at random.  Extra
# arguments go to the benchmark (e.g. --benchmark_filter='^brisomel').
set -euo pipefail
cd "$(dirname "$0")/.."
release=${BENCH_BUILD_DIR:-build-bench}
default=${BENCH_DEFAULT_BUILD_DIR:-build-bench-default}
jobs=${BENCH_JOBS:-8}

cmake -S . -B "$release" -DCMAKE_BUILD_TYPE=Release -DBRISOMEL_BENCH=ON >/dev/null
# An empty build type: what a plain `cmake -S . -B dir` gives.
cmake -S . -B "$default" -DCMAKE_BUILD_TYPE= -DBRISOMEL_BENCH=ON >/dev/null

if [[ ${BENCH_BUILD_TYPE:-release} == default ]]; then
  main=$default mainLabel="no build type" other=$release otherLabel="Release"
else
  main=$release mainLabel="Release" other=$default otherLabel="no build type"
fi
cmake --build "$main" -j"$jobs" --target brisomel_bench
if [[ ${BENCH_OTHER:-} != none ]]; then
  cmake --build "$other" -j"$jobs" --target Brisomel
  BRISOMEL_BENCH_OTHER_MODULE=$(cat "$other/bench/brisomel-module.txt")
  export BRISOMEL_BENCH_OTHER_MODULE BRISOMEL_BENCH_OTHER_LABEL=$otherLabel
fi
export BRISOMEL_BENCH_LABEL=$mainLabel

run=("$main/bench/brisomel_bench")
if command -v taskset >/dev/null; then
  run=(taskset -c "${BENCH_CPU:-$(($(nproc) - 1))}" "${run[@]}")
fi
"${run[@]}" \
  --benchmark_repetitions=7 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.1 \
  --benchmark_color=false \
  "$@"
