#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The frame code on other processors: builds the part of the core that needs
# no Qt (tessaline_frame) and its tests with Debian's cross compilers for
# aarch64 and for s390x (big-endian), runs the tests under qemu-user, and
# compiles the library with Clang for both too, every warning an error.
# libFLAC for each comes from Debian's archive: its packages are fetched with
# apt-get download and unpacked into a folder of the build, not installed
# (dpkg is told of the processor's kind first, where it was not).
#
#   bash scripts/cross_test.sh                   both processors
#   CROSS_ARCHES=s390x bash scripts/cross_test.sh
#
# Builds go to build-cross/ (or $CROSS_BUILD_DIR). scripts/setup.sh installs
# the compilers and qemu.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="${CROSS_BUILD_DIR:-$root/build-cross}"
read -r -a arches <<< "${CROSS_ARCHES:-aarch64 s390x}"

stop() {
    printf 'cross_test.sh: %s\n' "$*" >&2
    exit 1
}
# Compilers go to CMake by their full paths: a name that differs from the one
# in the cache would make it start the build afresh.
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

# sysroot ARCH DEBARCH TRIPLE: libFLAC and libogg of ARCH unpacked under
# $work/ARCH/sysroot (once).
sysroot() {
    local dir="$work/$1/sysroot" debs="$work/$1/debs"
    if [ ! -f "$dir/.complete" ]; then
        # apt knows another processor's packages once dpkg lists its kind.
        if ! apt-cache show "libflac-dev:$2" >/dev/null 2>&1; then
            local sudo=""
            if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
            $sudo dpkg --add-architecture "$2"
            $sudo apt-get update -qq
        fi
        rm -rf "$dir" "$debs"
        mkdir -p "$dir" "$debs"
        (cd "$debs" && apt-get download -q=2 "libflac-dev:$2" "libflac12:$2" "libogg-dev:$2" \
            "libogg0:$2" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
        local n=0
        for deb in "$debs"/*.deb; do
            [ -f "$deb" ] || continue
            dpkg-deb -x "$deb" "$dir"
            n=$((n + 1))
        done
        [ "$n" -eq 4 ] || stop "libFLAC's packages for $2 could not be fetched (apt-get download; run apt-get update?)"
        touch "$dir/.complete"
    fi
    echo "$dir"
}

for arch in "${arches[@]}"; do
    case $arch in
    aarch64) debarch=arm64 ;;
    s390x) debarch=s390x ;;
    *) stop "unknown processor '$arch' (aarch64, s390x)" ;;
    esac
    triple=$arch-linux-gnu
    command -v "$triple-g++" >/dev/null || stop "$triple-g++ not found; run scripts/setup.sh"
    command -v "qemu-$arch" >/dev/null || stop "qemu-$arch not found; run scripts/setup.sh"
    started=$SECONDS
    root_dir=$(sysroot "$arch" "$debarch" "$triple")
    libs="$root_dir/usr/lib/$triple"
    export PKG_CONFIG_LIBDIR="$libs/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$root_dir"

    printf '\n== %s: GCC, tests under qemu\n' "$arch"
    build="$work/$arch/gcc"
    cmake -S "$root" -B "$build" -DTESSALINE_FRAME_ONLY=ON -DTESSALINE_WERROR=ON \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_SYSTEM_NAME=Linux \
        -DCMAKE_SYSTEM_PROCESSOR="$arch" -DCMAKE_CXX_COMPILER="$(command -v "$triple-g++")" \
        -DCMAKE_EXE_LINKER_FLAGS="-Wl,-rpath-link,$libs -Wl,--disable-new-dtags,-rpath,$libs" \
        -DCMAKE_CROSSCOMPILING_EMULATOR="qemu-$arch;-L;/usr/$triple" "${launcher[@]}" >/dev/null
    cmake --build "$build" -j"$(nproc)" || stop "the $arch build failed"
    test="$build/tests/core/flac/portable/test_flac_frame_portable"
    "$test" >/dev/null 2>&1 && stop "the $arch test ran here without qemu: it was not built for $arch"
    "qemu-$arch" -L "/usr/$triple" "$test" || stop "the frame tests failed on $arch (see above)"

    printf '\n== %s: Clang, the library\n' "$arch"
    build="$work/$arch/clang"
    cmake -S "$root" -B "$build" -DTESSALINE_FRAME_ONLY=ON -DTESSALINE_WERROR=ON \
        -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_SYSTEM_NAME=Linux \
        -DCMAKE_SYSTEM_PROCESSOR="$arch" -DCMAKE_CXX_COMPILER="$(command -v clang++)" \
        -DCMAKE_CXX_COMPILER_TARGET="$triple" "${launcher[@]}" >/dev/null
    cmake --build "$build" -j"$(nproc)" || stop "the $arch build with Clang failed"
    echo "$arch: built and tested in $((SECONDS - started)) s"
done
