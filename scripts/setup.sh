#!/usr/bin/env bash
# Installs what Brisomel needs to build, test and run its demo on Debian.
# Only missing packages are installed, so a second run is quick.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  clang libclang-rt-14-dev
  libcairo2-dev libpng-dev libx11-dev libxcb1-dev libxtst-dev libfontconfig-dev fonts-liberation
  libsndfile1-dev
  xvfb xauth x11-utils xdotool
  qtractor
  dpkg-dev lintian file
  iem-plugin-suite-vst lsp-plugins-vst amb-plugins ladspa-sdk
  espeak-ng sox
  lv2-dev liblilv-dev lilv-utils jalv jackd2 ardour
  g++-mingw-w64-x86-64-posix wine64 nsis unzip
  libelf1 liblilv-0-0 libx11-6
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
