#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the long FLAC inputs of the cutting benchmarks, with ffmpeg alone, the
# way users have them: music-like and audiobook-like audio, hours long, with a
# front cover picture and tags. Files that already exist are kept, so a second
# run costs nothing (remove the folder to make them again).
#
#   bench/make_bench_audio.sh [DIR]     default ${TMPDIR:-/tmp}/tessaline-bench/audio
#
# Makes in DIR:
#   cover.jpg       1400x1400 JPEG, about 360 KB (smooth noise over gradients)
#   album-60m.flac  60 min, stereo 44.1 kHz/16-bit: chords that change every 3 s
#                   over quiet pink noise, about 60% of the WAV size at level 5
#   album-10m.flac  the first 10 minutes of album-60m.flac
#   book-3h.flac    3 h, mono 22.05 kHz/16-bit: speech-like bursts of band-passed
#                   noise under a syllable/phrase envelope, with pauses over a
#                   faint room noise
#   book-60m.flac   the first hour of book-3h.flac
# Every FLAC holds cover.jpg as its front cover (attached_pic) and a title and
# artist tag. Set TESSALINE_FFMPEG to use another ffmpeg.
set -euo pipefail
dir=${1:-${TMPDIR:-/tmp}/tessaline-bench/audio}
ffmpeg=${TESSALINE_FFMPEG:-ffmpeg}
command -v "$ffmpeg" >/dev/null 2>&1 ||
    { echo "make_bench_audio.sh: ffmpeg not found ($ffmpeg); install ffmpeg" >&2; exit 1; }
command -v ffprobe >/dev/null 2>&1 ||
    { echo "make_bench_audio.sh: ffprobe not found; install ffmpeg" >&2; exit 1; }
mkdir -p "$dir"

# A file is made under a temporary name and renamed when complete, so that an
# interrupted run never leaves a short file that later runs would take as made.
partial=""
trap 'rm -f "$dir/.chords.wav"; [ -z "$partial" ] || rm -f "$partial"' EXIT
trap 'exit 130' INT TERM
ff() { "$ffmpeg" -nostdin -hide_banner -loglevel error -y "$@"; }

# produce NAME COMMAND...: runs COMMAND with the temporary path as its last
# argument unless DIR/NAME exists.
produce() {
    local name=$1
    shift
    if [ -s "$dir/$name" ]; then
        echo "kept   $name" >&2
        return
    fi
    echo "making $name ..." >&2
    partial="$dir/.partial-$name"
    "$@" "$partial"
    mv -f "$partial" "$dir/$name"
    partial=""
}

make_cover() {
    # Noise on a small gradient picture, scaled up: a texture that JPEG cannot
    # squeeze much, like a photo, without the megabytes of per-pixel noise.
    ff -f lavfi -i "gradients=s=175x175:c0=0x203060:c1=0xd08040:c2=0x40a070:n=3:seed=7,noise=alls=30:allf=u,scale=1400:1400:flags=bicubic" \
        -frames:v 1 -q:v 6 -pix_fmt yuvj420p -f mjpeg "$1"
}

