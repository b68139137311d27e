#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The cut preview's costs on the 60-minute stereo album with its cover: the
# levels' decode (wall, CPU, peak memory) beside one ffmpeg re-encode of the
# same file and tessaline-split --copy --no-md5's read of it, then the levels'
# memory scaled to 10 hours and the redraw after an option change.
#
#   bench/preview.sh [BUILD_DIR]     default ./build-bench (configured with -DTESSALINE_BENCH=ON)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build=${1:-$root/build-bench}
audio=${TMPDIR:-/tmp}/tessaline-bench/audio
ffmpeg=${TESSALINE_FFMPEG:-ffmpeg}
fail() { echo "preview.sh: $*" >&2; exit 1; }
[ -x /usr/bin/time ] || fail "/usr/bin/time not found; install it: apt-get install time"
if [ ! -x "$build/bin/preview_bench" ]; then
    cmake -S "$root" -B "$build" -DTESSALINE_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$build" --target preview_bench tessaline-split -j2 >/dev/null
fi
bash "$root/bench/make_bench_audio.sh" "$audio"
input=$audio/album-60m.flac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run NAME COMMAND...: the best of three wall times, with CPU and peak memory.
run() {
    local name=$1 best="" line
    shift
    for _ in 1 2 3; do
        /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" </dev/null >"$work/out" 2>&1 ||
            { cat "$work/out" >&2; fail "$name failed"; }
        line=$(tail -n 1 "$work/time")
        if [ -z "$best" ] || awk -v a="${line%% *}" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then
            best=$line
        fi
    done
    read -r wall user sys rss <<<"$best"
    printf '%-36s %6.2f s wall %6.2f s CPU %6.0f MB peak\n' "$name" "$wall" \
        "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" \
        "$(awk -v m="$rss" 'BEGIN { print m / 1024 }')"
}

echo "input: $input ($(du -m "$input" | cut -f1) MB), $(nproc) cores"
run "preview levels (preview_bench)" "$build/bin/preview_bench" "$input" 1
run "ffmpeg re-encode to FLAC" "$ffmpeg" -nostdin -loglevel error -y -i "$input" -map 0:a \
    -c:a flac "$work/whole.flac"
# A fresh folder each time: pieces already there are never replaced.
run "tessaline-split --copy --no-md5 (5:00)" bash -c \
    'rm -rf "$1" && mkdir -p "$1" && exec "$2" --copy --no-md5 --out "$1" "$3"' _ \
    "$work/copy" "$build/bin/tessaline-split" "$input"
echo
"$build/bin/preview_bench" "$input" 20
echo
cmake --build "$build" --target preview_window_bench -j2 >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bin/preview_window_bench" "$input" 2>/dev/null
