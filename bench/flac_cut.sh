#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cutting long FLAC files with a front cover, as users have them, against one
# ffmpeg re-encode of the whole file (the cost of reading and writing every
# sample once):
#
#   album-60m   60 min stereo 44.1 kHz, every 5:00   (12 pieces)
#   album-10m   10 min stereo 44.1 kHz, every 0:05   (120 pieces: many small ones)
#   book-3h     3 h mono 22.05 kHz, every 5:00       (36 pieces)
#   book-60m    1 h mono 22.05 kHz, every 5:00       (12 pieces)
#
# Each input is a whole number of pieces long; a count one above that means a
# last piece with no audio (cover and tags only), as the ffmpeg way makes.
#
# book-3h against book-60m shows whether the cost grows with the length (3.0)
# or faster. Inputs come from bench/make_bench_audio.sh (made on the first run
# and kept in WORK_DIR/audio).
#
# Each round runs every case once; within a case the re-encode and the cut run
# side by side, their order swapped every round, so that other work on the
# machine weighs on both alike. Per case the table shows the medians over the
# rounds of: wall time, cut / re-encode, the cut's CPU time (user + sys,
# children included; it weighs less than wall time when the machine is busy),
# CPU time / wall time, peak RSS (of the largest single process: a child
# ffmpeg counts, the sum of several does not), and the pieces' count and total
# size against the input's. Progress goes to stderr, the table to stdout.
#
#   bench/flac_cut.sh [WORK_DIR]        default ${TMPDIR:-/tmp}/tessaline-bench
#
# Environment:
#   TESSALINE_SPLIT   the program to measure (default: build/bin/tessaline-split)
#   SPLIT_ARGS        more options for it, e.g. "--compression 0"
#   ROUNDS            rounds (default 3)
#   CASES             the cases to run, e.g. "album-60m book-3h" (default all)
#   TESSALINE_FFMPEG  the ffmpeg to use (default ffmpeg)
#
# Example: bench/flac_cut.sh > /tmp/bench-new.txt
#          SPLIT_ARGS="--copy" bench/flac_cut.sh     (lossless copy; add --no-md5 too)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=${1:-${TMPDIR:-/tmp}/tessaline-bench}
split=${TESSALINE_SPLIT:-$here/../build/bin/tessaline-split}
ffmpeg=${TESSALINE_FFMPEG:-ffmpeg}
rounds=${ROUNDS:-3}
read -r -a split_args <<< "${SPLIT_ARGS:-}"
all_cases="album-60m album-10m book-3h book-60m"
read -r -a cases <<< "${CASES:-$all_cases}"

fail() { echo "flac_cut.sh: $*" >&2; exit 1; }
[ -x "$split" ] || fail "no program at $split (build the tessaline-split target, or set TESSALINE_SPLIT)"
command -v "$ffmpeg" >/dev/null 2>&1 || fail "ffmpeg not found ($ffmpeg); install ffmpeg"
[ -x /usr/bin/time ] || fail "/usr/bin/time not found; install it: apt-get install time"
[[ $rounds =~ ^[1-9][0-9]*$ ]] || fail "ROUNDS must be a positive number, not '$rounds'"
for c in "${cases[@]}"; do
    [[ " $all_cases " == *" $c "* ]] || fail "unknown case '$c' (cases: $all_cases)"
done

"$here/make_bench_audio.sh" "$work/audio" >&2

# A folder of this run's own, removed on exit; the made inputs stay.
mkdir -p "$work"
run=$(mktemp -d "$work/run.XXXXXX")
trap 'rm -rf "$run"' EXIT
trap 'exit 130' INT TERM
out="$run/pieces"
whole="$run/whole.flac"

input_of() { echo "$work/audio/$1.flac"; }
every_of() { case $1 in album-10m) echo 0:05 ;; *) echo 5:00 ;; esac; }
full_of() {
    case $1 in album-60m | book-60m) echo 12 ;; album-10m) echo 120 ;; book-3h) echo 36 ;; esac
}

# measure NAME LOG COMMAND...: runs COMMAND under /usr/bin/time and appends
# "wall user sys maxrss_kb" to $run/NAME.times; stops the benchmark, with the
# end of COMMAND's output, when COMMAND fails.
measure() {
    local name=$1 log=$2 stamp="$run/stamp"
    shift 2
    if ! /usr/bin/time -f '%e %U %S %M' -o "$stamp" "$@" </dev/null >"$log" 2>&1; then
        echo "flac_cut.sh: failed: $*" >&2
        tail -n 20 "$log" >&2
        grep -v '^[0-9. ]*$' "$stamp" >&2 || true
        exit 1
    fi
    tail -n 1 "$stamp" >> "$run/$name.times"
    tail -n 1 "$stamp"
}

