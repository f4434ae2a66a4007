#!/usr/bin/env bash
# The Linux and the Windows build of the VST 2.4 module side by side, in one
# run on one CPU (BENCH_CPU, default the last): the audio-path rows (blocks of
# 512, ns per frame) of each, the Windows one under Wine, in rounds that
# alternate the two (BENCH_WINDOWS_ROUNDS, default 7; the median of the
# rounds is shown), and then how often and by how much their outputs and the
# sines and cosines they take differ on the same inputs.  bench/run.sh runs it
# last; on its own:
#
#   bench/windows/run.sh [<Linux build folder>]   (default build-bench, Release)
set -euo pipefail
cd "$(dirname "$0")/../.."
linux=${1:-${BENCH_BUILD_DIR:-build-bench}}
windows=${BENCH_WINDOWS_BUILD_DIR:-build-bench-win}
jobs=${BENCH_JOBS:-8}
rounds=${BENCH_WINDOWS_ROUNDS:-7}
wine=/usr/lib/wine/wine64

[[ -f $linux/CMakeCache.txt ]] || cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=Release -DBRISOMEL_BENCH=ON >/dev/null
cmake --build "$linux" -j"$jobs" --target brisomel-platform-bench brisomel-draw-strips >/dev/null
cmake -S . -B "$windows" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DBRISOMEL_BENCH=ON -DBRISOMEL_TESTS=OFF -DBRISOMEL_NATIVE_DRAW_STRIPS="$PWD/$linux/resources/brisomel-draw-strips" \
  >/dev/null
cmake --build "$windows" -j"$jobs" --target brisomel-platform-bench >/dev/null

work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
pin=()
if command -v taskset >/dev/null; then pin=(taskset -c "${BENCH_CPU:-$(($(nproc) - 1))}"); fi
linuxBench=("${pin[@]}" "$linux/bench/windows/brisomel-platform-bench")
windowsBench=("${pin[@]}" "$wine" "$windows/bench/windows/brisomel-platform-bench.exe")
linuxModule=$(cat "$linux/bench/windows/brisomel-module.txt")
windowsModule="Z:$(cat "$windows/bench/windows/brisomel-module.txt")"
"$wine" cmd /c exit >/dev/null 2>&1 || true  # the prefix, made before anything is timed

for ((r = 0; r < rounds; ++r)); do
  "${linuxBench[@]}" timings "$linuxModule" | sed 's/^/linux\t/' >>"$work/times"
  "${windowsBench[@]}" timings "$windowsModule" | tr -d '\r' | sed 's/^/windows\t/' >>"$work/times"
done

echo
echo "Linux and Windows (under Wine) builds of the VST 2.4 module, Release, on one CPU; ns per frame, blocks of 512,"
echo "the median of $rounds alternating rounds (each the fastest of 15 runs of 400 blocks)"
printf '%-40s %10s %10s %10s\n' "row" "Linux" "Windows" "Win/Linux"
awk -F'\t' '
  { key = $2; if (!(key in seen)) { seen[key] = 1; order[n++] = key } v[$1, key, ++count[$1, key]] = $3 }
  function median(sys, key,   m, i, j, t, a) {
    m = count[sys, key]; for (i = 1; i <= m; ++i) a[i] = v[sys, key, i]
    for (i = 1; i <= m; ++i) for (j = i + 1; j <= m; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
  }
  END {
    logsum = 0
    for (i = 0; i < n; ++i) {
      l = median("linux", order[i]); w = median("windows", order[i])
      printf "%-40s %10.3f %10.3f %10.2f\n", "Brisomel.vst, " order[i], l, w, w / l
      logsum += log(w / l)
    }
    printf "  Windows / Linux over the %d rows: %.2f (geometric mean)\n", n, exp(logsum / n)
  }' "$work/times"

echo
echo "Linux and Windows outputs on the same inputs (each build with its own math library)"
"${linuxBench[@]}" outputs "$linuxModule" "$work/linux.bin"
"${windowsBench[@]}" outputs "$windowsModule" "Z:$work/windows.bin"
"$linux/bench/windows/brisomel-platform-bench" compare "$work/linux.bin" "$work/windows.bin"
