#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building, running and testing Tessaline need.
# Idempotent and quick when everything is there already.
set -euo pipefail

packages=(
  build-essential cmake
  qt6-base-dev libgl-dev qt6-multimedia-dev
  libmediainfo-dev libflac-dev flac pkg-config
  libuchardet-dev
  ffmpeg
  fonts-liberation xdg-utils
  clang-format
  groff-base dpkg-dev file bash-completion espeak-ng
  # the fuzz targets (scripts/fuzz.sh): libFuzzer and the sanitizers' runtimes
  clang libclang-rt-14-dev
  # the frame code on other processors (scripts/cross_test.sh)
  g++-aarch64-linux-gnu g++-s390x-linux-gnu qemu-user
  lintian appstream desktop-file-utils librsvg2-bin
  # the Debian packages (scripts/package.sh: dpkg-buildpackage with dh)
  debhelper
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
