#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes the copy cutter's own frame code against libFLAC (fuzz/): builds the
# targets with Clang's libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/ (or $FUZZ_BUILD_DIR), makes the
# seed inputs from libFLAC's encoder, and runs each target for FUZZ_SECONDS
# (default 60). The corpus each run grows is kept in build-fuzz/corpus/ and
# the next run starts from it, and from the inputs that once showed a fault
# (fuzz/findings/<target>/). A fault stops the run; the input that shows it
# is left in build-fuzz/crashes/ (make it a row of the ordinary tests, and
# keep it in fuzz/findings/<target>/).
#
#   bash scripts/fuzz.sh                               every target, 60 s each
#   FUZZ_SECONDS=1800 bash scripts/fuzz.sh fuzz_frame_decoder
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_frame_decoder fuzz_copy_cut)

stop() {
    printf 'fuzz.sh: %s\n' "$*" >&2
    exit 1
}
command -v clang++ >/dev/null || stop "clang++ not found; run scripts/setup.sh"
[[ $seconds =~ ^[0-9]+$ ]] || stop "FUZZ_SECONDS must be a number of seconds, not '$seconds'"

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
# The compiler by its full path: a name that differs from the one in the
# cache would make CMake start the build afresh.
sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
cmake -S "$root" -B "$work" -DTESSALINE_FUZZ=ON -DBUILD_TESTING=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$(command -v clang++)" \
    -DCMAKE_CXX_FLAGS="$sanitizers -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" "${launcher[@]}" >/dev/null
cmake --build "$work" -j"$(nproc)" --target make_fuzz_seeds "${targets[@]}" ||
    stop "the fuzz build failed"

# Seeds (made again when their maker changed): frames at 44.1 kHz for the
# decoder; for the cut, a low rate, so that a short stream makes several
# one-second pieces.
seeds="$work/seeds"
if [ ! "$seeds/.complete" -nt "$work/bin/make_fuzz_seeds" ]; then
    rm -rf "$seeds"
    mkdir -p "$seeds/fuzz_frame_decoder" "$seeds/fuzz_copy_cut"
    "$work/bin/make_fuzz_seeds" "$seeds/fuzz_frame_decoder" 44100 5000
    "$work/bin/make_fuzz_seeds" "$seeds/fuzz_copy_cut" 1000 2500
    touch "$seeds/.complete"
fi

# A hang is an input that runs for minutes: on a machine shared with builds an
# input of 50 ms has waited 20 s for a core (under nice, with the sanitizers
# handing memory back), and a shorter limit would call that a fault.
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for target in "${targets[@]}"; do
    [ -d "$seeds/$target" ] || stop "unknown target '$target'"
    corpus="$work/corpus/$target"
    findings=()
    if [ -d "$root/fuzz/findings/$target" ]; then findings=("$root/fuzz/findings/$target"); fi
    mkdir -p "$corpus" "$work/crashes"
    printf '\n== %s for %d s\n' "$target" "$seconds"
    log="$work/$target.log"
    if ! "$work/bin/$target" -max_total_time="$seconds" -max_len=65536 -timeout=120 \
        -rss_limit_mb=3072 -print_final_stats=1 -artifact_prefix="$work/crashes/$target-" \
        "$corpus" "$seeds/$target" "${findings[@]}" >"$log" 2>&1; then
        tail -n 60 "$log" >&2
        stop "$target found a fault: the input is in $work/crashes/ (full log: $log)"
    fi
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)|^#[0-9]+.*DONE' "$log" || true
done
