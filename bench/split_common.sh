# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=sh disable=SC2034
# Shared by the split benchmarks; sourced, not run. Sets $split (the first
# argument, $TESSALINE_SPLIT or the build's tessaline-split), $ffmpeg, $rounds
# (ROUNDS, default 3) and $work (a temporary folder removed on exit).
here=$(cd "$(dirname "$0")" && pwd)
split=${1:-${TESSALINE_SPLIT:-$here/../build/bin/tessaline-split}}
ffmpeg=${TESSALINE_FFMPEG:-ffmpeg}
rounds=${ROUNDS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# make_tone SECONDS FILE: a 440 Hz FLAC of that length with a title tag.
make_tone() {
    "$ffmpeg" -nostdin -loglevel error -y -f lavfi -i "sine=f=440:r=44100:d=$1" \
        -metadata title=Bench "$2"
}

now() { date +%s.%N; }
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; }

# time_rounds FIRST SECOND: runs the shell function setup_round, then FIRST,
# then SECOND, $rounds times. The sides alternate and the best time of each
# counts (in $first_best and $second_best), so that other work on the machine
# weighs less.
time_rounds() {
    first_best=""
    second_best=""
    round=0
    while [ $round -lt "$rounds" ]; do
        setup_round
        t0=$(now)
        "$1"
        t1=$(now)
        "$2"
        t2=$(now)
        first_best=$(best "$first_best" "$(elapsed "$t0" "$t1")")
        second_best=$(best "$second_best" "$(elapsed "$t1" "$t2")")
        round=$((round + 1))
    done
}
