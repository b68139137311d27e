#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up time of the window: from the moment the program is started to the
# moment its window has been shown and painted (the program prints that moment
# when TESSALINE_STARTUP_STAMP is set, then quits). Goal: under 0.3 s.
#
#   bench/startup.sh [runs]          offscreen platform
#   bench/startup.sh --xvfb [runs]   a real X server (xvfb-run, package xvfb); the
#                                    X server's own start is not counted
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
program="$build/bin/tessaline"
mode=offscreen
case "${1:-}" in
--xvfb | --inner) mode="${1#--}"; shift ;;
esac
runs="${1:-20}"
[ -x "$program" ] || "$root/scripts/build.sh"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime"
export TESSALINE_STARTUP_STAMP=1

once() {
    # Prints the seconds from the start of the program to its shown window.
    local start shown
    start="$(date +%s.%N)"
    shown="$("$program" | sed -n 's/^shown //p')"
    awk -v shown="$shown" -v start="$start" 'BEGIN { printf "%.6f\n", shown - start }'
}

measure() {
    # The first run also makes the settings file; it counts like the others.
    for _ in $(seq "$runs"); do once; done
}

if [ "$mode" = inner ]; then
    measure
    exit
elif [ "$mode" = xvfb ]; then
    times="$(xvfb-run -a "$0" --inner "$runs")"
    platform="xcb (xvfb)"
else
    times="$(QT_QPA_PLATFORM=offscreen measure)"
    platform="offscreen"
fi

echo "$times" | sort -n | awk -v platform="$platform" '
    { t[NR] = $1 }
    END {
        median = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
        printf "start-up to shown window, %s, %d runs: median %.3f s, min %.3f s, max %.3f s\n",
               platform, NR, median, t[1], t[NR]
    }'
