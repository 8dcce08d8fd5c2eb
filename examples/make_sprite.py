#!/usr/bin/env python3
"""Writes examples/sprite.png: a 16 by 16 RGBA sprite (a little ghost) with a
transparent background, made with nothing but the standard library."""
import os
import struct
import zlib

ART = [
    "................",
    ".....######.....",
    "...##########...",
    "..############..",
    ".####..####..##.",
    ".###....##....#.",
    ".###..o.##..o.#.",
    "####..o.##..o.##",
    "#####..####..###",
    "################",
    "################",
    "################",
    "################",
    "##.####..####.##",
    "#...##....##...#",
    "................",
]
COLOURS = {
    ".": (0, 0, 0, 0),          # transparent
    "#": (255, 255, 255, 255),  # white body
    "o": (0, 0, 160, 255),      # dark blue pupils
}


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    raw = b"".join(b"\0" + bytes(c for ch in row for c in COLOURS[ch]) for row in ART)
    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 6, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw, 9))
           + chunk(b"IEND", b""))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sprite.png")
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
