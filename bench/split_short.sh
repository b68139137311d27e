#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Splits a made 60-second FLAC every 0:05 with tessaline-split, then runs the
# same 13 ffmpeg commands from a shell loop, and prints both times and their
# ratio. Goal: ratio at most 1.10 (no time lost between pieces). Each side runs
# ROUNDS times (default 3), alternating; the best time of each counts, so that
# other work on the machine weighs less.
#
#   bench/split_short.sh [path/to/tessaline-split]
set -eu
# shellcheck source-path=SCRIPTDIR source=split_common.sh
. "$(dirname "$0")/split_common.sh"

make_tone 60 "$work/tone.flac"

setup_round() {
    rm -rf "$work/tool" "$work/loop"
    mkdir "$work/tool" "$work/loop"
}
run_split() { "$split" --every 0:05 --out "$work/tool" "$work/tone.flac" >/dev/null 2>&1; }
ffmpeg_loop() {
    k=0
    while [ $k -lt 13 ]; do
        s=$((k * 5))
        start=$(printf '%02d:%02d:%02d' $((s / 3600)) $((s / 60 % 60)) $((s % 60)))
        "$ffmpeg" -ss "$start" -i "$work/tone.flac" -t 00:00:05 -c:v copy \
            "$work/loop/tone-$(printf %04d $((k + 1))).flac" </dev/null >/dev/null 2>&1
        k=$((k + 1))
    done
}

time_rounds run_split ffmpeg_loop

pieces=$(ls "$work/tool" | wc -l)
awk -v tool="$first_best" -v loop="$second_best" -v n="$pieces" -v r="$rounds" 'BEGIN {
    printf "pieces:           %d (best of %d rounds)\n", n, r;
    printf "tessaline-split:  %.3f s\n", tool;
    printf "ffmpeg loop:      %.3f s\n", loop;
    printf "ratio:            %.3f (goal <= 1.10)\n", tool / loop;
}'
