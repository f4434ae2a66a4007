#!/usr/bin/env bash
# BrisomelProbe.exe under Wine against the probe's transcripts
# (tests/console/transcripts, format in tests/console/TranscriptTest.cpp):
# each transcript of one plain input, output, error and status is run, and
# the probe's standard output (Windows line ends read as line ends), standard
# error and exit status must be the transcript's, but for the values that
# the Windows math library gives otherwise (listed in the values file, each
# as Linux prints it and as Windows does).  Transcripts that need
# what this runner does not read (a dialogue, a closed standard input,
# arguments, repeats, escapes) are left to the Linux test.
#
# probe-transcripts.sh <BrisomelProbe.exe> <transcripts folder> <values file> <wine64>
set -uo pipefail
probe=$1 folder=$2 values=$3 wine=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all
failed=0 ran=0
# section <file> <name>: the section's text, a trailing "\" dropping its line end.
section() {
  awk -v want="== $2" '
    /^== / { inside = ($0 == want); next }
    inside { if (sub(/\\$/, "")) printf "%s", $0; else print }' "$1"
}
for t in "$folder"/*.txt; do
  if grep -qE '^(stdin:|arguments:|== await|== send|== repeat)' "$t" ||
     grep -vE '^#' "$t" | sed 's/\\$//' | grep -q '\\'; then
    continue
  fi
  [ "$(grep -c '^== input$' "$t")" -eq 1 ] || continue
  status=$(sed -n 's/^status: //p' "$t")
  section "$t" input >"$work/in"
  section "$t" output >"$work/expected-out"
  while read -r linux windows; do
    [ -n "$linux" ] && [ "${linux#\#}" = "$linux" ] && sed -i "s/${linux//./\\.}/$windows/g" "$work/expected-out"
  done <"$values"
  section "$t" stderr >"$work/expected-err"
  "$wine" "$probe" <"$work/in" >"$work/out" 2>"$work/err"
  got=$?
  tr -d '\r' <"$work/out" >"$work/out.lf"
  tr -d '\r' <"$work/err" >"$work/err.lf"
  ran=$((ran + 1))
  name=$(basename "$t" .txt)
  if [ "$got" != "$status" ]; then
    echo "$name: exit status $got, not $status"; failed=1
  fi
  if ! cmp -s "$work/out.lf" "$work/expected-out"; then
    echo "$name: standard output differs:"; diff "$work/expected-out" "$work/out.lf" | head -n 10; failed=1
  fi
  if ! cmp -s "$work/err.lf" "$work/expected-err"; then
    echo "$name: standard error differs:"; diff "$work/expected-err" "$work/err.lf" | head -n 10; failed=1
  fi
done
[ "$ran" -gt 0 ] || { echo "probe-transcripts: no transcript could be run"; exit 1; }
echo "probe-transcripts: $ran transcripts run"
exit "$failed"
