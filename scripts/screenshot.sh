#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Photographs the window as it opens on a first start (no settings yet) with the
# offscreen platform, into docs/screenshot.png (or the path given). With
# PALETTE=dark the desktop's palette is a dark one, as under a dark theme:
#   PALETTE=dark scripts/screenshot.sh docs/screenshot-dark.png
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
out="$(realpath -m "${1:-$root/docs/screenshot.png}")"
[ -x "$build/bin/tessaline" ] || "$root/scripts/build.sh"
mkdir -p "$(dirname "$out")"

scratch="$(mktemp -d)"
# A fresh user whose desktop folder exists, as on a usual first start; a fixed
# home folder keeps the picture free of random names.
home="${TMPDIR:-/tmp}/tessaline-user"
made_home=0
if [ ! -e "$home" ]; then
    mkdir -p "$home/Desktop"
    made_home=1
fi
cleanup() {
    rm -rf "$scratch"
    if [ "$made_home" = 1 ]; then rm -rf "$home"; fi
}
trap cleanup EXIT
mkdir -p "$scratch/config" "$scratch/runtime"
chmod 700 "$scratch/runtime"

HOME="$home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime" \
    QT_QPA_PLATFORM=offscreen TESSALINE_SCREENSHOT="$out" \
    TESSALINE_SCREENSHOT_PALETTE="${PALETTE:-}" "$build/bin/tessaline"
echo "$out"
