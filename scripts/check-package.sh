#!/usr/bin/env bash
# Installs the brisomel package built by scripts/package.sh (as root, with
# dpkg -i), checks that every file lands where hosts look and that the hosts'
# own tools find the plug-ins without any path set, runs brisomel-host from
# /usr/bin, then removes the package and checks that nothing is left.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out="$root/out/packages"

fail() { echo "check-package: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root (dpkg -i into /usr)"
deb=$(ls "$out"/brisomel_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no brisomel_*.deb in $out (run scripts/package.sh first)"

# A package left from an earlier run would hide a file this one misses.
if dpkg-query -W -f='${Status}' brisomel 2>/dev/null | grep -q "install ok installed"; then dpkg -r brisomel >/dev/null; fi

echo "== dpkg -i $(basename "$deb")"
dpkg -i "$deb" >/dev/null
files=$(dpkg -L brisomel)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Hosts read their plug-in paths from the environment; none may help here.
unset LXVST_PATH VST_PATH VST3_PATH LV2_PATH CLAP_PATH

check() { # check <what> <command...>
  local what=$1; shift
  if "$@" >"$scratch/out" 2>&1; then
    echo "   ok: $what"
  else
    sed 's/^/     | /' "$scratch/out"
    fail "$what"
  fi
}

expect_file() { [ -f "$1" ] || { echo "missing: $1"; return 1; }; }

check "VST 2.4 bundle in /usr/lib/lxvst" expect_file /usr/lib/lxvst/Brisomel.vst/Contents/x86_64-linux/Brisomel.so
check "brisomel-host and BrisomelProbe in /usr/bin" sh -c 'test -x /usr/bin/brisomel-host && test -x /usr/bin/BrisomelProbe'
check "manual pages" sh -c 'test -f /usr/share/man/man1/brisomel-host.1.gz && test -f /usr/share/man/man1/BrisomelProbe.1.gz'
check "README and licence in /usr/share/doc/brisomel" sh -c \
  'test -f /usr/share/doc/brisomel/README.md && grep -q "Permission is hereby granted" /usr/share/doc/brisomel/copyright'
check "BrisomelPlain is not in the package" sh -c '! dpkg -L brisomel | grep -q BrisomelPlain'

# Ardour's VST 2.4 scanner on the installed module, with a cache of its own.
ardour_scan() { # ardour_scan <scanner> <file> <text it must print>
  XDG_CACHE_HOME="$scratch/cache" LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "/usr/lib/ardour7/$1" -f -v "$2" \
    >"$scratch/scan" 2>&1
  cat "$scratch/scan"
  grep -q "$3" "$scratch/scan"
}
check "Ardour's VST 2.4 scanner reads /usr/lib/lxvst/Brisomel.vst" \
  ardour_scan ardour-vst-scanner /usr/lib/lxvst/Brisomel.vst/Contents/x86_64-linux/Brisomel.so "Found Plugin: .*Brisomel Decoder"
if [ -d /usr/lib/vst3/Brisomel.vst3 ]; then
  check "Ardour's VST 3 scanner reads /usr/lib/vst3/Brisomel.vst3" \
    ardour_scan ardour-vst3-scanner /usr/lib/vst3/Brisomel.vst3 "Brisomel Decoder"
fi
lv2_check() {
  local uri
  uri=$(lv2ls | grep -i brisomel | head -n 1)
  [ -n "$uri" ] || { echo "lv2ls lists no Brisomel plug-in"; lv2ls; return 1; }
  lv2info "$uri" >"$scratch/lv2info" 2>&1
  cat "$scratch/lv2info"
  grep -q "Brisomel Decoder" "$scratch/lv2info" && ! grep -qiE "warning|error" "$scratch/lv2info"
}
if [ -d /usr/lib/lv2/Brisomel.lv2 ]; then
  check "lv2info finds the LV2 build on the default path, without a warning" lv2_check
fi
clap=$(find /usr/lib/clap -name Brisomel.clap 2>/dev/null | head -n 1)
if [ -n "$clap" ]; then
  check "Qtractor's CLAP scanner reads $clap" sh -c \
    "/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan <<EOF | grep -q 'Brisomel Decoder'
CLAP:$clap
EOF"
  check "brisomel-host reads $clap" sh -c "/usr/bin/brisomel-host inspect '$clap' | grep -q 'Brisomel Decoder'"
fi
# Ardour itself, headless, with the scanners' cache and no plug-in path set:
# its list must hold the installed builds, from its default folders.
ardour_lists() {
  WORK="$scratch" tests/ardour/run-luasession.sh "$scratch" tests/ardour/list-plugins.lua WORK="$scratch" \
    >"$scratch/list" 2>&1 || { cat "$scratch/list"; return 1; }
  grep '^found: ' "$scratch/list"
  for kind in LXVST VST3 LV2; do
    grep -q "^found: $kind Brisomel Decoder$" "$scratch/list" || { echo "Ardour does not list the $kind build"; return 1; }
  done
}
check "Ardour lists the VST 2.4, VST 3 and LV2 builds with no plug-in path set" ardour_lists
# The route template, from Ardour's own script folder, used headless as its
# Add Track dialog uses it: it takes the installed LV2 build, and the master
# carries the decoder's left and right (tests/ardour/route-template.lua).
check "Ardour's route template in /usr/share/ardour7/scripts" \
  expect_file /usr/share/ardour7/scripts/brisomel_ambisonic_to_stereo.lua
ardour_template() {
  mkdir -p "$scratch/template"
  tests/ardour/run-luasession.sh "$scratch/template" tests/ardour/route-template.lua WORK="$scratch/template" \
    PLUGIN_TYPE=LV2 CONVENTION=ambix TEMPLATE_DIR=/usr/share/ardour7/scripts >"$scratch/template.log" 2>&1 ||
    { cat "$scratch/template.log"; return 1; }
}
if [ -d /usr/lib/lv2/Brisomel.lv2 ]; then
  check "Ardour finds the route template and the track it makes decodes into the master" ardour_template
  grep -E '^master ' "$scratch/template.log" | sed 's/^/     /'
fi
check "brisomel-host runs from /usr/bin and loads the installed plug-in" sh -c \
  '/usr/bin/brisomel-host inspect /usr/lib/lxvst/Brisomel.vst | grep -q "Brisomel Decoder"'

echo "== dpkg -r brisomel"
dpkg -r brisomel >/dev/null
left=""
while IFS= read -r f; do
  [ -f "$f" ] || [ -L "$f" ] && left="$left $f"
  case "$f" in */Brisomel.vst|*/Brisomel.vst3|*/Brisomel.lv2|*/Brisomel-clap|/usr/share/doc/brisomel)
    [ -e "$f" ] && left="$left $f";;
  esac
done <<<"$files"
[ -z "$left" ] || fail "left after removal:$left"
echo "   ok: nothing of the package is left"
