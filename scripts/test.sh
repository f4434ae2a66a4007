#!/usr/bin/env bash
# Builds Brisomel and runs every test: the normal build with warnings as
# errors, then the same tests under AddressSanitizer + UndefinedBehaviorSanitizer,
# the threaded tests under ThreadSanitizer, and the fuzzers for a bounded time.
# Tests that need a display run on a private Xvfb server that this script
# starts and stops.  Each stage prints one summary; its whole output goes to a
# log file under build-logs/, whose path is printed when the stage fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
logs="$root/build-logs"
rm -rf "$logs"
mkdir -p "$logs"

echo "== set-up (log: build-logs/setup.log)"
if ! scripts/setup.sh >"$logs/setup.log" 2>&1; then
  tail -n 30 "$logs/setup.log" >&2
  echo "test: set-up failed; the whole log is $logs/setup.log" >&2
  exit 1
fi

jobs=$(nproc)
fuzz_seconds_validators=${BRISOMEL_VALIDATOR_FUZZ_SECONDS:-60}
export CTEST_OUTPUT_ON_FAILURE=1
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

# A private X server for the tests labelled x11, and a Wine prefix made
# afresh for the Windows stage.
xvfb_pid=""
wine_prefix=$(mktemp -d)
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  WINEPREFIX="$wine_prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  # The editor tests' prefix with its monitor at 150 % (tests/windows).
  WINEPREFIX="$wine_prefix/monitor-at-150-percent" /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$wine_prefix"
}
trap cleanup EXIT
start_xvfb() {
  for n in $(seq 90 130); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      # -noreset: without it the server resets whenever its last client
      # leaves and refuses the connections that arrive meanwhile.
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
      xvfb_pid=$!
      for _ in $(seq 1 50); do
        if xdpyinfo -display ":$n" >/dev/null 2>&1; then export DISPLAY=":$n"; return 0; fi
        sleep 0.1
      done
      kill "$xvfb_pid" 2>/dev/null || true; xvfb_pid=""
    fi
  done
  echo "test: could not start Xvfb" >&2
  return 1
}
start_xvfb

failed=0
# stage <name> <log name> <command...>: runs the command with its output in
# the log; prints one line, and the log's end and path when it fails.
stage() {
  local name=$1 log="$logs/$2.log"; shift 2
  local start=$SECONDS
  if "$@" >"$log" 2>&1; then
    echo "   $name: ok ($((SECONDS - start)) s)"
    return 0
  fi
  echo "   $name: FAILED ($((SECONDS - start)) s)"
  tail -n 40 "$log" | sed 's/^/     | /'
  echo "   the whole log: $log"
  failed=1
  return 1
}

build() { # build <dir> <cmake args...>
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -DBRISOMEL_WERROR=ON "$@" && cmake --build "$dir" -j"$jobs"
}

# run_ctest <name> <log name> <ctest args...>: the summary line of ctest
# ("100% tests passed, 0 tests failed out of N") and any failed tests.
run_ctest() {
  local name=$1 log="$logs/$2.log"; shift 2
  local start=$SECONDS status=0
  ctest "$@" >"$log" 2>&1 || status=$?
  # ctest's own closing line, as it printed it.
  grep -E "tests passed|tests failed" "$log" | tail -n 1 || true
  if [ "$status" -ne 0 ]; then
    grep -E "^\s+[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception|Not Run)" "$log" | sed 's/^/     | /' || true
    echo "   $name: FAILED ($((SECONDS - start)) s); the whole log: $log"
    failed=1
    return 1
  fi
  echo "   $name: ok ($((SECONDS - start)) s)"
}

echo "== build and test (RelWithDebInfo, warnings as errors)"
if stage "build" build-normal build build -DCMAKE_BUILD_TYPE=RelWithDebInfo; then
  run_ctest "tests" ctest-normal --test-dir build -j"$jobs" --timeout 300 || true
fi

echo "== the formats' own validators on the built bundles (VST 3 validator, clap-validator and its fuzzer, lv2lint)"
# From ../shared/validators beside the clone (see scripts/validators.sh); a
# clone without them fails this stage, saying so, rather than pass unchecked.
if [ -d build/bundles ]; then
  if scripts/validators.sh "$root/build" "$fuzz_seconds_validators" >"$logs/validators.log" 2>&1; then
    sed 's/^/ /' "$logs/validators.log"
  else
    sed 's/^/ /' "$logs/validators.log"
    echo "   validators: FAILED; the whole log: $logs/validators.log"
    failed=1
  fi
