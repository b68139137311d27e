#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Photographs the Preview Cuts window with the offscreen platform into
# docs/preview.png (or the path given): two minutes of speech-like audio with
# pauses, cut every 30 s, each cut moved to the quietest moment within 3 s.
# Needs a build configured with -DTESSALINE_BENCH=ON (BUILD_DIR, default build).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
out="$(realpath -m "${1:-$root/docs/preview.png}")"
cmake --build "$build" --target preview_screenshot -j2 >/dev/null
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# Phrases of a few seconds, a pause of 0.6 s after each, under a slow swell.
ffmpeg -nostdin -loglevel error -y -f lavfi -i \
    "aevalsrc=(0.35*sin(2*PI*180*t)+0.2*sin(2*PI*523*t)*sin(2*PI*3*t))*gt(mod(t\,4.3)\,0.6)*(0.55+0.45*sin(2*PI*t/37)):s=44100:d=120" \
    -ac 2 -sample_fmt s16 -metadata title="Lecture" "$scratch/Lecture.flac"
mkdir -p "$(dirname "$out")"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$scratch" \
    "$build/bin/preview_screenshot" "$scratch/Lecture.flac" "$out" 30 3
echo "$out"
