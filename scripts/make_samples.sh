#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the example FLAC files in data/Samples/ that "Load Sample/Example Files"
# offers to a new user. Everything is synthesised with ffmpeg's aevalsrc, so
# anyone can make the same files again:
#
#     bash scripts/make_samples.sh [OUTPUT_FOLDER]
#
# Mono at 22050 Hz keeps the four files at a few hundred KB in all; -bitexact
# keeps the encoder's version out of the files so that a rerun changes nothing.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="${1:-$here/../data/Samples}"
mkdir -p "$out"
rate=22050

# Frequency in Hz of a note given in semitones above middle C (C4 = 0).
freq() { awk -v s="$1" 'BEGIN { printf "%.3f", 261.626 * 2 ^ (s / 12) }'; }

# One sounding note as an aevalsrc term: note SEMITONE START LENGTH GAIN ATTACK DECAY [HARMONICS]
# The note rises over ATTACK (seconds), dies away with the rate DECAY and is cut
# off 1.5 s after its length, when it is inaudible. HARMONICS is a list of
# "ratio:gain" pairs that colour the tone (1:1 is the plain sine).
note() {
  local semi=$1 start=$2 len=$3 gain=$4 attack=$5 decay=$6 harmonics=${7:-"1:1"}
  local f u tone="" pair ratio g
  f=$(freq "$semi")
  u="max(0,t-$start)"
  for pair in $harmonics; do
    ratio=${pair%%:*}
    g=${pair##*:}
    tone+="${tone:++}$g*sin(2*PI*$f*$ratio*$u)"
  done
  printf '+between(t,%s,%s)*%s*(1-exp(-%s/%s))*exp(-%s*%s)*(%s)' \
    "$start" "$(awk -v s="$start" -v l="$len" 'BEGIN { print s + l + 1.5 }')" \
    "$gain" "$u" "$attack" "$decay" "$u" "$tone"
}

# encode FILE SECONDS TRACK TITLE GENRE EXPRESSION
encode() {
  local file=$1 seconds=$2 track=$3 title=$4 genre=$5 expr=$6
  # A short fade at both ends so that no file starts or stops with a click.
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "aevalsrc='0${expr}':s=$rate:d=$seconds" \
    -af "afade=t=in:d=0.05,afade=t=out:st=$(awk -v d="$seconds" 'BEGIN { print d - 1.5 }'):d=1.5" \
    -c:a flac -compression_level 12 -sample_fmt s16 -fflags +bitexact -flags:a +bitexact \
    -metadata TITLE="$title" -metadata ARTIST="Tessaline" \
    -metadata ALBUM="Tessaline Sample Files" -metadata TRACKNUMBER="$track" -metadata TRACKTOTAL=4 \
    -metadata DATE="2026" -metadata GENRE="$genre" \
    -metadata DESCRIPTION="Synthesised with ffmpeg for Tessaline's sample files" \
    "$out/$file"
  echo "$out/$file"
}

# 1. Morning Chords: C - G/B - Am - F - C - Em - F - G, two seconds each, soft pads.
chords=("-12 4 7 12" "-13 2 7 11" "-15 0 4 9" "-19 0 5 9" "-12 4 7 12" "-8 4 7 11" "-19 0 5 9" "-17 2 7 11")
expr=""
for i in "${!chords[@]}"; do
  start=$((i * 2))
  for semi in ${chords[$i]}; do
    expr+=$(note "$semi" "$start" 2 0.11 0.12 0.9 "1:1 2:0.25 3:0.08")
  done
done
encode "01 Morning Chords.flac" 17 1 "Morning Chords" "Ambient" "$expr"

# 2. Pentatonic Walk: a plucked melody in C major pentatonic over a slow bass.
melody=(0 2 4 7 9 7 4 2 4 7 9 12 9 7 4 7 2 4 0 2 4 2 0 -3 0 2 4 7 4 2 0 0)
expr=""
for i in "${!melody[@]}"; do
  start=$(awk -v i="$i" 'BEGIN { print i * 0.5 }')
  expr+=$(note "${melody[$i]}" "$start" 0.5 0.22 0.005 3.5 "1:1 2:0.35 3:0.12 4:0.05")
done
bass=(-24 -19 -21 -17 -24 -19 -20 -24)
for i in "${!bass[@]}"; do
  expr+=$(note "${bass[$i]}" "$((i * 2))" 2 0.16 0.08 1.2 "1:1 2:0.2")
done
encode "02 Pentatonic Walk.flac" 18 2 "Pentatonic Walk" "Folk" "$expr"

# 3. Evening Bells: struck bells with the inharmonic partials of a real bell.
bells=(12 7 9 4 7 0 2 4 12 9)
expr=""
for i in "${!bells[@]}"; do
  start=$(awk -v i="$i" 'BEGIN { print i * 1.5 }')
  expr+=$(note "${bells[$i]}" "$start" 1.5 0.2 0.003 1.6 "0.5:0.4 1:1 1.19:0.35 1.5:0.25 2:0.3 2.74:0.12")
done
encode "03 Evening Bells.flac" 16 3 "Evening Bells" "Ambient" "$expr"

# 4. Little Waltz: bass on one, chord on two and three, with a tune on top.
waltz=("-24 4 7" "-17 2 7" "-15 0 4" "-19 0 5" "-24 4 7" "-17 2 5" "-24 4 7")
tune=(12 11 9 7 9 5 4 7 12 14 12)
expr=""
for i in "${!waltz[@]}"; do
  read -r root rest <<<"${waltz[$i]}"
  bar=$(awk -v i="$i" 'BEGIN { print i * 2.1 }')
  expr+=$(note "$root" "$bar" 0.7 0.2 0.01 2.2 "1:1 2:0.3")
  for beat in 1 2; do
    at=$(awk -v b="$bar" -v k="$beat" 'BEGIN { print b + k * 0.7 }')
    for semi in $rest; do
      expr+=$(note "$semi" "$at" 0.5 0.07 0.01 4 "1:1 2:0.2")
    done
  done
done
for i in "${!tune[@]}"; do
  start=$(awk -v i="$i" 'BEGIN { print i * 1.4 }')
  expr+=$(note "${tune[$i]}" "$start" 1.4 0.13 0.03 1.1 "1:1 2:0.15 3:0.1")
done
encode "04 Little Waltz.flac" 16 4 "Little Waltz" "Classical" "$expr"
