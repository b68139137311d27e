#!/usr/bin/env bash
# Configures and builds Tessaline into build/ (or $BUILD_DIR). Arguments go to
# CMake's configure step, e.g. -DBUILD_TESTING=OFF or -DTESSALINE_WERROR=ON.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
