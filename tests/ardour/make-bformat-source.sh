#!/usr/bin/env bash
# Writes a first-order B-format file of a 1 kHz sine from one horizontal
# direction, 32-bit float.
#
#   make-bformat-source.sh OUT.wav AZIMUTH [ambix|wxyz] [RATE] [SECONDS]
#
# AZIMUTH in degrees, counted from the front towards the left.  ambix (the
# default): ACN order W Y Z X, SN3D, so W = s, Y = sin(a) s, X = cos(a) s.
# wxyz: W X Y Z with W = s / sqrt(2), the VST 2.4 build's input.  One second
# at 48 kHz holds a whole number of cycles, so it loops cleanly.
set -euo pipefail
out="$1"; azimuth="$2"; convention="${3:-ambix}"; rate="${4:-48000}"; seconds="${5:-1}"
# sox's remix takes each output channel as "1v<gain>" of the one input
# channel, or "0" for silence.
spec=$(awk -v a="$azimuth" -v c="$convention" 'function g(x) { return (x < 1e-9 && x > -1e-9) ? "0" : sprintf("1v%.9f", x) }
  BEGIN { r = a * atan2(0, -1) / 180; y = sin(r); x = cos(r)
          if (c == "ambix") print g(1), g(y), "0", g(x)
          else if (c == "wxyz") print g(sqrt(0.5)), g(x), g(y), "0"
          else exit 1 }') || { echo "make-bformat-source: no convention '$convention'" >&2; exit 1; }
sox -q -n -r "$rate" -b 32 -e floating-point "$out" synth "$seconds" sine 1000 vol 0.25 remix $spec
