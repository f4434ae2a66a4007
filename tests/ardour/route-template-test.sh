#!/usr/bin/env bash
# The route template "Ambisonic recording to stereo" in headless Ardour
# (route-template.lua), installed as a per-user install puts it
# (install-route-template.sh) into the private Ardour's config folder, where
# Ardour reads scripts.  FORMAT names the build the template must take (LV2,
# VST3 or LXVST); that build and the ones it is preferred to are visible to
# Ardour, the others not.  FORMAT "none": no build is.
#
#   route-template-test.sh WORKDIR CMAKE SOURCE-DIR FORMAT LV2-FOLDER VST3-BUNDLE VST-BUNDLE
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$1"; cmake="$2"; source="$3"; format="$4"; lv2="$5"; vst3="$6"; vst="$7"
rm -rf "$work"
mkdir -p "$work/none"

echo "== per-user install of the template"
"$here/install-route-template.sh" "$work" "$cmake" "$source" || exit 1

# Visible: the format asked for and those after it in the template's order
# (LV2, VST 3, VST 2.4).
paths=(LV2_PATH="$work/none" VST3_PATH="$work/none" LXVST_PATH="$work/none")
case "$format" in
  LV2) paths[0]="LV2_PATH=$lv2" ;&
  VST3) "$here/scan-vst.sh" "$work" "$vst3" >"$work/scan-vst3.log" || { cat "$work/scan-vst3.log"; exit 1; }
        paths[1]="VST3_PATH=$work/vst3" ;&
  LXVST) "$here/scan-vst.sh" "$work" "$vst" >"$work/scan-vst.log" || { cat "$work/scan-vst.log"; exit 1; }
         paths[2]="LXVST_PATH=$work/lxvst" ;;
  none) ;;
  *) echo "route-template-test: no format '$format'"; exit 1 ;;
esac
# The VST 2.4 build takes W X Y Z with W at 1/sqrt(2); the others ambiX.
convention=ambix
if [ "$format" = LXVST ]; then convention=wxyz; fi

echo "== the template in Ardour (${paths[*]})"
"$here/run-luasession.sh" "$work" "$here/route-template.lua" "${paths[@]}" WORK="$work" PLUGIN_TYPE="$format" \
  CONVENTION="$convention" TEMPLATE_DIR="$work/config/ardour7/scripts"
