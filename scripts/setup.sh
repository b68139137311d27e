#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that Tessaline needs. Idempotent and quick when
# everything is there already.
#   scripts/setup.sh        what building, running and testing need (test.sh)
#   scripts/setup.sh run    only what building and running the two programs
#                           need (run.sh): no test, fuzz, cross or packaging tools
set -euo pipefail

# Building and running: the compiler, Qt, libFLAC, MediaInfo, uchardet, and
# ffmpeg for the audio that is not FLAC; the fonts the window's texts are laid
# out for and xdg-open for the links.
run_packages=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev qt6-multimedia-dev
  libmediainfo-dev libflac-dev libuchardet-dev
  ffmpeg
  fonts-liberation xdg-utils
)
# Testing on top: the flac tool and espeak-ng make test audio, clang-format
# checks the layout, groff, bash-completion, dpkg-dev, file, lintian, appstream,
# desktop-file-utils and librsvg2-bin check what is installed and packaged.
test_packages=(
  flac clang-format
  groff-base dpkg-dev file bash-completion espeak-ng
  # the fuzz targets (scripts/fuzz.sh): libFuzzer and the sanitizers' runtimes
  clang libclang-rt-14-dev
  # the frame code on other processors (scripts/cross_test.sh)
  g++-aarch64-linux-gnu g++-s390x-linux-gnu qemu-user
  lintian appstream desktop-file-utils librsvg2-bin
  # the Debian packages (scripts/package.sh: dpkg-buildpackage with dh)
  debhelper
)

case "${1:-test}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: scripts/setup.sh [run|test]" >&2
    exit 2
    ;;
esac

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
