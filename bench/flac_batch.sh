#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A batch of short FLAC files, as users queue a folder of tracks, against the
# hour in one file: 200 files of 30 s (stereo 44.1 kHz, each with the front
# cover and tags), every 0:10, in one tessaline-split run; beside it one
# ffmpeg re-encode per file (a shell loop) and the 60-minute album every 5:00.
# What it shows: whether a batch costs more per minute of audio than one long
# file, and whether the cores idle between files (CPU time / wall time; 2.00
# is both cores busy all the time on a 2-core machine).
#
# The 200 files are cut from bench/make_bench_audio.sh's album-60m.flac with
# ffmpeg (made on the first run and kept in WORK_DIR/batch). Each round runs
# the batch, the loop and the hour once, their order turned every round;
# the table shows medians over the rounds. Progress goes to stderr, the
# table to stdout.
#
#   bench/flac_batch.sh [WORK_DIR]      default ${TMPDIR:-/tmp}/tessaline-bench
#
# Environment:
#   TESSALINE_SPLIT   the program to measure (default: build/bin/tessaline-split)
#   SPLIT_ARGS        more options for it, e.g. "--copy"
#   ROUNDS            rounds (default 3)
#   FILES             files in the batch (default 200)
#   TESSALINE_FFMPEG  the ffmpeg to use (default ffmpeg)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=${1:-${TMPDIR:-/tmp}/tessaline-bench}
split=${TESSALINE_SPLIT:-$here/../build/bin/tessaline-split}
ffmpeg=${TESSALINE_FFMPEG:-ffmpeg}
rounds=${ROUNDS:-3}
files=${FILES:-200}
read -r -a split_args <<< "${SPLIT_ARGS:-}"

fail() { echo "flac_batch.sh: $*" >&2; exit 1; }
[ -x "$split" ] || fail "no program at $split (build the tessaline-split target, or set TESSALINE_SPLIT)"
command -v "$ffmpeg" >/dev/null 2>&1 || fail "ffmpeg not found ($ffmpeg); install ffmpeg"
[ -x /usr/bin/time ] || fail "/usr/bin/time not found; install it: apt-get install time"
[[ $rounds =~ ^[1-9][0-9]*$ ]] || fail "ROUNDS must be a positive number, not '$rounds'"
[[ $files =~ ^[1-9][0-9]*$ ]] || fail "FILES must be a positive number, not '$files'"

"$here/make_bench_audio.sh" "$work/audio" >&2
album="$work/audio/album-60m.flac"

# The batch: file k holds the album's 30 s from (k mod 120) x 30 s on, with
# its cover; made under a temporary name so that a stopped run leaves none
# half made.
batch="$work/batch"
mkdir -p "$batch"
made=0
for ((k = 1; k <= files; k++)); do
    name=$(printf '%s/track-%03d.flac' "$batch" "$k")
    [ -s "$name" ] && continue
    "$ffmpeg" -nostdin -loglevel error -y -ss $(((k - 1) % 120 * 30)) -t 30 -i "$album" \
        -c:v copy -c:a flac "$name.part.flac"
    mv "$name.part.flac" "$name"
    made=$((made + 1))
done
[ "$made" -eq 0 ] || echo "made $made batch files in $batch" >&2
inputs=()
for ((k = 1; k <= files; k++)); do inputs+=("$(printf '%s/track-%03d.flac' "$batch" "$k")"); done

run=$(mktemp -d "$work/run.XXXXXX")
trap 'rm -rf "$run"' EXIT
trap 'exit 130' INT TERM

# measure NAME COMMAND...: appends "wall user sys maxrss_kb" to $run/NAME.times.
measure() {
    local name=$1 stamp="$run/stamp"
    shift
    if ! /usr/bin/time -f '%e %U %S %M' -o "$stamp" "$@" </dev/null >"$run/$name.log" 2>&1; then
        echo "flac_batch.sh: failed: $name" >&2
        tail -n 20 "$run/$name.log" >&2
        exit 1
    fi
    tail -n 1 "$stamp" >> "$run/$name.times"
}

loop() {
    local input
    for input in "${inputs[@]}"; do
        "$ffmpeg" -nostdin -loglevel error -y -i "$input" -c:v copy "$run/loop/whole.flac" || return 1
    done
}
side() {
    rm -rf "$run/out" "$run/loop"
    mkdir "$run/out" "$run/loop"
    case $1 in
    batch) measure batch "$split" --every 0:10 --out "$run/out" "${split_args[@]}" "${inputs[@]}" ;;
    hour) measure hour "$split" --every 5:00 --out "$run/out" "${split_args[@]}" "$album" ;;
    loop) measure loop bash -c "$(declare -p inputs run ffmpeg); $(declare -f loop); loop" ;;
    esac
    [ "$1" = loop ] || find "$run/out" -type f | wc -l > "$run/$1.pieces"
}

cat "${inputs[@]}" "$album" > /dev/null
for ((round = 1; round <= rounds; round++)); do
    if ((round % 2)); then order="batch loop hour"; else order="hour loop batch"; fi
    for s in $order; do side "$s"; done
    printf 'round %d/%d  batch %s s  loop %s s  hour %s s\n' "$round" "$rounds" \
        "$(tail -n 1 "$run/batch.times" | cut -d' ' -f1)" \
        "$(tail -n 1 "$run/loop.times" | cut -d' ' -f1)" \
        "$(tail -n 1 "$run/hour.times" | cut -d' ' -f1)" >&2
done

# median NAME KIND: wall, cpus (user + sys), cpu (that / wall) or rss (MB).
median() {
    awk -v k="$2" '{
        if (k == "wall") print $1
        else if (k == "cpus") print $2 + $3
        else if (k == "cpu") print ($1 > 0 ? ($2 + $3) / $1 : 0)
        else print $4 / 1024 }' "$run/$1.times" |
        sort -g | awk '{ v[NR] = $1 }
            END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "program:   $split ${split_args[*]}"
echo "ffmpeg:    $("$ffmpeg" -version | head -n 1)"
echo "machine:   $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-), $(date '+%F %T')"
echo "rounds:    $rounds (medians); batch: $files files of 30 s every 0:10 ($(cat "$run/batch.pieces") pieces)"
echo
printf '%-28s %8s %8s %8s %8s %10s\n' job "wall s" "CPU s" "CPU/wall" "RSS MB" "wall s/min"
for s in batch loop hour; do
    minutes=$(awk -v s="$s" -v f="$files" 'BEGIN { print (s == "hour") ? 60 : f / 2 }')
    awk -v s="$s" -v m="$minutes" -v w="$(median "$s" wall)" -v c="$(median "$s" cpus)" \
        -v r="$(median "$s" cpu)" -v mem="$(median "$s" rss)" 'BEGIN {
        label = (s == "batch") ? "batch, every 0:10" : (s == "loop") ? "ffmpeg loop over the batch" : "the hour, every 5:00"
        printf "%-28s %8.2f %8.2f %8.2f %8.0f %10.4f\n", label, w, c, r, mem, w / m }'
done
awk -v b="$(median batch wall)" -v l="$(median loop wall)" -v h="$(median hour wall)" \
    -v bc="$(median batch cpus)" -v hc="$(median hour cpus)" -v f="$files" 'BEGIN {
    printf "\nbatch / loop: %.3f   batch per minute / hour per minute: wall %.3f, CPU %.3f\n",
        b / l, (b / (f / 2)) / (h / 60), (bc / (f / 2)) / (hc / 60) }'
