#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package tessaline_<version>_amd64.deb from a release build.
#   bash scripts/package.sh [BUILD_DIR [OUT_DIR]]
# BUILD_DIR defaults to build-package/ (kept, so that a second run only builds
# what changed), OUT_DIR to the project folder.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-package}")"
out="$(realpath -m "${2:-$root}")"

for tool in cmake cpack dpkg-buildflags dpkg-shlibdeps file gzip; do
  if ! command -v "$tool" >/dev/null; then
    echo "package.sh: $tool is missing; run scripts/setup.sh first" >&2
    exit 2
  fi
done

# Debian's own compiler and linker flags, hardening included (the build adds
# the same hardening by itself; these make the package's build Debian's).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j"$(nproc)"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$build/cpack" >/dev/null)
shopt -s nullglob
debs=("$build"/cpack/tessaline_*_amd64.deb)
if ((${#debs[@]} != 1)); then
  echo "package.sh: cpack made no single tessaline_*_amd64.deb in $build/cpack" >&2
  exit 1
fi
mv -f "${debs[0]}" "$out/"
echo "$out/$(basename "${debs[0]}")"
