#!/usr/bin/env bash
# Writes a first-order ambiX file (ACN W Y Z X, SN3D) of a 1 kHz sine at the
# left (azimuth 90°, elevation 0: W = Y = s, Z = X = 0), 32-bit float.
#
#   make-ambix-left.sh OUT.wav [RATE] [SECONDS]
#
# One second at 48 kHz holds a whole number of cycles, so it loops cleanly.
set -euo pipefail
exec "$(dirname "${BASH_SOURCE[0]}")/make-bformat-source.sh" "$1" 90 ambix "${2:-48000}" "${3:-1}"
