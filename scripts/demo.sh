#!/usr/bin/env bash
# Builds Brisomel and shows it at work: a spoken B-format scene (front, left,
# right, back) decoded to stereo through the built plug-in, once with the
# default settings and once turned and zoomed, a picture of the editor, a
# polar plot of the virtual microphones, and the measured level of each
# direction in the left and right channels.  Everything lands in out/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out="$root/out/demo"
build="$root/build"

fail() { echo "demo: $*" >&2; exit 1; }
step() { echo; echo "== $*"; }

step "installing what is missing"
scripts/setup.sh

step "configuring and building (build/)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

# The pieces the demo drives; each is named if it is missing.
host="$build/host/brisomel-host"
bundle="$build/bundles/Brisomel.vst"
[ -x "$host" ] || fail "the host program is missing ($host was not built)"
[ -d "$bundle" ] || fail "the plug-in bundle is missing ($bundle was not built)"
[ -f "$bundle/Contents/x86_64-linux/Brisomel.so" ] || fail "the bundle has no Contents/x86_64-linux/Brisomel.so"
commands=$("$host" help 2>&1 || true)
for command in scene polar render editor inspect; do
  grep -qE "^  $command " <<<"$commands" || fail "brisomel-host has no '$command' command yet"
done

rm -rf "$out"
mkdir -p "$out/words"

step "speaking the four words"
words=(front left right back)
for w in "${words[@]}"; do
  espeak-ng -s 150 -w "$out/words/$w.wav" "$w." || fail "espeak-ng could not speak '$w'"
done

step "encoding the scene (out/demo/scene.wav)"
"$host" scene "$out/scene.wav" --rate 48000 \
  --source "$out/words/front.wav" --source "$out/words/left.wav" \
  --source "$out/words/right.wav" --source "$out/words/back.wav" | tee "$out/scene.txt"
grep -q '^segment left ' "$out/scene.txt" || fail "the scene command did not report its segments"

step "what the plug-in reports (out/demo/inspect.txt)"
"$host" inspect "$bundle" > "$out/inspect.txt" || fail "brisomel-host inspect could not load $bundle"
for name in Rotate Zoom "Zoom Method"; do
  grep -q "$name" "$out/inspect.txt" || fail "the plug-in reports no parameter '$name' (see $out/inspect.txt)"
done
grep -iE 'name|param' "$out/inspect.txt" | head -n 20

step "decoding through the plug-in"
"$host" render "$bundle" "$out/scene.wav" "$out/decoded-default.wav" --bits 24
# Rotate 0.375 turns the field by 45 degrees to the left; Zoom 0.75 with
# Zoom Method 0.9 (Focus) zooms half-way towards the new front.
"$host" render "$bundle" "$out/scene.wav" "$out/decoded-rotated-zoomed.wav" --bits 24 \
  --set Rotate=0.375 --set Zoom=0.75 --set "Zoom Method=0.9"
for f in decoded-default decoded-rotated-zoomed; do
  [ -s "$out/$f.wav" ] || fail "render wrote no $f.wav"
done

step "a picture of the editor (out/demo/editor.png)"
xvfb_pid=""
cleanup() { if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 140 180); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
      xvfb_pid=$!
      for _ in $(seq 1 50); do
        if xdpyinfo -display ":$n" >/dev/null 2>&1; then export DISPLAY=":$n"; break 2; fi
        sleep 0.1
      done
      kill "$xvfb_pid" 2>/dev/null || true; xvfb_pid=""
    fi
  done
  [ -n "${DISPLAY:-}" ] || fail "no DISPLAY and no private Xvfb could be started"
fi
"$host" editor "$bundle" --snapshot "$out/editor.png" --seconds 1
[ -s "$out/editor.png" ] || fail "the editor snapshot was not written"
cleanup; xvfb_pid=""

step "the virtual microphones (out/demo/polar.png)"
# The plug-in's defaults: XY pair, Width 45 degrees, cardioid.
"$host" polar "$out/polar.png" --width 45 --pattern 0.5 --mode xy

