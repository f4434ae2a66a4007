#!/usr/bin/env bash
# Builds Brisomel and runs every test: the normal build with warnings as
# errors, then the same tests under AddressSanitizer + UndefinedBehaviorSanitizer
# and the threaded tests under ThreadSanitizer.  Tests that need a display
# run on a private Xvfb server that this script starts and stops.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/setup.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

# A private X server for the tests labelled x11.
xvfb_pid=""
cleanup() { if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi; }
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

build() { # build <dir> <cmake args...>
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -DBRISOMEL_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}

echo "== build and test (RelWithDebInfo, warnings as errors)"
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build -j"$jobs" --timeout 300

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
build build-asan -DCMAKE_BUILD_TYPE=Debug -DBRISOMEL_SANITIZE=address,undefined
ctest --test-dir build-asan -j"$jobs" --timeout 600

echo "== ThreadSanitizer (threaded tests)"
build build-tsan -DCMAKE_BUILD_TYPE=Debug -DBRISOMEL_SANITIZE=thread
ctest --test-dir build-tsan -j"$jobs" --timeout 600 -L threads

echo "== libFuzzer (clang): each plug-in's dispatcher and the probe's input, bounded"
# The fuzzers hold the plug-in's code themselves; only they are built here.
# UBSan comes through the flags without its function-type check, which every
# call across the VST records would trip (see tests/validation/fuzz).
fuzz_seconds=${BRISOMEL_FUZZ_SECONDS:-60}
fuzz_flags="-fsanitize=fuzzer-no-link -fsanitize=undefined -fno-sanitize=function -fno-sanitize-recover=all"
cmake -S "$root" -B build-fuzz -DBRISOMEL_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBRISOMEL_FUZZ=ON -DBRISOMEL_SANITIZE=address \
  "-DCMAKE_C_FLAGS=$fuzz_flags" "-DCMAKE_CXX_FLAGS=$fuzz_flags" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=undefined >/dev/null
cmake --build build-fuzz -j"$jobs" --target brisomel_fuzzers
run_fuzzer() { # run_fuzzer <target> <folder of kept inputs>
  local work="build-fuzz/fuzz-work/$1"
  mkdir -p "$work" build-fuzz/artifacts
  # New inputs go to the work folder; the kept ones are only read.
  if ! "build-fuzz/tests/validation/fuzz/$1" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
      -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$1-" "$work" "tests/validation/corpus/$2"; then
    echo "test: $1 failed; the input is in build-fuzz/artifacts/ (keep it in tests/validation/corpus/$2)" >&2
    return 1
  fi
}
run_fuzzer brisomel_fuzz_dispatcher dispatcher-full
run_fuzzer brisomel_fuzz_dispatcher_plain dispatcher-plain
run_fuzzer brisomel_fuzz_probe probe

echo "== all test runs passed"