make_album_60m() {
    # Chords: the root steps through four chords (0, +5, +7, +3 semitones) every
    # 3 s and the key moves every 48 s; each chord sounds with a decay. The two
    # sides differ in their partials. One 144 s cycle is made once (aevalsrc is
    # slow) and looped under an hour of independent pink noise per side.
    local k='mod(floor(t/3),4)'
    local s="(5*eq($k,1)+7*eq($k,2)+3*eq($k,3)+2*mod(floor(t/48),3))"
    local f="(110*pow(2,$s/12))"
    local e="(0.35+0.65*exp(-1.2*mod(t,3)))"
    local left="$e*(0.16*sin(2*PI*$f*t)+0.10*sin(2*PI*$f*1.2599*t)+0.09*sin(2*PI*$f*1.4983*t)+0.05*sin(2*PI*$f*4*t))"
    local right="$e*(0.13*sin(2*PI*$f*t*1.002)+0.11*sin(2*PI*$f*1.2599*t)+0.10*sin(2*PI*$f*2*t)+0.05*sin(2*PI*$f*3*t))"
    local cycle="$dir/.chords.wav"
    ff -f lavfi -i "aevalsrc=exprs='$left|$right':s=44100:d=144" -c:a pcm_f32le "$cycle"
    ff -stream_loop -1 -i "$cycle" -i "$dir/cover.jpg" \
        -f lavfi -i "anoisesrc=c=pink:r=44100:a=0.04:d=3600:seed=1" \
        -f lavfi -i "anoisesrc=c=pink:r=44100:a=0.04:d=3600:seed=2" \
        -filter_complex "[2][3]amerge=inputs=2[noise];[0:a][noise]amix=inputs=2:normalize=0:duration=shortest,aformat=sample_fmts=s16:sample_rates=44100:channel_layouts=stereo[a]" \
        -map '[a]' -map 1:v -c:v copy -disposition:v attached_pic \
        -metadata:s:v title=Cover -metadata:s:v "comment=Cover (front)" \
        -metadata title="Long Album" -metadata artist="Tessaline Bench" -metadata album="Bench Sessions" \
        -c:a flac -compression_level 5 -f flac "$1"
    rm -f "$cycle"
}

make_book_3h() {
    # Phrases with pauses (three slow sines over a threshold), syllables at
    # 4.3 Hz, a slow loudness drift; small frames so that the envelope is fine.
    local v='3*gt(sin(2*PI*t/7.3)+0.6*sin(2*PI*t/2.9)+0.3*sin(2*PI*t/17.1),-0.35)*(0.5+0.5*pow(sin(2*PI*4.3*t),2))*(0.7+0.3*sin(2*PI*t/1.7))'
    ff -f lavfi -i "anoisesrc=c=white:r=22050:a=0.5:d=10800:seed=3:nb_samples=256" -i "$dir/cover.jpg" \
        -f lavfi -i "anoisesrc=c=pink:r=22050:a=0.003:d=10800:seed=4" \
        -filter_complex "[0:a]bandpass=f=700:w=1.2:t=o,bandpass=f=1200:w=1.5:t=o,volume=eval=frame:volume='$v'[voice];[voice][2:a]amix=inputs=2:normalize=0:duration=shortest,aformat=sample_fmts=s16:sample_rates=22050:channel_layouts=mono[a]" \
        -map '[a]' -map 1:v -c:v copy -disposition:v attached_pic \
        -metadata:s:v title=Cover -metadata:s:v "comment=Cover (front)" \
        -metadata title="Long Book" -metadata artist="Tessaline Bench" \
        -c:a flac -compression_level 5 -f flac "$1"
}

# first SOURCE SECONDS OUT: the first SECONDS of SOURCE, picture and tags kept.
first() {
    ff -i "$dir/$1" -t "$2" -map 0 -map_metadata 0 -c:v copy -c:a flac -compression_level 5 -f flac "$3"
}

produce cover.jpg make_cover
produce album-60m.flac make_album_60m
produce album-10m.flac first album-60m.flac 600
produce book-3h.flac make_book_3h
produce book-60m.flac first book-3h.flac 3600

# Sizes, and each FLAC's size against the same audio as 16-bit WAV.
for name in cover.jpg album-60m.flac album-10m.flac book-3h.flac book-60m.flac; do
    path="$dir/$name"
    bytes=$(stat -c %s "$path")
    case $name in
    *.flac)
        read -r duration rate channels < <(ffprobe -v error -select_streams a:0 \
            -show_entries stream=sample_rate,channels:format=duration \
            -of default=noprint_wrappers=1:nokey=1 "$path" | paste -sd' ' |
            awk '{ print $3, $1, $2 }')
        awk -v n="$name" -v b="$bytes" -v d="$duration" -v r="$rate" -v c="$channels" 'BEGIN {
            printf "%-15s %10d bytes  %7.1f MB  %6.0f s  %d Hz x %d  %.1f%% of WAV\n",
                n, b, b / 1e6, d, r, c, 100 * b / (d * r * c * 2) }'
        ;;
    *) awk -v n="$name" -v b="$bytes" 'BEGIN { printf "%-15s %10d bytes  %7.1f MB\n", n, b, b / 1e6 }' ;;
    esac
done
