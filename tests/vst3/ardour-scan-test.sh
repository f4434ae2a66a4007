#!/usr/bin/env bash
# Ardour's VST 3 scanner reads the bundle: the class, its category and
# subcategory, and its buses.
#   ardour-scan-test.sh WORKDIR BUNDLE.vst3
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$1"; bundle="$2"
rm -rf "$work"
out="$("$here/../ardour/scan-vst3.sh" "$work" "$bundle")" || { echo "$out"; echo "the scanner failed"; exit 1; }
echo "$out"
failed=0
expect() {
  if grep -qF -- "$1" <<<"$out"; then echo "ok: $2"; else echo "FAIL: $2 (no '$1')"; failed=1; fi
}
expect "Class: 0 'Brisomel Decoder' 'Audio Module Class'" "the processor class and its category"
expect "Skipping non-effect class: Component Controller Class" "the separate controller class"
expect "media: kAudio dir: kInput type: kMain n_busses: 1" "one main input bus"
expect "- bus: 0 count: 4" "four input channels"
expect "media: kAudio dir: kOutput type: kMain n_busses: 1" "one main output bus"
expect "- bus: 0 count: 2" "two output channels"
expect 'uid="C9A5FE3EB9FC16904CA0550FCA0F1CBF"' "the fixed class id"
expect 'name="Brisomel Decoder" vendor="Tessaly"' "name and vendor"
expect 'category="Fx|Spatial|Ambisonics"' "the subcategory of a spatial effect"
expect 'n_inputs="4" n_outputs="2" n_aux_inputs="0" n_aux_outputs="0"' "the bus channel counts Ardour keeps"
exit $failed
