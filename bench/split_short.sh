#!/bin/sh
# Splits a made 60-second FLAC every 0:05 with tessaline-split, then runs the
# same 13 ffmpeg commands from a shell loop, and prints both times and their
# ratio. Goal: ratio at most 1.10 (no time lost between pieces). Each side runs
# ROUNDS times (default 3), alternating; the best time of each counts, so that
# other work on the machine weighs less.
#
#   bench/split_short.sh [path/to/tessaline-split]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
split=${1:-${TESSALINE_SPLIT:-$here/../build/bin/tessaline-split}}
ffmpeg=${TESSALINE_FFMPEG:-ffmpeg}
rounds=${ROUNDS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$ffmpeg" -nostdin -loglevel error -y -f lavfi -i "sine=f=440:r=44100:d=60" \
    -metadata title=Bench "$work/tone.flac"

now() { date +%s.%N; }
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

tool_best=""
loop_best=""
round=0
while [ $round -lt "$rounds" ]; do
    rm -rf "$work/tool" "$work/loop"
    mkdir "$work/tool" "$work/loop"
    t0=$(now)
    "$split" --every 0:05 --out "$work/tool" "$work/tone.flac" >/dev/null 2>&1
    t1=$(now)
    k=0
    while [ $k -lt 13 ]; do
        s=$((k * 5))
        start=$(printf '%02d:%02d:%02d' $((s / 3600)) $((s / 60 % 60)) $((s % 60)))
        "$ffmpeg" -ss "$start" -i "$work/tone.flac" -t 00:00:05 -c:v copy \
            "$work/loop/tone-$(printf %04d $((k + 1))).flac" </dev/null >/dev/null 2>&1
        k=$((k + 1))
    done
    t2=$(now)
    tool_best=$(best "$tool_best" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')")
    loop_best=$(best "$loop_best" "$(awk -v a="$t1" -v b="$t2" 'BEGIN { print b - a }')")
    round=$((round + 1))
done

pieces=$(ls "$work/tool" | wc -l)
awk -v tool="$tool_best" -v loop="$loop_best" -v n="$pieces" -v r="$rounds" 'BEGIN {
    printf "pieces:           %d (best of %d rounds)\n", n, r;
    printf "tessaline-split:  %.3f s\n", tool;
    printf "ffmpeg loop:      %.3f s\n", loop;
    printf "ratio:            %.3f (goal <= 1.10)\n", tool / loop;
}'
