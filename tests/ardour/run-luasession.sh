#!/usr/bin/env bash
# Runs a session script in Ardour's headless luasession with the dummy back
# end, in a private home (cache, config, session folders), with the test
# player and meter of tests/ardour/scripts/ on Ardour's script path and the
# export preset of tests/ardour/export/ in its config folder.
#
#   run-luasession.sh WORKDIR SCRIPT.lua [NAME=VALUE ...]
#
# NAME=VALUE pairs become environment variables the script reads (os.getenv).
# VST3_PATH, LXVST_PATH and LV2_PATH are passed on as set by the caller; a
# VST 3 or VST 2.4 bundle must have been scanned into WORKDIR/cache first
# (scan-vst.sh).  The script's output is printed; the status is non-zero when
# luasession fails, times out, or the script printed a "FAIL:" line or no
# "DONE" line.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$1"; script="$2"; shift 2
mkdir -p "$work/cache" "$work/config/ardour7/scripts" "$work/config/ardour7/export" "$work/home"
cp "$here"/scripts/*.lua "$work/config/ardour7/scripts/"
cp "$here"/export/*.preset "$work/config/ardour7/export/"
for pair in "$@"; do export "$pair"; done
export XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" HOME="$work/home"
export BRISOMEL_ARDOUR_LIB="$here/ardour_test.lua"
log="$work/luasession.log"
timeout 120 /usr/bin/ardour7-lua "$script" </dev/null >"$log" 2>&1
status=$?
cat "$log"
if [ $status -ne 0 ]; then echo "run-luasession: luasession ended with status $status" >&2; exit 1; fi
if grep -q -E "^(FAIL:|Error:)" "$log"; then exit 1; fi
if ! grep -q '^DONE$' "$log"; then echo "run-luasession: the script did not finish" >&2; exit 1; fi
exit 0
