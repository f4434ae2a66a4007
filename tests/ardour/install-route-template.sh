#!/usr/bin/env bash
# Installs Ardour's route template as a per-user install does, into the
# private Ardour config folder that run-luasession.sh and ardour-gui.sh use
# (WORKDIR/config/ardour7/scripts): a scratch configuration of the project
# with BRISOMEL_USER_INSTALL=ON (and XDG_CONFIG_HOME there) installs the
# component "ardour".  Fails unless the installed file is the source file.
#
#   install-route-template.sh WORKDIR CMAKE SOURCE-DIR
set -uo pipefail
work="$1"; cmake="$2"; source="$3"
XDG_CONFIG_HOME="$work/config" HOME="$work/home" "$cmake" -S "$source" -B "$work/user-build" \
  -DBRISOMEL_USER_INSTALL=ON -DBRISOMEL_TESTS=OFF >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
"$cmake" --install "$work/user-build" --component ardour || exit 1
cmp "$source/packaging/ardour/brisomel_ambisonic_to_stereo.lua" "$work/config/ardour7/scripts/brisomel_ambisonic_to_stereo.lua"
