#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages tessaline-split and tessaline (and their dbgsym
# packages) with dpkg-buildpackage from a clean copy of the project: the files
# git knows or would add, as a fresh clone with the working tree's changes.
#   bash scripts/package.sh [WORK_DIR [OUT_DIR]]
# WORK_DIR (default build-deb/) holds the copy, emptied first; OUT_DIR
# (default the project folder) receives the .deb, .buildinfo and .changes
# files. Prints the paths of the .deb files, one a line.
# DEB_BUILD_OPTIONS is passed on (default parallel=<cores>); the ordinary
# tests run at build time unless it says nocheck.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(realpath -m "${1:-$root/build-deb}")"
out="$(realpath -m "${2:-$root}")"

for tool in dpkg-buildpackage dpkg-parsechangelog dh git tar; do
  if ! command -v "$tool" >/dev/null; then
    echo "package.sh: $tool is missing; run scripts/setup.sh first" >&2
    exit 2
  fi
done

version="$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)"
upstream="${version%-*}"
source="$work/tessaline-$upstream"
rm -rf "$work"
mkdir -p "$source" "$out"
# A file deleted but not yet committed is left out with a word from tar.
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
  tar --null -T - --ignore-failed-read -cf -) | tar -xf - -C "$source"

export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=$(nproc)}"
log="$work/build.log"
if ! (cd "$source" && dpkg-buildpackage -us -uc -b >"$log" 2>&1); then
  tail -n 60 "$log" >&2
  echo "package.sh: dpkg-buildpackage failed; the whole log is $log" >&2
  exit 1
fi

shopt -s nullglob
made=("$work"/*_"$version"_*.deb)
if ((${#made[@]} < 2)); then
  echo "package.sh: dpkg-buildpackage made no packages in $work" >&2
  exit 1
fi
mv -f "${made[@]}" "$work"/*_"$version"_*.buildinfo "$work"/*_"$version"_*.changes "$out/"
for deb in "${made[@]}"; do
  echo "$out/$(basename "$deb")"
done
