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
  XDG_CACHE_HOME="$scratch/cache" LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "/usr/lib/ardour7/$1" -f -v "$2" |
    tee /dev/stderr | grep -q "$3"
}
check "Ardour's VST 2.4 scanner reads /usr/lib/lxvst/Brisomel.vst" \
  ardour_scan ardour-vst-scanner /usr/lib/lxvst/Brisomel.vst/Contents/x86_64-linux/Brisomel.so "Found Plugin: .*Brisomel Decoder"
if [ -d /usr/lib/vst3/Brisomel.vst3 ]; then
  check "Ardour's VST 3 scanner reads /usr/lib/vst3/Brisomel.vst3" \
    ardour_scan ardour-vst3-scanner /usr/lib/vst3/Brisomel.vst3 "Brisomel Decoder"
fi
if [ -d /usr/lib/lv2/Brisomel.lv2 ]; then
  check "lv2info finds the LV2 build on the default path" sh -c \
    'lv2info 2>&1 >/dev/null | grep . && exit 1; lv2ls | grep -q brisomel && lv2info "$(lv2ls | grep brisomel | head -n 1)" | grep -q "Brisomel Decoder"'
fi
if [ -e /usr/lib/clap/Brisomel.clap ]; then
  check "brisomel-host reads /usr/lib/clap/Brisomel.clap" sh -c '/usr/bin/brisomel-host inspect /usr/lib/clap/Brisomel.clap | grep -q "Brisomel Decoder"'
fi
check "brisomel-host runs from /usr/bin and loads the installed plug-in" sh -c \
  '/usr/bin/brisomel-host inspect /usr/lib/lxvst/Brisomel.vst | grep -q "Brisomel Decoder"'

echo "== dpkg -r brisomel"
dpkg -r brisomel >/dev/null
left=""
while IFS= read -r f; do
  [ -f "$f" ] || [ -L "$f" ] && left="$left $f"
  case "$f" in */Brisomel.vst|*/Brisomel.vst3|*/Brisomel.lv2|*/Brisomel.clap|/usr/share/doc/brisomel)
    [ -e "$f" ] && left="$left $f";;
  esac
done <<<"$files"
[ -z "$left" ] || fail "left after removal:$left"
echo "   ok: nothing of the package is left"
