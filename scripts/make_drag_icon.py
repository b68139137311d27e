#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the pointer the file list shows while a row is dragged up or down (a
row between two arrows, 32 x 32, 32-bit colour with alpha) and writes it as a
Windows icon file; the pointer's hot spot is the picture's centre:

    python3 scripts/make_drag_icon.py data/drag.ico
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_hand_cursor import image_file_bytes  # noqa: E402

SIZE = 32
CENTRE = 15
OUTLINE = (0, 0, 0, 255)
FILL = (255, 255, 255, 255)
ROW = (51, 122, 204, 255)
CLEAR = (0, 0, 0, 0)


def in_row(x, y):
    return 13 <= y <= 18 and abs(x - CENTRE) <= 9


def in_arrows(x, y):
    reach = abs(x - CENTRE)
    if 3 <= y <= 9:  # upper head, widening downwards
        return reach <= y - 3
    if 22 <= y <= 28:  # lower head, narrowing downwards
        return reach <= 28 - y
    return 10 <= y <= 21 and reach <= 2


def inside(x, y):
    return in_row(x, y) or in_arrows(x, y)


def pixel(x, y):
    if in_row(x, y):
        # The row keeps its own edge so that it stands out from the shaft.
        edge = y in (13, 18) or abs(x - CENTRE) == 9
        return OUTLINE if edge else ROW
    if in_arrows(x, y):
        return FILL
    near = any(inside(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1))
    return OUTLINE if near else CLEAR


if __name__ == "__main__":
    with open(sys.argv[1] if len(sys.argv) > 1 else "drag.ico", "wb") as out:
        out.write(image_file_bytes(pixel, SIZE))
