#!/usr/bin/env bash
# Ardour's GUI (under the X server in $DISPLAY) opens the VST 3 editor in a
# window at the editor's size: a session made headless with the plug-in on a
# track (Width saved at 30°) is opened with the plug-in's window marked open,
# and the window is saved as WORKDIR/ardour-editor.png.
#   ardour-gui-test.sh WORKDIR BUNDLE.vst3 X11-SNAPSHOT
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ardour="$here/../ardour"
work="$1"; bundle="$2"; snapshot="$3"
source "$ardour/ardour-gui.sh"
if [ -z "${DISPLAY:-}" ]; then echo "no X display: skipped"; exit 77; fi
rm -rf "$work"
mkdir -p "$work"
"$ardour/scan-vst3.sh" "$work" "$bundle" >"$work/scan.log" || { cat "$work/scan.log"; exit 1; }
"$ardour/make-ambix-left.sh" "$work/left-ambix.wav" || exit 1
VST3_PATH="$work/vst3" "$ardour/run-luasession.sh" "$work" "$here/ardour_session.lua" \
  SESSION_DIR="$work/session" AMBIX_FILE="$work/left-ambix.wav" PHASE=create >"$work/create.log" ||
  { cat "$work/create.log"; exit 1; }
ardour_gui_show_plugin "$work/session/brisomel.ardour" Ambi "Brisomel Decoder" || exit 1

export VST3_PATH="$work/vst3"
ardour_gui_start "$work" "$work/session/brisomel.ardour"
trap ardour_gui_stop EXIT
title="Ambi: Brisomel Decoder (by Tessaly) [VST3]"
failed=0
ardour_gui_check_editor "$title" "$work" "$snapshot" || { [ $? -eq 1 ] || exit 1; failed=1; }

# A click on the MS column (below Ardour's 34-pixel toolbar) reaches the
# editor through the X events Ardour's run loop hands it: the picture changes.
sleep 1
"$snapshot" --window "$window" "$work/before-click.png" >/dev/null || exit 1
if ! cmp -s "$work/ardour-editor.png" "$work/before-click.png"; then
  echo "FAIL: the window changes with nothing done"; failed=1
fi
origin=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')
read -r ox oy <<<"$origin"
xdotool mousemove $((ox + 95)) $((oy + 34 + 540)) click 1
sleep 1
"$snapshot" --window "$window" "$work/after-click.png" >/dev/null || exit 1
if cmp -s "$work/before-click.png" "$work/after-click.png"; then
  echo "FAIL: the click on MS changed nothing"; failed=1
else
  echo "ok: the click on MS redrew the editor ($work/after-click.png)"
fi
exit $failed
