#!/usr/bin/env bash
# Scans a VST 3 bundle with Ardour's own scanner into WORKDIR/cache, as
# Ardour does before it lists a plug-in, and prints what the scanner said
# and the cache entry it wrote.
#
#   scan-vst3.sh WORKDIR BUNDLE.vst3
#
# The bundle is copied to WORKDIR/vst3/ first (point VST3_PATH there):
# Ardour takes a cache entry only when it is newer, in whole seconds, than
# the binary, so the copy is dated into the past, and the build tree's own
# files keep their times.
set -euo pipefail
work="$1"; bundle="$(cd "$2" && pwd)"
mkdir -p "$work/cache" "$work/vst3"
copy="$work/vst3/$(basename "$bundle")"
rm -rf "$copy"
cp -a "$bundle" "$copy"
find "$copy" -exec touch -h -d '-10 seconds' {} +
XDG_CACHE_HOME="$work/cache" LD_LIBRARY_PATH=/usr/lib/ardour7 \
  /usr/lib/ardour7/ardour-vst3-scanner -f -v "$copy" 2>&1
cat "$work"/cache/ardour7/vst/*.v3i
