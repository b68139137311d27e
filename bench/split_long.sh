#!/bin/sh
# Splits a made 60-minute FLAC every 5:00 with tessaline-split and compares the
# time with one re-encode of the whole file (ffmpeg -i IN OUT.flac). Goal: at
# most 1.25x, i.e. the cost grows with the file's length, not its square.
#
#   bench/split_long.sh [path/to/tessaline-split]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
split=${1:-${TESSALINE_SPLIT:-$here/../build/bin/tessaline-split}}
ffmpeg=${TESSALINE_FFMPEG:-ffmpeg}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$ffmpeg" -nostdin -loglevel error -y -f lavfi -i "sine=f=440:r=44100:d=3600" \
    -metadata title=Bench "$work/hour.flac"
mkdir "$work/pieces"

now() { date +%s.%N; }

t0=$(now)
"$ffmpeg" -i "$work/hour.flac" "$work/whole.flac" </dev/null >/dev/null 2>&1
t1=$(now)
"$split" --every 5:00 --out "$work/pieces" "$work/hour.flac" >/dev/null 2>&1
t2=$(now)

pieces=$(ls "$work/pieces" | wc -l)
awk -v a="$t0" -v b="$t1" -v c="$t2" -v n="$pieces" 'BEGIN {
    whole = b - a; tool = c - b;
    printf "pieces:           %d\n", n;
    printf "one re-encode:    %.3f s\n", whole;
    printf "tessaline-split:  %.3f s\n", tool;
    printf "ratio:            %.3f (goal <= 1.25)\n", tool / whole;
}'
