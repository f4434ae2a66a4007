#!/usr/bin/env bash
# The Windows installer under Wine, in a prefix of its own: installed
# silently, the files found where hosts look (VST 3 and CLAP under
# %COMMONPROGRAMFILES%, the VST 2.4 effect in the default folder, no
# BrisomelPlain unless asked for), an uninstaller registered, every plug-in
# loaded from there by the installed brisomel-host, the installed VST 3
# bundle through Steinberg's validator (when given); then uninstalled, with
# the prefix's files and the registry as they were before.  Then the same
# for BrisomelPlain when asked for (/PLAIN), and the portable zip: unpacked
# anywhere, its plug-ins load.
#
# installer-test.sh <setup.exe> <zip> <wine64> [<vst3-validator.exe>]
set -euo pipefail
setup=$1 zip=$2 wine=$3 validator=${4:-}
work=$(mktemp -d)
trap 'WINEPREFIX="$work/prefix" "$(dirname "$wine")/wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
fail() { echo "installer-test: $*" >&2; exit 1; }
win() { "$wine" "$@"; }
# Waits for every process of the prefix (an uninstaller runs on from a copy of itself).
settle() { "$(dirname "$wine")/wineserver" -w; }

win cmd /c exit >/dev/null 2>&1 || true  # the prefix, made afresh
settle
c="$WINEPREFIX/drive_c"
snapshot() { (cd "$c" && find . -path ./users -prune -o -path ./windows -prune -o -print | sort); }
registry() { win reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brisomel' >/dev/null 2>&1; }
before=$(snapshot)

vst3="$c/Program Files/Common Files/VST3/Brisomel.vst3"
clap="$c/Program Files/Common Files/CLAP/Brisomel.clap"
vst2dir="$c/Program Files/Steinberg/VstPlugins"
host='C:\Program Files\Tessaly\Brisomel\brisomel-host.exe'

# inspect_all <vst2 folder as Windows sees it>: each installed plug-in loads and names itself.
inspect_all() {
  local plugin out
  for plugin in "$1\\Brisomel.dll" 'C:\Program Files\Common Files\CLAP\Brisomel.clap' \
                'C:\Program Files\Common Files\VST3\Brisomel.vst3'; do
    out=$(win "$host" inspect "$plugin" 2>&1) || fail "inspect $plugin: $out"
    grep -q '^name: Brisomel Decoder' <<<"$out" || fail "inspect $plugin named no Brisomel Decoder: $out"
  done
}

echo "-- silent install, defaults"
win "$setup" /S
settle
[ -f "$vst3/Contents/x86_64-win/Brisomel.vst3" ] || fail "no VST 3 bundle in Common Files\\VST3"
[ -f "$vst3/Contents/Resources/moduleinfo.json" ] || fail "no moduleinfo.json in the installed bundle"
[ -f "$clap" ] || fail "no Brisomel.clap in Common Files\\CLAP"
[ -f "$vst2dir/Brisomel.dll" ] || fail "no Brisomel.dll in the default VST 2.4 folder"
[ ! -e "$vst2dir/BrisomelPlain.dll" ] || fail "BrisomelPlain installed without being asked for"
registry || fail "no uninstaller registered"
inspect_all 'C:\Program Files\Steinberg\VstPlugins'
if [ -n "$validator" ]; then
  result=$(win "$validator" 'C:\Program Files\Common Files\VST3\Brisomel.vst3' 2>&1 | grep 'Result:' | tail -n 1)
  grep -q ' 0 tests failed' <<<"$result" || fail "the validator on the installed bundle: $result"
  echo "   validator on the installed bundle: $result"
fi
echo "   installed where hosts look; every plug-in loads from there"

echo "-- silent uninstall"
win 'C:\Program Files\Tessaly\Brisomel\Uninstall.exe' /S
settle
! registry || fail "the uninstaller is still registered"
after=$(snapshot)
[ "$before" = "$after" ] || fail "left behind: $(diff <(echo "$before") <(echo "$after") | grep '^>' | head)"
echo "   nothing left"

echo "-- silent install with BrisomelPlain, into a folder of the user's"
win "$setup" /S /PLAIN '/VST2DIR=C:\Audio\VST'
settle
[ -f "$c/Audio/VST/Brisomel.dll" ] && [ -f "$c/Audio/VST/BrisomelPlain.dll" ] || fail "not both VST 2.4 files in C:\\Audio\\VST"
out=$(win "$host" inspect 'C:\Audio\VST\BrisomelPlain.dll' 2>&1) || fail "inspect BrisomelPlain: $out"
grep -q "unique id: 'gfrd'" <<<"$out" || fail "BrisomelPlain is not itself: $out"
win 'C:\Program Files\Tessaly\Brisomel\Uninstall.exe' /S
settle
[ "$before" = "$(snapshot)" ] || fail "left behind: $(diff <(echo "$before") <(snapshot) | grep '^>' | head)"
echo "   BrisomelPlain only when asked for; the folder chosen; nothing left"

echo "-- the portable zip, unpacked anywhere"
mkdir -p "$c/Portable"
(cd "$c/Portable" && unzip -q "$zip")
for plugin in 'C:\Portable\VstPlugins\Brisomel.dll' 'C:\Portable\CLAP\Brisomel.clap' 'C:\Portable\VST3\Brisomel.vst3'; do
  out=$(win 'C:\Portable\bin\brisomel-host.exe' inspect "$plugin" 2>&1) || fail "inspect $plugin: $out"
  grep -q '^name: Brisomel Decoder' <<<"$out" || fail "$plugin from the zip: $out"
done
echo "   its plug-ins load"
echo "installer-test: every check passed"
