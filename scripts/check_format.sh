#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a tracked .h or .cpp differs from what clang-format makes of it
# with the project's .clang-format, and names the files.
#   bash scripts/check_format.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

if ! command -v clang-format >/dev/null; then
    echo "check_format.sh: clang-format is missing; run scripts/setup.sh first" >&2
    exit 2
fi

mapfile -d '' files < <(git ls-files -z -- '*.h' '*.cpp')
((${#files[@]})) || exit 0
unformatted=()
for file in "${files[@]}"; do
    if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
        unformatted+=("$file")
    fi
done
if ((${#unformatted[@]})); then
    {
        echo "check_format.sh: these files are not formatted as .clang-format says:"
        printf '    %s\n' "${unformatted[@]}"
        echo "Format them with:"
        printf '    clang-format -i'
        printf ' %q' "${unformatted[@]}"
        printf '\n'
    } >&2
    exit 1
fi
