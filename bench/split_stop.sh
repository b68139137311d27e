#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a user feels while a long FLAC file is cut: the window's longest time
# without handling its events during a whole run, how soon the run stops when
# the window is closed in the middle of it, and how soon tessaline-split ends
# after Ctrl+C (SIGINT); once re-encoding, once as a lossless copy. Uses the
# album of bench/make_bench_audio.sh.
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

# A lossless copy of the hour takes about a second: it is stopped sooner.
stop_after() { if [ "$1" = copy ]; then echo 0.4; else echo 2; fi; }
for mode in encode copy; do
    window_args=() split_args=()
    if [ "$mode" = copy ]; then window_args=(--copy) split_args=(--copy); fi
    after=$(stop_after "$mode")
    rm -rf "${out:?}"/* "$out"/.[!.]* 2>/dev/null || true
    echo "[$mode] window, whole run every 5:00:  $("$window" "${window_args[@]}" "$out" "$album" 2>/dev/null)"
    rm -rf "${out:?}"/* "$out"/.[!.]* 2>/dev/null || true
    echo "[$mode] window closed after $after s:     $("$window" "${window_args[@]}" --close-after "$after" "$out" "$album" 2>/dev/null)"
    echo "  left behind: $(ls -A "$out" | wc -l) files, $(ls -A "$out" | grep -c '^\.' || true) partial"

    for round in 1 2 3; do
        rm -rf "${out:?}"/* "$out"/.[!.]* 2>/dev/null || true
        "$split" "${split_args[@]}" --every 5:00 --out "$out" "$album" 2>/dev/null &
        pid=$!
        sleep "$after"
        start=$(date +%s%N)
        kill -INT "$pid"
        status=0
        wait "$pid" || status=$?
        ms=$(( ($(date +%s%N) - start) / 1000000 ))
        echo "[$mode] tessaline-split, Ctrl+C after $after s (round $round): exit $status after $ms ms," \
             "$(ls -A "$out" | grep -c '^\.' || true) partial files left"
    done
done
