#!/usr/bin/env bash
# Writes a first-order ambiX file (ACN W Y Z X, SN3D) of a 1 kHz sine at the
# left (azimuth 90°, elevation 0: W = Y = s, Z = X = 0), 32-bit float.
#
#   make-ambix-left.sh OUT.wav [RATE] [SECONDS]
#
# One second at 48 kHz holds a whole number of cycles, so it loops cleanly.
set -euo pipefail
out="$1"; rate="${2:-48000}"; seconds="${3:-1}"
sox -q -n -r "$rate" -b 32 -e floating-point "$out" synth "$seconds" sine 1000 vol 0.25 remix 1 1 0 0
