#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that common decoders read the pieces of a lossless copy cut
# (variable-blocksize streams) to the input's samples: libFLAC (flac -t,
# flac -d), ffmpeg, GStreamer (flacparse ! flacdec), sox, libsndfile
# (sndfile-convert) and mpv, each piece whole and, where the tool can, from a
# point inside it (ffmpeg -ss, flac --skip, sox trim, mpv --start). Decoders
# that are not installed are listed as such. Prints one line per check and a
# summary; exits 1 when a decoder read a piece wrongly.
#
#   scripts/check_copy_decoders.sh [WORK_DIR]     default: a temporary folder, removed
#
# Environment:
#   TESSALINE_SPLIT   the program (default: build/bin/tessaline-split)
#   SPLIT_ARGS        more options for the cut (default none; try --no-md5)
#
# Inputs (made with ffmpeg, 30 s each, a front cover): 24-bit stereo 96 kHz cut
# every 0:07 and 16-bit stereo 44.1 kHz cut every 0:05: every cut falls inside
# a frame, so each piece starts and ends with frames encoded again.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
split=${TESSALINE_SPLIT:-$here/../build/bin/tessaline-split}
read -r -a split_args <<< "${SPLIT_ARGS:-}"
fail() { echo "check_copy_decoders.sh: $*" >&2; exit 2; }
[ -x "$split" ] || fail "no program at $split (build tessaline-split, or set TESSALINE_SPLIT)"
for tool in ffmpeg flac metaflac cmp dd; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool not found"
done
if [ $# -ge 1 ]; then
    work=$1
    mkdir -p "$work"
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
has() { command -v "$1" >/dev/null 2>&1; }
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

bad=0
report() { # DECODER CHECK RESULT
    printf '%-46s %-11s %s\n' "$1" "$2" "$3"
    case $3 in DIFFERENT* | failed*) bad=1 ;; esac
}

# same FILE REFERENCE: "same samples" or where they part.
same() {
    if [ ! -s "$1" ]; then
        echo "failed (no output)"
    elif cmp -s "$1" "$2"; then
        echo "same samples"
    else
        echo "DIFFERENT ($(cmp "$1" "$2" 2>&1 | head -n 1 | sed 's/.*: //'))"
    fi
}

ff -f lavfi -i "color=c=orange:s=600x600,noise=alls=40:allf=t" -frames:v 1 "$work/cover.jpg"

