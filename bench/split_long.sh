#!/bin/sh
# Splits a made 60-minute FLAC every 5:00 with tessaline-split and compares the
# time with one re-encode of the whole file (ffmpeg -i IN OUT.flac). Goal: at
# most 1.25x, i.e. the cost grows with the file's length, not its square. Each
# side runs ROUNDS times (default 3), alternating; the best time of each counts,
# so that other work on the machine weighs less.
#
#   bench/split_long.sh [path/to/tessaline-split]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
split=${1:-${TESSALINE_SPLIT:-$here/../build/bin/tessaline-split}}
ffmpeg=${TESSALINE_FFMPEG:-ffmpeg}
rounds=${ROUNDS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$ffmpeg" -nostdin -loglevel error -y -f lavfi -i "sine=f=440:r=44100:d=3600" \
    -metadata title=Bench "$work/hour.flac"

now() { date +%s.%N; }
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

whole_best=""
tool_best=""
round=0
while [ $round -lt "$rounds" ]; do
    rm -rf "$work/pieces" "$work/whole.flac"
    mkdir "$work/pieces"
    t0=$(now)
    "$ffmpeg" -i "$work/hour.flac" "$work/whole.flac" </dev/null >/dev/null 2>&1
    t1=$(now)
    "$split" --every 5:00 --out "$work/pieces" "$work/hour.flac" >/dev/null 2>&1
    t2=$(now)
    whole_best=$(best "$whole_best" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')")
    tool_best=$(best "$tool_best" "$(awk -v a="$t1" -v b="$t2" 'BEGIN { print b - a }')")
    round=$((round + 1))
done

pieces=$(ls "$work/pieces" | wc -l)
awk -v whole="$whole_best" -v tool="$tool_best" -v n="$pieces" -v r="$rounds" 'BEGIN {
    printf "pieces:           %d (best of %d rounds)\n", n, r;
    printf "one re-encode:    %.3f s\n", whole;
    printf "tessaline-split:  %.3f s\n", tool;
    printf "ratio:            %.3f (goal <= 1.25)\n", tool / whole;
}'
