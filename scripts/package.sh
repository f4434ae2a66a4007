#!/usr/bin/env bash
# Builds the Debian packages into out/packages/:
#   brisomel        the plug-ins (VST 2.4 in /usr/lib/lxvst, and LV2, CLAP and
#                   VST 3 in /usr/lib/{lv2,clap,vst3} wherever they are built),
#                   brisomel-host and BrisomelProbe with their manual pages,
#                   the README and the licence, and Ardour's route template
#                   in /usr/share/ardour7/scripts;
#   brisomel-plain  the earlier, reduced VST 2.4 build, which brisomel does not
#                   pull in.
# Then runs lintian on both and prints what it says.  Needs the packages that
# scripts/setup.sh installs (dpkg-dev, lintian).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build-package"
out="$root/out/packages"
stage="$out/stage"

fail() { echo "package: $*" >&2; exit 1; }

scripts/setup.sh
version=$(sed -n 's/^project(Brisomel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in CMakeLists.txt"
arch=$(dpkg --print-architecture)

echo "== building (Release, no tests, prefix /usr) in build-package/"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRISOMEL_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

rm -rf "$out"
mkdir -p "$out"

# stage_package <package> <cmake install component>...
stage_package() {
  local package=$1 dir="$stage/$1" component
  shift
  for component in "$@"; do
    DESTDIR="$dir" cmake --install "$build" --component "$component" >/dev/null
  done
  # The bundles and programs as a package ships them: stripped, the modules
  # not executable, everything owned by root (dpkg-deb --root-owner-group).
  find "$dir" -type f \( -name '*.so' -o -name '*.clap' -o -path '*/usr/bin/*' \) -print0 |
    xargs -0 -r strip --strip-unneeded --remove-section=.comment --remove-section=.note
  find "$dir" -type d -exec chmod 0755 {} +
  find "$dir" -type f -exec chmod 0644 {} +
  if [ -d "$dir/usr/bin" ]; then chmod 0755 "$dir"/usr/bin/*; fi
  if [ -d "$dir/usr/share/man" ]; then find "$dir/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} +; fi

  local doc="$dir/usr/share/doc/$package"
  mkdir -p "$doc"
  rm -f "$doc/LICENSE"  # the licence goes in the copyright file below
  sed "s/@PACKAGE@/$package/" packaging/debian/copyright.in >"$doc/copyright"
  {
    echo "$package ($version) unstable; urgency=medium"
    echo
    sed 's/^/  /' packaging/debian/changes.txt
    echo
    echo " -- $(sed -n 's/^Maintainer: //p' packaging/debian/control.in | head -n 1)  $(date -R -d @"${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}")"
  } | gzip -9n >"$doc/changelog.gz"
  chmod 0644 "$doc"/*
}

# control <package> <dir>: the control file, with the dependencies that
# dpkg-shlibdeps reads off the package's binaries.
control() {
  local package=$1 dir=$2
  local binaries=()
  while IFS= read -r -d '' f; do
    if file -b "$f" | grep -q '^ELF'; then binaries+=("-e$f"); fi
  done < <(find "$dir" -type f -print0)
  local depends=""
  if ((${#binaries[@]})); then
    local work
    work=$(mktemp -d)
    mkdir -p "$work/debian"
    printf 'Source: brisomel\n\nPackage: %s\nArchitecture: any\n' "$package" >"$work/debian/control"
    depends=$(cd "$work" && dpkg-shlibdeps -O --ignore-missing-info "${binaries[@]}" 2>/dev/null |
      sed -n 's/^shlibs:Depends=//p')
    rm -rf "$work"
  fi
  local size
  size=$(du -sk --exclude=DEBIAN "$dir" | cut -f1)
  mkdir -p "$dir/DEBIAN"
  awk -v pkg="$package" 'BEGIN { RS=""; ORS="\n" } $0 ~ "(^|\n)Package: " pkg "(\n|$)" { print }' \
    packaging/debian/control.in |
    sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
    >"$dir/DEBIAN/control"
  grep -q '^Package: ' "$dir/DEBIAN/control" || fail "no control stanza for $package"
  (cd "$dir" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
  chmod 0644 "$dir/DEBIAN/control" "$dir/DEBIAN/md5sums"
}

# Each package with the install components it is staged from.
for package_and_components in "brisomel brisomel ardour" "brisomel-plain plain"; do
  set -- $package_and_components
  package=$1
  echo "== $package"
  stage_package "$@"
  control "$package" "$stage/$package"
  deb="$out/${package}_${version}_${arch}.deb"
  dpkg-deb --root-owner-group -Zxz --build "$stage/$package" "$deb" >/dev/null
  echo "   $deb"
  dpkg-deb --contents "$deb" | awk '{print "   " $6}' | grep -v '/$' || true
done

echo "== lintian"
status=0
for deb in "$out"/*.deb; do
  # Everything lintian can say, pedantic tags included; the README lists
  # the ones that stay and why.
  lintian --tag-display-limit 0 --pedantic "$deb" 2>&1 | grep -v "running with root privileges" >"$deb.lintian" || true
  echo "   $(basename "$deb"):"
  # One line per tag and how often, the whole output in the .lintian file.
  if [ -s "$deb.lintian" ]; then
    awk '{print $1, $3}' "$deb.lintian" | sort | uniq -c | sed 's/^/     /'
    echo "     (every line: $deb.lintian)"
  else
    echo "     (nothing)"
  fi
  if grep -q '^E: ' "$deb.lintian" || grep -q '^W: ' "$deb.lintian"; then
    echo "package: lintian reports errors or warnings for $(basename "$deb")" >&2
    status=1
  fi
done
exit "$status"
