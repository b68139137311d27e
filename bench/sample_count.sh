#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The plan's sample count (one more read of the file's frames, as --dry-run
# and every plan of the whole file make it) against the cut itself, on the
# hour-long album of bench/make_bench_audio.sh, every 5:00: re-encoding,
# --copy and --copy --no-md5. Each line is one run under /usr/bin/time; the
# count runs ROUNDS times (default 3), the cuts once each.
#
#   bench/sample_count.sh [path/to/tessaline-split]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
split=${1:-$root/build/bin/tessaline-split}
audio=${TMPDIR:-/tmp}/tessaline-bench/audio
rounds=${ROUNDS:-3}
"$root/bench/make_bench_audio.sh" "$audio" >&2
album=$audio/album-60m.flac
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cat "$album" >/dev/null # the file in the page cache for every run alike
uptime
i=0
while [ "$i" -lt "$rounds" ]; do
    /usr/bin/time -f "count (--dry-run): wall %e s, user %U s, sys %S s" \
        "$split" --dry-run --every 5:00 --out "$out" "$album" >/dev/null
    i=$((i + 1))
done
for mode in "" "--copy" "--copy --no-md5"; do
    rm -rf "$out/pieces" && mkdir "$out/pieces"
    # shellcheck disable=SC2086 # $mode is one or two options
    /usr/bin/time -o "$out/time" -f "cut ${mode:-re-encoding}: wall %e s, user %U s, sys %S s" \
        "$split" $mode --every 5:00 --out "$out/pieces" "$album" >/dev/null 2>&1
    cat "$out/time"
done
uptime
