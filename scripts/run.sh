#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up, builds and starts the Tessaline window. Arguments are ignored by the
# window; use build/bin/tessaline-split for the command line.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
# Only what building and running need, and only the two programs: the tests,
# benchmarks and fuzz targets are test.sh's work. A build folder made here
# leaves the tests out of its configuration; test.sh turns them on again.
"$root/scripts/setup.sh" run
configure=()
if [ ! -f "$build/CMakeCache.txt" ]; then configure=(-DBUILD_TESTING=OFF); fi
BUILD_DIR="$build" TARGETS="tessaline tessaline-split" "$root/scripts/build.sh" "${configure[@]}"
exec "$build/bin/tessaline"