check_case() { # NAME BITS RATE EVERY
    local name=$1 bits=$2 rate=$3 every=$4 dir="$work/$1"
    local fmt=s16 width=2
    [ "$bits" = 24 ] && fmt=s32 && width=3
    rm -rf "$dir/out"
    mkdir -p "$dir/out"
    ff -f lavfi -i "sine=f=331:r=$rate:d=30" -f lavfi -i "anoisesrc=r=$rate:d=30:a=0.05:c=pink" \
        -i "$work/cover.jpg" \
        -filter_complex "[0][1]amix=inputs=2,aformat=channel_layouts=stereo[a]" \
        -map "[a]" -map 2 -c:v copy -disposition:v attached_pic -c:a flac \
        -sample_fmt "$fmt" -bits_per_raw_sample "$bits" -metadata title="Check" "$dir/in.flac"
    "$split" --copy "${split_args[@]}" --every "$every" --out "$dir/out" "$dir/in.flac" \
        > "$dir/split.log" 2>&1 || { cat "$dir/split.log"; fail "the cut of $name failed"; }
    flac -s -d -f --force-raw-format --endian=little --sign=signed -o "$dir/in.raw" "$dir/in.flac"
    local frame=$((2 * width)) start=0 n=0 piece
    echo "== $name: $bits-bit stereo $rate Hz, every $every, $(ls "$dir/out" | wc -l) pieces"
    for piece in "$dir"/out/*.flac; do
        n=$((n + 1))
        local total seek ref="$dir/ref.raw" got="$dir/got.raw" skip=$((rate * 5 / 2))
        total=$(metaflac --show-total-samples "$piece")
        dd if="$dir/in.raw" of="$ref" bs=1M iflag=skip_bytes,count_bytes \
            skip=$((start * frame)) count=$((total * frame)) status=none
        tail -c +$((skip * frame + 1)) "$ref" > "$dir/ref-seek.raw"
        local label="$name piece $n"

        if flac -s -t "$piece" 2> "$dir/t.log"; then
            report "$label: flac -t" whole "passes$(grep -q 'MD5' "$dir/t.log" && echo ' (no MD5)')"
        else
            report "$label: flac -t" whole "failed: $(head -n 1 "$dir/t.log")"
        fi
        rm -f "$got"
        flac -s -d -f --force-raw-format --endian=little --sign=signed -o "$got" "$piece" \
            2> /dev/null || true
        report "$label: flac -d" whole "$(same "$got" "$ref")"
        # seek: a piece shorter than 2.5 s has nothing to seek to.
        seek=yes
        [ "$total" -gt "$skip" ] || seek=""
        if [ -n "$seek" ]; then
            rm -f "$got"
            flac -s -d -f --skip="$skip" --force-raw-format --endian=little --sign=signed \
                -o "$got" "$piece" 2> /dev/null || true
            report "$label: flac -d --skip=$skip" "seek 2.5 s" "$(same "$got" "$dir/ref-seek.raw")"
        fi

        local pcm=s16le
        [ "$bits" = 24 ] && pcm=s24le
        rm -f "$got"
        ff -i "$piece" -f "$pcm" "$got" || true
        report "$label: ffmpeg" whole "$(same "$got" "$ref")"
        if [ -n "$seek" ]; then
            rm -f "$got"
            ff -ss 2.5 -i "$piece" -f "$pcm" "$got" || true
            report "$label: ffmpeg -ss 2.5" "seek 2.5 s" "$(same "$got" "$dir/ref-seek.raw")"
        fi

        if has gst-launch-1.0; then
            local caps=S16LE
            [ "$bits" = 24 ] && caps=S24LE
            rm -f "$got"
            gst-launch-1.0 -q filesrc location="$piece" ! flacparse ! flacdec ! audioconvert ! \
                "audio/x-raw,format=$caps" ! filesink location="$got" > /dev/null 2>&1 || true
            report "$label: GStreamer flacparse ! flacdec" whole "$(same "$got" "$ref")"
        else
            report "$label: GStreamer" whole "not installed, not checked"
        fi

        if has sox; then
            rm -f "$got"
            sox "$piece" -t raw -e signed -b "$bits" -L "$got" 2> /dev/null || true
            report "$label: sox" whole "$(same "$got" "$ref")"
            if [ -n "$seek" ]; then
                rm -f "$got"
                sox "$piece" -t raw -e signed -b "$bits" -L "$got" trim "${skip}s" 2> /dev/null ||
                    true
                report "$label: sox trim ${skip}s" "seek 2.5 s" \
                    "$(same "$got" "$dir/ref-seek.raw")"
            fi
        else
            report "$label: sox" whole "not installed, not checked"
        fi
        if has sndfile-convert; then
            rm -f "$got"
            sndfile-convert "-pcm$bits" "$piece" "$got" > /dev/null 2>&1 || true
            report "$label: libsndfile (sndfile-convert)" whole "$(same "$got" "$ref")"
        else
            report "$label: libsndfile" whole "not installed, not checked"
        fi

        if has mpv; then
            # mpv writes no 24-bit samples: those are compared as 32-bit ones.
            local mpv_format=s16 mpv_ref=$ref mpv_frame=$frame mpv_result
            if [ "$bits" = 24 ]; then
                mpv_format=s32 mpv_ref=$dir/ref32.raw mpv_frame=8
                ff -f s24le -ar "$rate" -ac 2 -i "$ref" -f s32le "$mpv_ref"
            fi
            tail -c +$((skip * mpv_frame + 1)) "$mpv_ref" > "$dir/mpv-seek.raw"
            # mpv's seek to a time may land one sample early (it does so with
            # re-encoded pieces too).
            tail -c +$(((skip - 1) * mpv_frame + 1)) "$mpv_ref" > "$dir/mpv-seek-early.raw"
            local mpv_args=(--no-config --really-quiet --no-video --ao=pcm
                --ao-pcm-waveheader=no "--audio-format=$mpv_format")
            rm -f "$got"
            mpv "${mpv_args[@]}" "--ao-pcm-file=$got" "$piece" > /dev/null 2>&1 || true
            report "$label: mpv" whole "$(same "$got" "$mpv_ref")"
            if [ -n "$seek" ]; then
                rm -f "$got"
                mpv "${mpv_args[@]}" --hr-seek=yes --start=2.5 "--ao-pcm-file=$got" "$piece" \
                    > /dev/null 2>&1 || true
                mpv_result=$(same "$got" "$dir/mpv-seek.raw")
                if [ "$mpv_result" != "same samples" ] &&
                    cmp -s "$got" "$dir/mpv-seek-early.raw"; then
                    mpv_result="same samples, from one sample early"
                fi
                report "$label: mpv --start=2.5" "seek 2.5 s" "$mpv_result"
            fi
        else
            report "$label: mpv" whole "not installed, not checked"
        fi
        start=$((start + total))
    done
    local all
    all=$(($(stat -c %s "$dir/in.raw") / frame))
    [ "$start" -eq "$all" ] || report "$name" "all pieces" "DIFFERENT ($start of $all samples)"
}

check_case hires 24 96000 0:07
check_case cd 16 44100 0:05
echo
echo "versions: $(flac --version), $(ffmpeg -version | head -n 1 | cut -d' ' -f1-3)," \
    "$(has gst-launch-1.0 && gst-launch-1.0 --version | sed -n 's/^GStreamer //p' | head -n 1 | sed 's/^/GStreamer /')," \
    "$(has sox && sox --version | sed 's/^sox: *//')," \
    "$(has sndfile-convert && dpkg-query -W -f 'libsndfile ${Version}' libsndfile1 2>/dev/null)," \
    "$(has mpv && mpv --no-config --version | head -n 1 | cut -d' ' -f1-2)"
if [ "$bad" -ne 0 ]; then
    echo "some decoders read a piece wrongly"
    exit 1
fi
echo "every decoder read every piece to the input's samples"
