#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up, checks, builds and runs every test with ctest on the offscreen
# platform, in this order, so that the cheap checks fail first:
#   1. the licence line in every file (scripts/check_spdx.sh), formatting
#      (scripts/check_format.sh) and the libraries' layers
#      (scripts/check_layers.sh);
#   2. the build in build/ (or $BUILD_DIR), with every compiler warning an error;
#   3. the command line links no Qt Widgets, and every test passes but the
#      package tests: the Debian packages built by dpkg-buildpackage and read
#      back, and the check that two package builds give the same bytes (their
#      own release builds take too long here: PACKAGE=1 runs the first,
#      `ctest -L reproducible` the second);
#   4. the frame code that needs no Qt built for aarch64 and s390x
#      (big-endian) and its tests run under qemu (scripts/cross_test.sh);
#      CROSS=0 leaves this part out;
#   5. the fuzz targets of FUZZ_TARGETS (default both: the frame decoder's
#      and the copy cut's) for FUZZ_SECONDS (default 60) each under the
#      sanitizers (scripts/fuzz.sh); FUZZ_SECONDS=0 leaves this part out;
#   6. a second build in build-sanitize/ (or $SANITIZE_BUILD_DIR) with
#      AddressSanitizer and UndefinedBehaviorSanitizer, and the tests again
#      there, all but the package test. SANITIZE=0 leaves this part out.
# Arguments go to both ctest runs, e.g. -R test_split_job.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
sanitize_build="${SANITIZE_BUILD_DIR:-$root/build-sanitize}"

step() { printf '\n== %s\n' "$*"; }
stop() {
    printf '\ntest.sh: %s\n' "$*" >&2
    exit 1
}

"$root/scripts/setup.sh"

step "Licence lines, formatting and layers"
bash "$root/scripts/check_spdx.sh" || stop "some files lack their SPDX licence line (see above)"
bash "$root/scripts/check_format.sh" || stop "formatting differs from .clang-format (see above)"
bash "$root/scripts/check_layers.sh" || stop "src/core includes what it must not (see above)"

step "Build in $build (warnings are errors)"
BUILD_DIR="$build" "$root/scripts/build.sh" -DTESSALINE_WERROR=ON -DBUILD_TESTING=ON ||
    stop "the build failed; a warning counts as an error here (fix it, do not silence it)"
bash "$root/scripts/check_layers.sh" "$build" || stop "tessaline-split links what it must not (see above)"

export QT_QPA_PLATFORM=offscreen
step "Tests"
package_tests=package
if [ "${PACKAGE:-0}" != 0 ]; then package_tests=reproducible; fi
(cd "$build" && ctest --output-on-failure -j"$(nproc)" -LE "$package_tests" "$@") ||
    stop "some tests failed (see above)"

if [ "${CROSS:-1}" != 0 ]; then
    step "The frame code on other processors (CROSS=0 leaves this out)"
    started=$SECONDS
    bash "$root/scripts/cross_test.sh" || stop "the frame code fails on another processor (see above)"
    echo "The builds and tests for other processors took $((SECONDS - started)) s."
fi

if [ "${FUZZ_SECONDS:-60}" != 0 ]; then
    step "Fuzzing, ${FUZZ_SECONDS:-60} s a target (FUZZ_SECONDS=0 leaves this out)"
    started=$SECONDS
    read -r -a fuzz_targets <<< "${FUZZ_TARGETS:-fuzz_frame_decoder fuzz_copy_cut}"
    bash "$root/scripts/fuzz.sh" "${fuzz_targets[@]}" || stop "a fuzz target found a fault (see above)"
    echo "The fuzz build and runs took $((SECONDS - started)) s."
fi

if [ "${SANITIZE:-1}" = 0 ]; then
    exit 0
fi
step "Build in $sanitize_build with AddressSanitizer and UndefinedBehaviorSanitizer"
started=$SECONDS
BUILD_DIR="$sanitize_build" BUILD_TYPE=Debug "$root/scripts/build.sh" \
    -DTESSALINE_SANITIZE=ON -DTESSALINE_WERROR=ON -DCMAKE_CXX_FLAGS=-O1 ||
    stop "the sanitizer build failed"
step "Tests under the sanitizers"
(cd "$sanitize_build" && ctest --output-on-failure -j"$(nproc)" -LE package "$@") ||
    stop "some tests failed under the sanitizers: the report above names the error and where it happened"
echo "The sanitizer build and its tests took $((SECONDS - started)) s."
