#!/usr/bin/env bash
# The route template in Ardour's GUI (under the X server in $DISPLAY), as a
# user takes it: installed per user (install-route-template.sh), a session
# with no tracks opened, Track > Add Track, Bus or VCA (Ctrl+Shift+N), the
# template picked in the dialog's list by typing its name, Return, and the
# session saved (Ctrl+S).  Nothing else is done in the GUI.  The session it
# saved is then checked headless (route-template.lua with GUI_SESSION): one
# new track, as the template makes it, and the master carrying the
# decoder's left and right.  Pictures: WORKDIR/add-track-dialog.png (the
# dialog with the template chosen) and WORKDIR/mixer.png (the new strip).
#
#   route-template-gui-test.sh WORKDIR CMAKE SOURCE-DIR LV2-FOLDER X11-SNAPSHOT
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$1"; cmake="$2"; source="$3"; lv2="$4"; snapshot="$5"
source "$here/ardour-gui.sh"
if [ -z "${DISPLAY:-}" ]; then echo "no X display: skipped"; exit 77; fi
rm -rf "$work"
mkdir -p "$work/none"
"$here/install-route-template.sh" "$work" "$cmake" "$source" || exit 1
"$here/run-luasession.sh" "$work" "$here/new-session.lua" WORK="$work" NAME=ambisonic >"$work/create.log" ||
  { cat "$work/create.log"; exit 1; }
session="$work/session/ambisonic.ardour"

# Only the LV2 build is in Ardour's list.
export LV2_PATH="$lv2" VST3_PATH="$work/none" LXVST_PATH="$work/none"
ardour_gui_start "$work" "$session"
trap ardour_gui_stop EXIT
fail() { echo "FAIL: $*"; tail -20 "$work/ardour-gui.log"; exit 1; }

# wait_map_state WINDOW STATE SECONDS: until xwininfo says "Map State: STATE".
wait_map_state() {
  for ((i = 0; i < $3 * 4; i++)); do
    xwininfo -id "$1" 2>/dev/null | grep -q "Map State: $2" && return 0
    sleep 0.25
  done
  return 1
}

editor=$(ardour_gui_wait_window "ambisonic - Ardour" 90) || fail "no editor window"
echo "ok: Ardour's editor ($editor)"
sleep 2
xdotool windowfocus --sync "$editor" && xdotool key ctrl+shift+n
dialog=$(ardour_gui_wait_window "Add Track/Bus/VCA" 30) || fail "no Add Track/Bus/VCA dialog"
wait_map_state "$dialog" IsViewable 30 || fail "the dialog is not shown"
echo "ok: the Add Track/Bus/VCA dialog ($dialog)"
sleep 1
# The list of templates and types is the dialog's left column: a click on
# its first row gives it the focus, and typing a name selects the row that
# starts with it (the list's own search).
xdotool mousemove --window "$dialog" 80 48 click 1
sleep 0.5
xdotool type --delay 80 "Ambisonic recording"
# The search's entry closes itself after five seconds; the row stays chosen.
sleep 6
"$snapshot" --window "$dialog" "$work/add-track-dialog.png" >/dev/null || fail "no snapshot of the dialog"
echo "snapshot: $work/add-track-dialog.png"
# Return on the chosen row adds the track and closes the dialog.
xdotool key Return
wait_map_state "$dialog" IsUnMapped 30 || fail "the dialog stayed open"
ardour_gui_wait_window "*ambisonic - Ardour" 30 >/dev/null || fail "the session did not change"
echo "ok: the dialog added something and closed"

# The mixer (Alt+M), tall enough for the strips' output buttons.
xdotool windowsize --sync "$editor" 1280 1000
xdotool mousemove 700 990 && xdotool windowfocus --sync "$editor" && xdotool key alt+m
sleep 3
"$snapshot" --window "$editor" "$work/mixer.png" >/dev/null || fail "no snapshot of the mixer"
echo "snapshot: $work/mixer.png"

xdotool windowfocus --sync "$editor" && xdotool key ctrl+s
ardour_gui_wait_window "ambisonic - Ardour" 30 >/dev/null || fail "the session was not saved"
echo "ok: saved"
ardour_gui_stop

"$here/run-luasession.sh" "$work" "$here/route-template.lua" LV2_PATH="$lv2" VST3_PATH="$work/none" \
  LXVST_PATH="$work/none" WORK="$work" PLUGIN_TYPE=LV2 CONVENTION=ambix GUI_SESSION="$session"
