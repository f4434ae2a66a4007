#!/usr/bin/env bash
# Ardour's GUI (under the X server in $DISPLAY) opens Brisomel.lv2's editor:
# the session that ardour-strict-io.lua makes and saves headless (a
# four-channel track with the plug-in, Rotate 90, Push, the wide XY preset) is
# opened with the plug-in's window marked open; the window holds the editor at
# its size, and is saved as WORKDIR/ardour-editor.png.
#   ardour-gui-test.sh WORKDIR LV2-FOLDER X11-SNAPSHOT
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ardour="$here/../ardour"
work="$1"; lv2="$2"; snapshot="$3"
source "$ardour/ardour-gui.sh"
if [ -z "${DISPLAY:-}" ]; then echo "no X display: skipped"; exit 77; fi
rm -rf "$work"
mkdir -p "$work"
"$ardour/make-ambix-left.sh" "$work/left-ambix.wav" || exit 1
LV2_PATH="$lv2" "$ardour/run-luasession.sh" "$work" "$here/ardour-strict-io.lua" \
  WORK="$work" PLAYER_FILE="$work/left-ambix.wav" >"$work/create.log" || { cat "$work/create.log"; exit 1; }
session="$work/session/brisomel-lv2.ardour"
ardour_gui_show_plugin "$session" B-format "Brisomel Decoder" || exit 1

export LV2_PATH="$lv2"
ardour_gui_start "$work" "$session"
trap ardour_gui_stop EXIT
title="B-format: Brisomel Decoder (by Tessaly) [LV2]"
failed=0
ardour_gui_check_editor "$title" "$work" "$snapshot" || failed=1
exit $failed