fi

echo "== Windows x86-64 (mingw-w64), tested under Wine: the core's, engine's and plug-ins' tests, the editors in windows, the VST 3 validator, the installer and the zip"
# The strips are drawn by the native build's program where it is there.
build_windows() {
  local draw=()
  if [ -x build/resources/brisomel-draw-strips ]; then
    draw=(-DBRISOMEL_NATIVE_DRAW_STRIPS="$root/build/resources/brisomel-draw-strips")
  fi
  cmake -S "$root" -B build-win -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DBRISOMEL_WERROR=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRISOMEL_WINEPREFIX="$wine_prefix" "${draw[@]}" &&
    cmake --build build-win -j"$jobs" && cmake --build build-win --target windows_packages
}
if stage "build" build-windows build_windows; then
  WINEDEBUG=-all run_ctest "tests under Wine" ctest-windows --test-dir build-win -j"$jobs" --timeout 600 -L windows || true
fi

echo "== Debian packages: built, checked by lintian, installed where hosts look, removed"
if stage "packages" package scripts/package.sh; then
  sed -n '/^== lintian/,$p' "$logs/package.log" | sed 's/^/   /'
  stage "install and remove" check-package scripts/check-package.sh || true
fi

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
if stage "build" build-asan build build-asan -DCMAKE_BUILD_TYPE=Debug -DBRISOMEL_SANITIZE=address,undefined; then
  run_ctest "tests" ctest-asan --test-dir build-asan -j"$jobs" --timeout 600 || true
fi

echo "== ThreadSanitizer (threaded tests)"
if stage "build" build-tsan build build-tsan -DCMAKE_BUILD_TYPE=Debug -DBRISOMEL_SANITIZE=thread; then
  run_ctest "tests" ctest-tsan --test-dir build-tsan -j"$jobs" --timeout 600 -L threads || true
fi

echo "== libFuzzer (clang): each plug-in's dispatcher, the CLAP and VST 3 adapters' host scripts and the probe's input, bounded"
# The fuzzers link the plug-ins' own libraries; only they are built here.
# UBSan comes through the flags without its function-type check, which every
# call across the VST records would trip (see tests/validation/fuzz).
fuzz_seconds=${BRISOMEL_FUZZ_SECONDS:-60}
fuzz_flags="-fsanitize=fuzzer-no-link -fsanitize=undefined -fno-sanitize=function -fno-sanitize-recover=all"
build_fuzzers() {
  cmake -S "$root" -B build-fuzz -DBRISOMEL_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBRISOMEL_FUZZ=ON -DBRISOMEL_SANITIZE=address \
    "-DCMAKE_C_FLAGS=$fuzz_flags" "-DCMAKE_CXX_FLAGS=$fuzz_flags" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=undefined &&
    cmake --build build-fuzz -j"$jobs" --target brisomel_fuzzers
}
run_fuzzer() { # run_fuzzer <target> <folder of kept inputs>
  local work="build-fuzz/fuzz-work/$1"
  mkdir -p "$work" build-fuzz/artifacts
  # New inputs go to the work folder; the kept ones are only read.
  if ! "build-fuzz/tests/validation/fuzz/$1" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
      -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$1-" "$work" "tests/validation/corpus/$2"; then
    echo "test: $1 failed; the input is in build-fuzz/artifacts/ (keep it in tests/validation/corpus/$2)"
    return 1
  fi
}
if stage "build" build-fuzz build_fuzzers; then
  for fuzzer in "brisomel_fuzz_dispatcher dispatcher-full" "brisomel_fuzz_dispatcher_plain dispatcher-plain" \
                "brisomel_fuzz_probe probe" "brisomel_fuzz_clap clap" \
                "brisomel_fuzz_vst3 vst3"; do
    set -- $fuzzer
    if stage "$1 (${fuzz_seconds} s)" "fuzz-$1" run_fuzzer "$1" "$2"; then
      runs=$(grep -h "stat::number_of_executed_units" "$logs/fuzz-$1.log" | awk '{print $2}' | tail -n 1)
      echo "     ${runs:-?} runs, no fault"
    fi
  done
fi

if [ "$failed" -ne 0 ]; then
  echo "== some test runs FAILED (logs in $logs)"
  exit 1
fi
echo "== all test runs passed"
