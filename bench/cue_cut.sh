#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# An album image cut at its cue sheet's tracks against the same image cut
# into pieces of one length, both as a lossless copy: what finding, reading
# and planning by the sheet costs on top of the cut itself.
#
#   album-70m   70 min stereo 44.1 kHz with a front cover, a CUESHEET block
#               and album-70m.cue beside it: 14 tracks of 3:10 to 6:55, gaps
#               (INDEX 00) before every other one
#   --cue --copy  against  --every 5:00 --copy   (14 pieces each)
#
# The image is album-60m and album-10m of bench/make_bench_audio.sh one after
# the other, made on the first run and kept in WORK_DIR/audio. Each round runs
# both cuts, their order swapped every round; the table gives the medians of
# wall time and CPU time (user + sys) and their ratio, cue / every.
#
#   bench/cue_cut.sh [WORK_DIR]        default ${TMPDIR:-/tmp}/tessaline-bench
#
# Environment: TESSALINE_SPLIT (default build/bin/tessaline-split), ROUNDS
# (default 5), SPLIT_ARGS (more options for both, e.g. "--no-md5").
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=${1:-${TMPDIR:-/tmp}/tessaline-bench}
split=${TESSALINE_SPLIT:-$here/../build/bin/tessaline-split}
rounds=${ROUNDS:-5}
read -r -a split_args <<< "${SPLIT_ARGS:-}"

fail() { echo "cue_cut.sh: $*" >&2; exit 1; }
[ -x "$split" ] || fail "no program at $split (build the tessaline-split target, or set TESSALINE_SPLIT)"
command -v metaflac >/dev/null 2>&1 || fail "metaflac not found; install flac"
[ -x /usr/bin/time ] || fail "/usr/bin/time not found; install it: apt-get install time"
[[ $rounds =~ ^[1-9][0-9]*$ ]] || fail "ROUNDS must be a positive number, not '$rounds'"

"$here/make_bench_audio.sh" "$work/audio" >&2
audio="$work/audio"
image="$audio/album-70m.flac"
sheet="$audio/album-70m.cue"
if [ ! -s "$image" ]; then
    echo "making album-70m.flac ..." >&2
    partial="$audio/.partial-album-70m.flac"
    trap 'rm -f "$partial"' EXIT
    ffmpeg -nostdin -hide_banner -loglevel error -y -i "$audio/album-60m.flac" \
        -i "$audio/album-10m.flac" -i "$audio/cover.jpg" \
        -filter_complex '[0:a][1:a]concat=n=2:v=0:a=1[a]' -map '[a]' -map 2 -c:v copy \
        -disposition:v attached_pic -metadata title="Album Image" -metadata artist=Bench \
        -f flac "$partial"
    # Track lengths in seconds, 70 minutes in all.
    lengths=(190 415 250 300 205 380 270 330 225 395 280 310 235 415)
    {
        echo 'REM GENRE Bench'
        echo 'REM DATE 2026'
        echo 'PERFORMER "Bench"'
        echo 'TITLE "Seventy Minutes"'
        echo 'FILE "album-70m.wav" WAVE'
        at=0
        for k in "${!lengths[@]}"; do
            printf '  TRACK %02d AUDIO\n    TITLE "Track number %d"\n' $((k + 1)) $((k + 1))
            if [ "$k" -gt 0 ] && [ $((k % 2)) -eq 0 ]; then
                gap=$((at - 2))
                printf '    INDEX 00 %02d:%02d:00\n' $((gap / 60)) $((gap % 60))
            fi
            printf '    INDEX 01 %02d:%02d:%02d\n' $((at / 60)) $((at % 60)) $((k * 5 % 75))
            at=$((at + lengths[k]))
        done
    } > "$sheet"
    metaflac --import-cuesheet-from="$sheet" "$partial"
    mv -f "$partial" "$image"
    trap - EXIT
fi

mkdir -p "$work"
run=$(mktemp -d "$work/run.XXXXXX")
trap 'rm -rf "$run"' EXIT
trap 'exit 130' INT TERM

measure() {
    local name=$1
    shift
    rm -rf "$run/out"
    mkdir "$run/out"
    /usr/bin/time -f '%e %U %S' -o "$run/stamp" "$split" --copy --out "$run/out" \
        "${split_args[@]}" "$@" "$image" </dev/null >"$run/log" 2>&1 ||
        { tail -n 20 "$run/log" >&2; fail "failed: $split $*"; }
    tail -n 1 "$run/stamp" >> "$run/$name.times"
    local n
    n=$(find "$run/out" -name '*.flac' | wc -l)
    [ "$n" -eq 14 ] || fail "$name made $n pieces, 14 expected"
    tail -n 1 "$run/stamp"
}

cat "$image" > /dev/null
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
for round in $(seq 1 "$rounds"); do
    if [ $((round % 2)) -eq 1 ]; then
        c=$(measure cue --cue); e=$(measure every --every 5:00)
    else
        e=$(measure every --every 5:00); c=$(measure cue --cue)
    fi
    printf 'round %d/%d  cue %6.2f s  every %6.2f s\n' "$round" "$rounds" "${c%% *}" "${e%% *}" >&2
done

median() {
    awk -v k="$2" '{ print (k == "cpu" ? $2 + $3 : $1) }' "$1" | sort -g |
        awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo "program:   $split --copy ${split_args[*]}"
echo "machine:   $(nproc) CPUs, load $load_start at start, $(cut -d' ' -f1-3 /proc/loadavg) at end, $(date '+%F %T')"
echo "rounds:    $rounds (medians)"
awk -v cw="$(median "$run/cue.times" 1)" -v ew="$(median "$run/every.times" 1)" \
    -v cc="$(median "$run/cue.times" cpu)" -v ec="$(median "$run/every.times" cpu)" 'BEGIN {
    printf "%-22s %8s %8s\n", "", "wall s", "CPU s"
    printf "%-22s %8.2f %8.2f\n", "--cue --copy", cw, cc
    printf "%-22s %8.2f %8.2f\n", "--every 5:00 --copy", ew, ec
    printf "%-22s %8.3f %8.3f\n", "cue / every", (ew > 0 ? cw / ew : 0), (ec > 0 ? cc / ec : 0) }'