reencode() {
    rm -f "$whole"
    measure "$1.reencode" "$run/reencode.log" \
        "$ffmpeg" -nostdin -loglevel error -y -i "$(input_of "$1")" -c:v copy "$whole"
    rm -f "$whole"
}

cut_file() {
    rm -rf "$out"
    mkdir "$out"
    measure "$1.cut" "$run/cut.log" \
        "$split" --every "$(every_of "$1")" --out "$out" "${split_args[@]}" "$(input_of "$1")"
    find "$out" -type f -printf '%s\n' |
        awk '{ n++; s += $1 } END { print n + 0, s + 0 }' > "$run/$1.pieces"
    rm -rf "$out"
}

# Read the inputs once, so that every run starts with them in the cache.
for c in "${cases[@]}"; do cat "$(input_of "$c")" > /dev/null; done

{
    echo "program:   $split ${split_args[*]}"
    echo "ffmpeg:    $("$ffmpeg" -version | head -n 1)"
    echo "machine:   $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg) at start, $(date '+%F %T')"
} > "$run/header"

round=1
while [ "$round" -le "$rounds" ]; do
    for c in "${cases[@]}"; do
        if [ $((round % 2)) -eq 1 ]; then
            r=$(reencode "$c")
            s=$(cut_file "$c")
        else
            s=$(cut_file "$c")
            r=$(reencode "$c")
        fi
        read -r n bytes < "$run/$c.pieces"
        printf 'round %d/%d %-9s every %-4s  re-encode %6.2f s  cut %7.2f s  %d pieces\n' \
            "$round" "$rounds" "$c" "$(every_of "$c")" "${r%% *}" "${s%% *}" "$n" >&2
        full=$(full_of "$c")
        [ "$n" -eq "$full" ] || [ "$n" -eq $((full + 1)) ] ||
            echo "  note: $n pieces, $full (or $((full + 1)) with an empty last one) expected" >&2
    done
    round=$((round + 1))
done

# median FILE COLUMN: the median of one column of a .times file (1 wall,
# 4 peak RSS), for COLUMN cpus of user + sys, for COLUMN cpu of that / wall.
median() {
    awk -v k="$2" '{
        if (k == "cpus") print $2 + $3
        else if (k == "cpu") print ($1 > 0 ? ($2 + $3) / $1 : 0)
        else print $k }' "$1" |
        sort -g | awk '{ v[NR] = $1 }
            END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

cat "$run/header"
echo "rounds:    $rounds (medians)"
echo
printf '%-9s %-5s %6s %8s %8s %7s %8s %8s %8s %7s %9s %9s %6s\n' \
    case every pieces "re-enc" "cut" "cut/" "cut CPU" "cpu/wall" "cpu/wall" "RSS MB" "pieces" "input" "size"
printf '%-9s %-5s %6s %8s %8s %7s %8s %8s %8s %7s %9s %9s %6s\n' \
    "" "" "" "s" "s" "re-enc" "s" "re-enc" "cut" "cut" "MB" "MB" "ratio"
for c in "${cases[@]}"; do
    read -r n bytes < "$run/$c.pieces"
    awk -v c="$c" -v e="$(every_of "$c")" -v n="$n" -v pb="$bytes" \
        -v ib="$(stat -c %s "$(input_of "$c")")" \
        -v rw="$(median "$run/$c.reencode.times" 1)" -v rc="$(median "$run/$c.reencode.times" cpu)" \
        -v cw="$(median "$run/$c.cut.times" 1)" -v cc="$(median "$run/$c.cut.times" cpu)" \
        -v cs="$(median "$run/$c.cut.times" cpus)" -v cm="$(median "$run/$c.cut.times" 4)" 'BEGIN {
        printf "%-9s %-5s %6d %8.2f %8.2f %7.2f %8.2f %8.2f %8.2f %7.0f %9.1f %9.1f %6.3f\n",
            c, e, n, rw, cw, (rw > 0 ? cw / rw : 0), cs, rc, cc, cm / 1024, pb / 1e6, ib / 1e6, pb / ib }'
done
if [ -s "$run/book-3h.cut.times" ] && [ -s "$run/book-60m.cut.times" ]; then
    awk -v c3="$(median "$run/book-3h.cut.times" 1)" -v c1="$(median "$run/book-60m.cut.times" 1)" \
        -v s3="$(median "$run/book-3h.cut.times" cpus)" -v s1="$(median "$run/book-60m.cut.times" cpus)" \
        -v r3="$(median "$run/book-3h.reencode.times" 1)" -v r1="$(median "$run/book-60m.reencode.times" 1)" 'BEGIN {
        printf "\nlength 3h / 1h (3.00 = linear): cut %.2f (CPU time %.2f), re-encode %.2f\n",
            (c1 > 0 ? c3 / c1 : 0), (s1 > 0 ? s3 / s1 : 0), (r1 > 0 ? r3 / r1 : 0) }'
fi
