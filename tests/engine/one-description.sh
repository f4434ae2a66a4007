#!/usr/bin/env bash
# Every mapping from a normalised value to a decoder setting, and every
# display format of a setting, is written once: in Source/Parameters.cpp.
# Searches the code that ships (everything but tests/) for the mappings'
# arithmetic and the display formats and words, and names any other place.
set -uo pipefail
root=${1:?usage: one-description.sh <source root>}
cd "$root" || exit 2

patterns=(
  '-360\.0 \*|/ 360\.0'                     # the rotations' mapping and its inverse
  '\b90\.0 \* '                             # Width
  '\b24\.0 \* '                             # the two feeds
  '\b200\.0 \* '                            # Zoom
  '%\.1f(\\xC2\\xB0|°)'                     # degrees shown
  '%\.2f dB"'                               # decibels shown
  '"(Fig-of-8|Hyper-Card\.|Sub-Card\.|Omni\.|Cardioid)"'   # pattern words
  '"(Dominance|Press|Push|Focus)"'          # zoom methods
  '<= 0\.[28]f'                            # the zoom-method thresholds
)
folders=()
for d in Source host bench console plain platform resources formats; do [ -d "$d" ] && folders+=("$d"); done

status=0
for p in "${patterns[@]}"; do
  hits=$(grep -rnE --include='*.cpp' --include='*.h' --include='*.c' --include='*.in' --include='*.ttl' -e "$p" "${folders[@]}" |
         grep -v '^Source/Parameters\.cpp:' || true)
  if [ -n "$hits" ]; then
    echo "written again outside Source/Parameters.cpp ($p):"
    echo "$hits" | sed 's/^/  /'
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "each mapping and display format is written once, in Source/Parameters.cpp"
exit "$status"
