#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What cutting at pauses (--silence) costs over cutting at times known
# beforehand: the pauses are found in one decode of the file before the cut,
# so the extra should be about one decode pass, which this script measures
# too. Every figure is set beside one ffmpeg re-encode of the same file.
#
#   album-60m   the hour-long album (music, few pauses)
#   book-60m    an hour of speech-like audio with many pauses
#
# Per case and way of cutting (encoded again, --copy), the medians over the
# rounds of wall time and CPU time (user + sys, children included: it weighs
# less than wall time on a busy machine) of:
#   re-encode   ffmpeg -i IN OUT.flac
#   decode      ffmpeg -i IN -f null -   (one decode pass, nothing written)
#   at          tessaline-split --at 5:00,10:00,...   (the length counted, no decode before the cut)
#   silence     tessaline-split --silence 2
# and extra = silence - at, against the decode pass. Inputs come from
# bench/make_bench_audio.sh (made on the first run, kept in WORK_DIR/audio).
#
#   bench/silence.sh [WORK_DIR]         default ${TMPDIR:-/tmp}/tessaline-bench
#
# Environment: TESSALINE_SPLIT, TESSALINE_FFMPEG, ROUNDS (default 3),
# CASES (default "album-60m book-60m").
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=${1:-${TMPDIR:-/tmp}/tessaline-bench}
split=${TESSALINE_SPLIT:-$here/../build/bin/tessaline-split}
ffmpeg=${TESSALINE_FFMPEG:-ffmpeg}
rounds=${ROUNDS:-3}
read -r -a cases <<< "${CASES:-album-60m book-60m}"

fail() { echo "silence.sh: $*" >&2; exit 1; }
[ -x "$split" ] || fail "no program at $split (build the tessaline-split target, or set TESSALINE_SPLIT)"
command -v "$ffmpeg" >/dev/null 2>&1 || fail "ffmpeg not found ($ffmpeg); install ffmpeg"
[ -x /usr/bin/time ] || fail "/usr/bin/time not found; install it: apt-get install time"
[[ $rounds =~ ^[1-9][0-9]*$ ]] || fail "ROUNDS must be a positive number, not '$rounds'"

"$here/make_bench_audio.sh" "$work/audio" >&2
mkdir -p "$work"
run=$(mktemp -d "$work/silence.XXXXXX")
trap 'rm -rf "$run"' EXIT
trap 'exit 130' INT TERM
times="5:00,10:00,15:00,20:00,25:00,30:00,35:00,40:00,45:00,50:00,55:00"

# measure NAME COMMAND...: appends "wall cpu" to $run/NAME.
measure() {
    local name=$1 stamp="$run/stamp"
    shift
    rm -rf "$run/out" && mkdir "$run/out"
    /usr/bin/time -f '%e %U %S' -o "$stamp" "$@" </dev/null >"$run/log" 2>&1 ||
        { tail -n 20 "$run/log" >&2; fail "failed: $*"; }
    awk '{ print $1, $2 + $3 }' "$stamp" >> "$run/$name"
    rm -rf "$run/out"
}

median() {
    awk -v k="$2" '{ print $k }' "$run/$1" | sort -g |
        awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

for c in "${cases[@]}"; do cat "$work/audio/$c.flac" > /dev/null; done
round=1
while [ "$round" -le "$rounds" ]; do
    for c in "${cases[@]}"; do
        in="$work/audio/$c.flac"
        measure "$c.reencode" "$ffmpeg" -nostdin -loglevel error -y -i "$in" -c:v copy "$run/out/whole.flac"
        measure "$c.decode" "$ffmpeg" -nostdin -loglevel error -i "$in" -map 0:a -f null -
        for mode in encoded copy; do
            extra=()
            [ "$mode" = copy ] && extra=(--copy)
            measure "$c.$mode.at" "$split" -q --at "$times" "${extra[@]}" --out "$run/out" "$in"
            measure "$c.$mode.silence" "$split" -q --silence 2 "${extra[@]}" --out "$run/out" "$in"
        done
        echo "round $round/$rounds $c done" >&2
    done
    round=$((round + 1))
done

echo "program:  $split"
echo "ffmpeg:   $("$ffmpeg" -version | head -n 1)"
echo "machine:  $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg) at the end, $(date '+%F %T')"
echo "rounds:   $rounds (medians; wall s / CPU s)"
echo
printf '%-10s %-8s %13s %13s %13s %13s %13s %15s %15s\n' case mode "re-encode" "decode" "at" \
    "silence" "extra" "extra/decode" "silence/re-enc"
for c in "${cases[@]}"; do
    for mode in encoded copy; do
        awk -v c="$c" -v m="$mode" \
            -v rw="$(median "$c.reencode" 1)" -v rc="$(median "$c.reencode" 2)" \
            -v dw="$(median "$c.decode" 1)" -v dc="$(median "$c.decode" 2)" \
            -v aw="$(median "$c.$mode.at" 1)" -v ac="$(median "$c.$mode.at" 2)" \
            -v sw="$(median "$c.$mode.silence" 1)" -v sc="$(median "$c.$mode.silence" 2)" 'BEGIN {
            printf "%-10s %-8s %6.2f/%6.2f %6.2f/%6.2f %6.2f/%6.2f %6.2f/%6.2f %6.2f/%6.2f %7.2f/%7.2f %7.2f/%7.2f\n",
                c, m, rw, rc, dw, dc, aw, ac, sw, sc, sw - aw, sc - ac,
                (dw > 0 ? (sw - aw) / dw : 0), (dc > 0 ? (sc - ac) / dc : 0),
                (rw > 0 ? sw / rw : 0), (rc > 0 ? sc / rc : 0) }'
    done
done
