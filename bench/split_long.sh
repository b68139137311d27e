#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Splits a made 60-minute FLAC every 5:00 with tessaline-split and compares the
# time with one re-encode of the whole file (ffmpeg -i IN OUT.flac). Goal: at
# most 1.25x, i.e. the cost grows with the file's length, not its square. Each
# side runs ROUNDS times (default 3), alternating; the best time of each counts,
# so that other work on the machine weighs less.
#
#   bench/split_long.sh [path/to/tessaline-split]
set -eu
# shellcheck source-path=SCRIPTDIR source=split_common.sh
. "$(dirname "$0")/split_common.sh"

make_tone 3600 "$work/hour.flac"

setup_round() {
    rm -rf "$work/pieces" "$work/whole.flac"
    mkdir "$work/pieces"
}
reencode() { "$ffmpeg" -i "$work/hour.flac" "$work/whole.flac" </dev/null >/dev/null 2>&1; }
run_split() { "$split" --every 5:00 --out "$work/pieces" "$work/hour.flac" >/dev/null 2>&1; }

time_rounds reencode run_split

pieces=$(ls "$work/pieces" | wc -l)
awk -v whole="$first_best" -v tool="$second_best" -v n="$pieces" -v r="$rounds" 'BEGIN {
    printf "pieces:           %d (best of %d rounds)\n", n, r;
    printf "one re-encode:    %.3f s\n", whole;
    printf "tessaline-split:  %.3f s\n", tool;
    printf "ratio:            %.3f (goal <= 1.25)\n", tool / whole;
}'
