#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the menu icon data/icons/org.vorundel.Tessaline.svg to the PNG sizes
# that icon themes and software centres look for: 48, 64, 128 and 256 px
# (data/icons/org.vorundel.Tessaline-SIZE.png; the 128 px one is
# org.vorundel.Tessaline.png, also the window's icon). Needs rsvg-convert
# (librsvg2-bin). The PNGs are kept in the repository, so the build needs no
# converter.
#   bash scripts/make_icons.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
icons="$root/data/icons"

if ! command -v rsvg-convert >/dev/null; then
    echo "make_icons.sh: rsvg-convert is missing; apt-get install librsvg2-bin" >&2
    exit 2
fi
for size in 48 64 128 256; do
    name="org.vorundel.Tessaline-$size.png"
    [ "$size" = 128 ] && name=org.vorundel.Tessaline.png
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "$icons/$name" "$icons/org.vorundel.Tessaline.svg"
done
