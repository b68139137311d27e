#!/usr/bin/env bash
# What a user feels while a long FLAC file is cut: the window's longest time
# without handling its events during a whole run, how soon the run stops when
# the window is closed in the middle of it, and how soon tessaline-split ends
# after Ctrl+C (SIGINT). Uses the album of bench/make_bench_audio.sh.
#
#   bench/split_stop.sh [BUILD_DIR] [WORK_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
work=${2:-${TMPDIR:-/tmp}/tessaline-bench}
window="$build/bin/split_window_bench"
split="$build/bin/tessaline-split"
if [ ! -x "$window" ] || [ ! -x "$split" ]; then
    # The benchmarks are built only when asked for.
    cmake -S "$here/.." -B "$build" -DTESSALINE_BENCH=ON >/dev/null
    cmake --build "$build" -j"$(nproc)" --target split_window_bench tessaline-split
fi
"$here/make_bench_audio.sh" "$work/audio" >&2
album="$work/audio/album-60m.flac"

out=$(mktemp -d "${TMPDIR:-/tmp}/tessaline-stop.XXXXXX")
config=$(mktemp -d)
trap 'rm -rf "$out" "$config"' EXIT
export XDG_CONFIG_HOME="$config" XDG_RUNTIME_DIR="$config"

echo "window, whole run every 5:00:  $("$window" "$out" "$album" 2>/dev/null)"
rm -rf "${out:?}"/* "$out"/.[!.]* 2>/dev/null || true
echo "window closed after 2 s:       $("$window" --close-after 2 "$out" "$album" 2>/dev/null)"
echo "  left behind: $(ls -A "$out" | wc -l) files, $(ls -A "$out" | grep -c '^\.' || true) partial"

for round in 1 2 3; do
    rm -rf "${out:?}"/* "$out"/.[!.]* 2>/dev/null || true
    "$split" --every 5:00 --out "$out" "$album" 2>/dev/null &
    pid=$!
    sleep 2
    start=$(date +%s%N)
    kill -INT "$pid"
    status=0
    wait "$pid" || status=$?
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    echo "tessaline-split, Ctrl+C after 2 s (round $round): exit $status after $ms ms," \
         "$(ls -A "$out" | grep -c '^\.' || true) partial files left"
done
