#!/usr/bin/env bash
# The VST 3 build in a headless Ardour session (see ardour_session.lua):
# scanned, then one luasession run that builds and saves the session, a
# second that reopens it, and a third that opens a session saved with
# version 1.0.0 (fixtures/ardour-1.0.0).
#   ardour-session-test.sh WORKDIR BUNDLE.vst3
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ardour="$here/../ardour"
work="$1"; bundle="$2"
rm -rf "$work"
mkdir -p "$work"
"$ardour/scan-vst3.sh" "$work" "$bundle" >"$work/scan.log" || { cat "$work/scan.log"; exit 1; }
"$ardour/make-ambix-left.sh" "$work/left-ambix.wav" || exit 1
for phase in create reload; do
  echo "== $phase"
  VST3_PATH="$work/vst3" "$ardour/run-luasession.sh" "$work" "$here/ardour_session.lua" \
    SESSION_DIR="$work/session" AMBIX_FILE="$work/left-ambix.wav" PHASE=$phase || exit 1
done
# A session saved with version 1.0.0, opened by this build.
echo "== reload-1.0.0"
mkdir -p "$work/session-1.0.0"
cp "$here/fixtures/ardour-1.0.0/brisomel.ardour" "$work/session-1.0.0/"
VST3_PATH="$work/vst3" "$ardour/run-luasession.sh" "$work" "$here/ardour_session.lua" \
  SESSION_DIR="$work/session-1.0.0" AMBIX_FILE="$work/left-ambix.wav" PHASE=reload-1.0.0 || exit 1
