#!/usr/bin/env bash
# Helpers for running Ardour's GUI under Xvfb in tests (source this file).
# $DISPLAY must name a running X server; a private home is made in WORKDIR
# (the same layout run-luasession.sh uses, so a session made there opens here).
#
#   ardour_gui_show_plugin SESSION.ardour ROUTE PLUGIN   mark the plug-in's window open in the session
#   ardour_gui_start WORKDIR SESSION.ardour             starts Ardour; its pid in ARDOUR_GUI_PID
#   ardour_gui_wait_window NAME SECONDS                 id of the top-level window named NAME
#   ardour_gui_has_child_of_size WINDOW W H             a window of W x H inside WINDOW
#   ardour_gui_stop                                     ends the Ardour that ardour_gui_start began
# x11-snapshot (built from X11Snapshot.cpp) writes a window as PNG.

ardour_gui_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# Ardour opens at load the plug-in windows its session lists as visible
# ("P-<route id>-<processor id>" in the session's Extra/UI state).
ardour_gui_show_plugin() {
  local session="$1" route="$2" plugin="$3" rid pid
  rid=$(grep -o "<Route [^>]* name=\"$route\"" "$session" | grep -o ' id="[0-9]*"' | head -1 | grep -o '[0-9][0-9]*')
  pid=$(grep -o "<Processor id=\"[0-9]*\" name=\"$plugin\"" "$session" | head -1 | grep -o '[0-9][0-9]*')
  if [ -z "$rid" ] || [ -z "$pid" ]; then echo "ardour-gui: no $plugin on $route in $session" >&2; return 1; fi
  if grep -q "<Extra>" "$session"; then echo "ardour-gui: $session already has GUI state" >&2; return 1; fi
  sed -i "s|</Session>|  <Extra>\n    <UI>\n      <Window name=\"P-$rid-$pid\" visible=\"1\" x-off=\"0\" y-off=\"0\" x-size=\"-1\" y-size=\"-1\" custom-ui=\"1\"/>\n    </UI>\n  </Extra>\n</Session>|" "$session"
}

ardour_gui_start() {
  local work="$1" session="$2"
  mkdir -p "$work/cache" "$work/config/ardour7" "$work/home"
  cp "$ardour_gui_here/ardour-gui-config.xml" "$work/config/ardour7/config"
  : > "$work/config/ardour7/.a7"   # been here before: no first-run wizard
  XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" HOME="$work/home" \
    /usr/bin/ardour -n "$session" >"$work/ardour-gui.log" 2>&1 &
  ARDOUR_GUI_PID=$!
}

ardour_gui_wait_window() {
  local name="$1" seconds="$2" id
  for ((i = 0; i < seconds * 4; i++)); do
    id=$(xwininfo -root -children 2>/dev/null | grep -F "\"$name\"" | awk '{print $1}' | head -1)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    if [ -n "${ARDOUR_GUI_PID:-}" ] && ! kill -0 "$ARDOUR_GUI_PID" 2>/dev/null; then return 1; fi
    sleep 0.25
  done
  return 1
}

ardour_gui_has_child_of_size() {
  xwininfo -tree -id "$1" 2>/dev/null | grep -E "^\s+0x" | grep -q -E " ${2}x${3}\+"
}

# ardour_gui_check_editor TITLE WORKDIR SNAPSHOT-TOOL: waits for Ardour's
# plug-in window TITLE, checks that it holds the editor at its 600 x 600 size,
# and saves it as WORKDIR/ardour-editor.png.  Sets `window` to its id.
# Returns 1 when the editor's size is wrong, 2 when the window never comes
# or no snapshot could be taken.
ardour_gui_check_editor() {
  local title="$1" work="$2" snapshot="$3" failed=0
  window=$(ardour_gui_wait_window "$title" 90) || { echo "FAIL: no window '$title'"; tail -20 "$work/ardour-gui.log"; return 2; }
  echo "ok: Ardour opened '$title' ($window)"
  sleep 2   # drawn
  xwininfo -tree -id "$window" | grep -E "^\s+0x|Width|Height"
  if ardour_gui_has_child_of_size "$window" 600 600; then
    echo "ok: the editor's window inside is 600 x 600, the editor's size"
  else
    echo "FAIL: no 600 x 600 window inside Ardour's plug-in window"; failed=1
  fi
  "$snapshot" --window "$window" "$work/ardour-editor.png" >/dev/null || { echo "FAIL: no snapshot"; return 2; }
  echo "snapshot: $work/ardour-editor.png"
  return $failed
}

ardour_gui_stop() {
  if [ -n "${ARDOUR_GUI_PID:-}" ]; then
    kill "$ARDOUR_GUI_PID" 2>/dev/null
    for ((i = 0; i < 40; i++)); do kill -0 "$ARDOUR_GUI_PID" 2>/dev/null || break; sleep 0.25; done
    kill -9 "$ARDOUR_GUI_PID" 2>/dev/null
    wait "$ARDOUR_GUI_PID" 2>/dev/null
    ARDOUR_GUI_PID=""
  fi
}
