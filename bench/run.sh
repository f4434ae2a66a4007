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
#
# Then each format's own process call beside the engine's block and 64
# instances of each format (brisomel_format_bench), with callgrind's count of
# instructions per call where valgrind is installed (bench/count-entries.sh).
#
# Then, in the same run, three benches of whole programs (BENCH_SYSTEM=none
# skips them):
#   - scanning: Ardour's VST 3 scanner, lv2info and Qtractor's CLAP scanner of
#     our bundles beside the smallest plug-in of each format (bench/minimal);
#   - brisomel-host render of a generated 10-minute 4-channel float file
#     beside cp of it, in BENCH_SCRATCH (default /dev/shm when it has room,
#     else the build folder); the files are deleted after;
#   - the editor: opening times and memory, and CPU while following host
#     automation beside the IEM SceneRotator, on an Xvfb of its own
#     (display BENCH_DISPLAY, default one the server picks as free).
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
cmake --build "$main" -j"$jobs" --target brisomel_bench brisomel_render_bench brisomel_editor_bench brisomel-host \
  brisomel_format_bench brisomel_scan_bench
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

# Each format's own call beside the engine's block, and many instances, on
# the same CPU; then the same calls counted by callgrind, where it is.
format_args=("$main/bundles/Brisomel.vst" "$main/lv2/Brisomel.lv2"
  "$main/bundles/Brisomel-clap/Contents/x86_64-linux/Brisomel.clap"
  "$main/bundles/Brisomel.vst3/Contents/x86_64-linux/Brisomel.so"
  /usr/lib/x86_64-linux-gnu/iem-plugin-suite/vst/libSceneRotator.so)
format_run=("$main/bench/brisomel_format_bench")
if command -v taskset >/dev/null; then
  format_run=(taskset -c "${BENCH_CPU:-$(($(nproc) - 1))}" "${format_run[@]}")
fi
"${format_run[@]}" "${format_args[@]}" "${BENCH_FORMAT_REPETITIONS:-15}"
if command -v valgrind >/dev/null; then
  echo
  bench/count-entries.sh "$main/bench/brisomel_format_bench" "${format_args[@]}" 3
fi

[[ ${BENCH_SYSTEM:-} == none ]] && exit 0

# Scanning beside the smallest plug-in of each format.
"$main/bench/brisomel_scan_bench" "${BENCH_SCAN_RUNS:-15}"

scratch=${BENCH_SCRATCH:-}
if [[ -z $scratch ]]; then
  # 461 MB in, as much again for cp's copy and half for the render's output.
  if [[ -d /dev/shm ]] && (($(df -Pk /dev/shm | awk 'NR == 2 { print $4 }') > 1500000)); then
    scratch=/dev/shm
  else
    scratch=$main
  fi
fi
"$main/bench/brisomel_render_bench" "$main/host/brisomel-host" "$main/bundles/Brisomel.vst" "$scratch" \
  "${BENCH_RENDER_REPETITIONS:-7}"

# The editor rows under an X server of their own, so its CPU can be read too.
xvfb_pid=
cleanup() { if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi; }
trap cleanup EXIT
if command -v Xvfb >/dev/null; then
  if [[ -n ${BENCH_DISPLAY:-} ]]; then
    Xvfb ":${BENCH_DISPLAY#:}" -noreset -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    display=":${BENCH_DISPLAY#:}"
    sleep 1
  else
    exec {fd}<> <(:)
    Xvfb -displayfd "$fd" -noreset -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    read -r -t 10 number <&"$fd" || true
    display=":${number:-}"
  fi
  if kill -0 "$xvfb_pid" 2>/dev/null; then
    DISPLAY=$display BENCH_XVFB_PID=$xvfb_pid "$main/bench/brisomel_editor_bench"
  else
    echo "bench: Xvfb did not start; the editor rows run offscreen only"
    env -u DISPLAY "$main/bench/brisomel_editor_bench"
  fi
else
  env -u DISPLAY "$main/bench/brisomel_editor_bench"
fi
