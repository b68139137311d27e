#!/usr/bin/env bash
# Photographs the window as it opens on a first start (no settings yet) with the
# offscreen platform, into docs/screenshot.png (or the path given).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
out="$(realpath -m "${1:-$root/docs/screenshot.png}")"
[ -x "$build/bin/tessaline" ] || "$root/scripts/build.sh"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# A fresh user whose desktop folder exists, as on a usual first start.
home="$scratch/home/user"
mkdir -p "$home/Desktop" "$scratch/config" "$scratch/runtime" "$(dirname "$out")"
chmod 700 "$scratch/runtime"

HOME="$home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime" \
    QT_QPA_PLATFORM=offscreen TESSALINE_SCREENSHOT="$out" "$build/bin/tessaline"
echo "$out"
