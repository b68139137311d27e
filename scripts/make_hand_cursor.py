#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the program's hand pointer and writes it as a Windows cursor file
(32 x 32, 32-bit colour with alpha, hot spot at the finger tip):

    python3 scripts/make_hand_cursor.py data/HAND-M.CUR
"""
import struct
import sys

# '#' outline, '.' fill, ' ' clear.
HAND = [
    "     ##",
    "    #..#",
    "    #..#",
    "    #..#",
    "    #..#",
    "    #..###",
    "    #..#..###",
    "    #..#..#..###",
    " ## #..#..#..#..#",
    "#..##..#..#..#..#",
    "#...#...........#",
    " #..#...........#",
    "  #.............#",
    "  #.............#",
    "   #............#",
    "   #...........#",
    "    #..........#",
    "    #.........#",
    "     #........#",
    "     #........#",
    "     ##########",
]
SIZE = 32
HOT_SPOT = (5, 0)
COLOURS = {"#": (0, 0, 0, 255), ".": (255, 255, 255, 255), " ": (0, 0, 0, 0)}


def pixel(x, y):
    row = HAND[y] if y < len(HAND) else ""
    return COLOURS[row[x] if x < len(row) else " "]


def image_file_bytes(pixel_at, size=SIZE, hot_spot=None):
    """One 32-bit image with alpha in the shared layout of .ico and .cur files:
    a cursor (type 2) when a hot spot is given, else an icon (type 1)."""
    colour = bytearray()
    mask = bytearray()
    for y in reversed(range(size)):  # bitmaps run bottom-up
        bits = 0
        for x in range(size):
            r, g, b, a = pixel_at(x, y)
            colour += bytes((b, g, r, a))
            bits = (bits << 1) | (1 if a == 0 else 0)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    image = header + colour + mask
    if hot_spot is None:
        kind, first, second = 1, 1, 32  # colour planes, bits per pixel
    else:
        kind, (first, second) = 2, hot_spot
    directory = struct.pack("<HHH", 0, kind, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, first, second,
                        len(image), 6 + 16)
    return directory + entry + image


def cursor_bytes():
    return image_file_bytes(pixel, SIZE, HOT_SPOT)


if __name__ == "__main__":
    with open(sys.argv[1] if len(sys.argv) > 1 else "HAND-M.CUR", "wb") as out:
        out.write(cursor_bytes())
