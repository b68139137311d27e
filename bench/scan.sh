#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The add-folder scan on 100,000 files in 5,000 folders against
# `find -iname '*.flac'` on the same tree (warm cache, best of five each).
# Usage: bench/scan.sh [BUILD_DIR] [TREE_DIR]
set -euo pipefail
build=${1:-build}
tree=${2:-/tmp/tessaline-scan-tree}
bench="$build/bin/scan_bench"
if [ ! -x "$bench" ]; then
    # The benchmarks are built only when asked for.
    cmake -S "$(dirname "$0")/.." -B "$build" -DTESSALINE_BENCH=ON >/dev/null
    cmake --build "$build" -j"$(nproc)" --target scan_bench
fi

if [ ! -d "$tree" ]; then
    echo "making $tree ..."
    QT_QPA_PLATFORM=offscreen "$bench" --make "$tree"
fi
echo "folders: $(find "$tree" -type d | wc -l)  files: $(find "$tree" -type f | wc -l)"

best_find=
for _ in 1 2 3 4 5; do
    start=$(date +%s%N)
    find "$tree" -iname '*.flac' > /dev/null
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    if [ -z "$best_find" ] || [ "$ms" -lt "$best_find" ]; then best_find=$ms; fi
done
echo "find -iname '*.flac': $best_find ms"

config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
best_scan=
best_alone=
for _ in 1 2 3 4 5; do
    line=$(XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=offscreen "$bench" "$tree")
    echo "add-folder: $line"
    ms=$(sed -E 's/^rows [0-9]+  scan ([0-9]+) ms.*/\1/' <<< "$line")
    if [ -z "$best_scan" ] || [ "$ms" -lt "$best_scan" ]; then best_scan=$ms; fi
    ms=$(sed -E 's/.*tree scan alone ([0-9]+) ms.*/\1/' <<< "$line")
    if [ -z "$best_alone" ] || [ "$ms" -lt "$best_alone" ]; then best_alone=$ms; fi
done
awk -v s="$best_scan" -v a="$best_alone" -v f="$best_find" 'BEGIN {
    printf "best scan %d ms / best find %d ms = %.2fx (goal: at most 2x)\n", s, f, s / f
    printf "best tree scan alone %d ms = %.2fx find\n", a, a / f }'
