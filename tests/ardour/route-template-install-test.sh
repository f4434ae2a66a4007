#!/usr/bin/env bash
# Where `cmake --install` puts Ardour's route template (the component
# "ardour"): a system install in <prefix>/share/ardour7/scripts, which for
# the prefix /usr is Ardour's own script folder, and for any other prefix
# says how to put it there (through DESTDIR here); a per-user one in
# ~/.config/ardour7/scripts, or under $XDG_CONFIG_HOME when it is set.  Each
# copy must be the source file.
#
#   route-template-install-test.sh WORKDIR CMAKE SOURCE-DIR BUILD-DIR
set -uo pipefail
work="$1"; cmake="$2"; source="$3"; build="$4"
template="$source/packaging/ardour/brisomel_ambisonic_to_stereo.lua"
rm -rf "$work"
mkdir -p "$work"
failed=0
expect() { # expect <what> <file>
  if cmp -s "$template" "$2"; then echo "ok: $1: $2"; else echo "FAIL: $1: no $2"; find "$work" -name '*.lua'; failed=1; fi
}

# system <prefix>: installs with that prefix through DESTDIR; the output in
# WORKDIR/system.log.
system() {
  rm -rf "$work/stage"
  DESTDIR="$work/stage" "$cmake" --install "$build" --prefix "$1" --component ardour >"$work/system.log" 2>&1 ||
    { cat "$work/system.log"; exit 1; }
  if [ -n "$(find "$work/stage" -name '*.lua' ! -path "$work/stage$1/share/ardour7/scripts/*")" ]; then
    echo "FAIL: the system install put a script outside $1/share/ardour7/scripts"; failed=1
  fi
}
hint="sudo cmake --install $build --component ardour --prefix /usr"
system /usr
expect "system install, prefix /usr" "$work/stage/usr/share/ardour7/scripts/brisomel_ambisonic_to_stereo.lua"
if grep -qF "$hint" "$work/system.log"; then echo "FAIL: the install into Ardour's folder says to install again"; failed=1; fi
system "$work/prefix"
expect "system install, prefix $work/prefix" "$work/stage$work/prefix/share/ardour7/scripts/brisomel_ambisonic_to_stereo.lua"
if grep -qF "$hint" "$work/system.log"; then
  echo "ok: and it says: $(grep -F "$hint" "$work/system.log")"
else
  echo "FAIL: the install outside Ardour's folder does not say how to put the template there"; cat "$work/system.log"; failed=1
fi

# per_user <name> [XDG_CONFIG_HOME]: configures and installs for one user.
per_user() {
  local name=$1 env=(-u XDG_CONFIG_HOME HOME="$work/$1/home")
  if [ $# -gt 1 ]; then env+=(XDG_CONFIG_HOME="$2"); fi
  env "${env[@]}" "$cmake" -S "$source" -B "$work/$name/build" -DBRISOMEL_USER_INSTALL=ON -DBRISOMEL_TESTS=OFF \
    >"$work/$name.log" 2>&1 && "$cmake" --install "$work/$name/build" --component ardour >>"$work/$name.log" 2>&1 ||
    { cat "$work/$name.log"; exit 1; }
}
per_user home
expect "per-user install" "$work/home/home/.config/ardour7/scripts/brisomel_ambisonic_to_stereo.lua"
per_user xdg "$work/xdg/config"
expect "per-user install with XDG_CONFIG_HOME set" "$work/xdg/config/ardour7/scripts/brisomel_ambisonic_to_stereo.lua"
exit $failed
