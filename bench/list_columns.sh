#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The list's "Length" column on 1,000 FLAC files: how long after the folder
# scan's end every row shows its length, and the longest event gap
# meanwhile (cold facts: a fresh program each time; best of three).
# Usage: bench/list_columns.sh [BUILD_DIR] [FOLDER]
set -euo pipefail
build=${1:-build}
folder=${2:-/tmp/tessaline-list-columns}
bench="$build/bin/list_columns_bench"
if [ ! -x "$bench" ]; then
    cmake -S "$(dirname "$0")/.." -B "$build" -DTESSALINE_BENCH=ON >/dev/null
    cmake --build "$build" -j"$(nproc)" --target list_columns_bench
fi
if [ ! -d "$folder" ]; then
    QT_QPA_PLATFORM=offscreen "$bench" --make "$folder"
fi
for _ in 1 2 3; do
    QT_QPA_PLATFORM=offscreen "$bench" "$folder"
done
