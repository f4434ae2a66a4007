#!/usr/bin/env bash
# Scans a VST 3 bundle with Ardour's own scanner into WORKDIR/cache (see
# scan-vst.sh, which scans VST 2.4 bundles as well).
#
#   scan-vst3.sh WORKDIR BUNDLE.vst3
exec "$(dirname "${BASH_SOURCE[0]}")/scan-vst.sh" "$@"
