#!/usr/bin/env bash
# Runs the plug-in formats' own validators on the built bundles of BUILD
# (default build/): Steinberg's VST 3 validator (extensive) on the Linux
# bundle, clap-validator's tests and its fuzzer, and lv2lint (with the X
# display in $DISPLAY, for the UI checks).  Each prints its closing line;
# the script fails if any validator finds a failure.
#   scripts/validators.sh [BUILD] [FUZZ-SECONDS]
# The validators are looked for in ../shared/validators beside the
# repository (where CI lays them), or in $BRISOMEL_VALIDATORS.  Without them
# nothing is validated, and the script says so and fails: a run that checked
# nothing must not pass for one that checked.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
fuzz_seconds="${2:-60}"
validators="${BRISOMEL_VALIDATORS:-$root/../shared/validators}"
if [ ! -x "$validators/run" ]; then
  echo "validators: NOT RUN: no validators at $validators (set BRISOMEL_VALIDATORS to their folder)"
  exit 1
fi
run="$validators/run"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
failed=0
# check <name> <what ends its report> <command...>
check() {
  local name=$1 closing=$2; shift 2
  local log="$logs/$name.log" status=0
  "$@" >"$log" 2>&1 || status=$?
  local summary
  summary=$(grep -E "$closing" "$log" | tail -n 1)
  if [ "$status" -ne 0 ] || [ -z "$summary" ]; then
    echo "   $name: FAILED (status $status)${summary:+: $summary}"
    grep -E "ERROR|FAIL|failed|panicked" "$log" | head -n 20 | sed 's/^/     | /'
    tail -n 10 "$log" | sed 's/^/     | /'
    failed=1
  else
    echo "   $name: $summary"
  fi
  # Every warning a validator gives, for the README's table of those that stay.
  grep -E "^\s*\[WARN\]|Warning:" "$log" | sort | uniq -c | sed 's/^/     warning: /'
}
check "VST 3 validator" "^Result: " "$run" vst3 "$build/bundles/Brisomel.vst3"
clap="$build/bundles/Brisomel-clap/Contents/x86_64-linux/Brisomel.clap"
check "clap-validator" "tests run, " "$run" clap "$clap"
check "clap-validator fuzz (${fuzz_seconds} s)" "seed|fuzz|Fuzz" "$run" clap-fuzz "$clap" "$fuzz_seconds"
check "lv2lint" "^<urn:tessaly:brisomel>" "$run" lv2 urn:tessaly:brisomel "$build/lv2"
exit $failed
