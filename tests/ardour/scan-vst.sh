#!/usr/bin/env bash
# Scans a VST 3 or VST 2.4 bundle with Ardour's own scanner into
# WORKDIR/cache, as Ardour does before it lists a plug-in, and prints what
# the scanner said and the cache entry it wrote.
#
#   scan-vst.sh WORKDIR BUNDLE.vst3|BUNDLE.vst
#
# The bundle is copied to WORKDIR/vst3/ or WORKDIR/lxvst/ first (point
# VST3_PATH or LXVST_PATH there): Ardour takes a cache entry only when it is
# newer, in whole seconds, than the binary, so the copy is dated into the
# past, and the build tree's own files keep their times.
set -euo pipefail
work="$1"; bundle="$(cd "$2" && pwd)"
case "$bundle" in
  *.vst3) folder=vst3 scanner=ardour-vst3-scanner cache='*.v3i' ;;
  *.vst) folder=lxvst scanner=ardour-vst-scanner cache='*.v2i' ;;
  *) echo "scan-vst: not a .vst3 or .vst bundle: $bundle" >&2; exit 1 ;;
esac
mkdir -p "$work/cache" "$work/$folder"
copy="$work/$folder/$(basename "$bundle")"
rm -rf "$copy"
cp -a "$bundle" "$copy"
find "$copy" -exec touch -h -d '-10 seconds' {} +
# The VST 2.4 scanner takes the module inside the bundle.
target="$copy"
if [ "$folder" = lxvst ]; then target=$(find "$copy/Contents" -name '*.so' | head -n 1); fi
XDG_CACHE_HOME="$work/cache" LD_LIBRARY_PATH=/usr/lib/ardour7 \
  "/usr/lib/ardour7/$scanner" -f -v "$target" 2>&1
cat "$work"/cache/ardour7/vst/$cache