step "levels of the default decode, per direction"
# RMS level of one channel of a stretch of a file, in dBFS.
rms_db() { # rms_db <file> <first frame> <end frame> <channel>
  sox -V1 "$1" -n trim "$2s" "=$3s" remix "$4" stats 2>&1 | awk '/^RMS lev dB/ {print $4}'
}
peak_db() { # peak_db <file>
  sox -V1 "$1" -n stats 2>&1 | awk '/^Pk lev dB/ {print $4}'
}
# The decoder's own expectation for a plane wave from azimuth a through the
# default XY pair (Width 45, Pattern 0.5): L = (cos45 cos a + sin45 sin a)/2 + 1/2.
expected_db() {
  awk -v a="$1" 'BEGIN { pi = 3.141592653589793; r = a / 180 * pi; w = pi / 4;
    l = (cos(w) * cos(r) + sin(w) * sin(r)) * 0.5 + 0.5;
    rr = (cos(w) * cos(r) - sin(w) * sin(r)) * 0.5 + 0.5;
    printf "%+.1f", 20 * log(l / rr) / log(10) }'
}
level_table() { # level_table <decoded file> <with expectation: yes|no>
  if [ "$2" = yes ]; then
    printf "%-7s %9s %9s %9s %10s\n" "source" "L dBFS" "R dBFS" "L-R dB" "formula"
  else
    printf "%-7s %9s %9s %9s\n" "source" "L dBFS" "R dBFS" "L-R dB"
  fi
  while read -r _ name _ azimuth _ first end _; do
    l=$(rms_db "$1" "$first" "$end" 1)
    r=$(rms_db "$1" "$first" "$end" 2)
    [ -n "$l" ] && [ -n "$r" ] || fail "could not measure the $name segment of $1"
    d=$(awk -v l="$l" -v r="$r" 'BEGIN { printf "%+.1f", l - r }')
    if [ "$2" = yes ]; then
      printf "%-7s %9s %9s %9s %10s\n" "$name" "$l" "$r" "$d" "$(expected_db "$azimuth")"
    else
      printf "%-7s %9s %9s %9s\n" "$name" "$l" "$r" "$d"
    fi
  done < <(grep '^segment ' "$out/scene.txt")
}
level_table "$out/decoded-default.wav" yes | tee "$out/levels.txt"
echo "(formula: the decoder's L/R ratio for a dry plane wave; the ambience fills the quieter channel a little)"
# The point of the demo: a source on the left is clearly louder on the left.
left_lead=$(awk '$1 == "left" {print $4}' "$out/levels.txt")
right_lead=$(awk '$1 == "right" {print $4}' "$out/levels.txt")
awk -v l="$left_lead" -v r="$right_lead" 'BEGIN { exit !(l > 6 && r < -6) }' \
  || fail "the side sources do not lead on their own side (left $left_lead dB, right $right_lead dB)"
echo
echo "turned 45 degrees to the left and zoomed (decoded-rotated-zoomed.wav):"
level_table "$out/decoded-rotated-zoomed.wav" no | tee "$out/levels-rotated-zoomed.txt"
for f in decoded-default decoded-rotated-zoomed; do
  p=$(peak_db "$out/$f.wav")
  echo "peak of $f.wav: $p dBFS"
  awk -v p="$p" 'BEGIN { exit !(p < 0) }' || fail "$f.wav reaches full scale"
done

step "done: everything is in $out"
cat <<EOF
  words/*.wav                   the four spoken words (espeak-ng)
  scene.wav                     the B-format scene: ambiX (ACN W Y Z X, SN3D), 32-bit float, 48 kHz
  scene.txt                     where each word sits in the scene
  inspect.txt                   what the plug-in reports to a host
  decoded-default.wav           the scene decoded by the plug-in with its default settings
  decoded-rotated-zoomed.wav    the same turned 45 degrees to the left and zoomed towards the front
  editor.png                    the plug-in's editor
  polar.png                     the default XY pair's pickup
  levels.txt                    the level table of the default decode
  levels-rotated-zoomed.txt     the same for the turned and zoomed decode
EOF
