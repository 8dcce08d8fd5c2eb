#!/usr/bin/env python3
"""The -zx0 corpus: real game art cut with bitloom itself, and synthetic
bytes that make the exact parse work hardest.

Real art comes from Debian packages of games (installed with apt, never
copied here): each case is one of their pictures and the switches that cut
a copy of it (-pos=, -size=, -mask=, -colour), 6,912 bytes for a screen or
48 KiB for a sheet. Synthetic cases are one-bit pictures written into a
folder, eight pixels a byte (white is a 1 bit), whose bitmap is the bytes
wanted: all zeros, noise, two values at random, a short pattern repeated
with a period of 2 to 64, and such a repeat with a byte changed every k
bytes, at 48 KiB and at 256 KiB.

    python3 bench/zx0_corpus.py FOLDER   # writes the synthetic pictures, lists the cases

run.py times every case with -zx0 (median of 5 runs) and its peak memory.
"""
import os
import random
import struct
import sys
import zlib

PACKAGES = ["pingus-data", "supertux-data", "freedroid-data", "frozen-bubble-data"]

FREEDROID = "/usr/share/games/freedroid/graphics/classic_theme/map_blocks.png"
PINGUS_HAMMER = "/usr/share/games/pingus/data/images/traps/hammer.png"
PINGUS_SMASHER = "/usr/share/games/pingus/data/images/traps/smasher.png"
SUPERTUX_TUX = "/usr/share/games/supertux2/images/creatures/tux/earth/light/skid.png"
SUPERTUX_CASTLE = "/usr/share/games/supertux2/images/tiles/castle/background.png"
FROZEN_BUBBLE = "/usr/share/games/frozen-bubble/gfx/back_one_player.png"

# name, picture, the switches that cut the copy, whether it is sprite art
REAL = [
    ("freedroid tiles 48K", FREEDROID, ["-size=1024,384"], True),
    ("freedroid tiles 48K -mask=mb", FREEDROID, ["-mask=mb", "-size=512,384"], True),
    ("freedroid tiles 47K -colour", FREEDROID, ["-colour", "-size=1024,336"], True),
    ("freedroid screen -colour", FREEDROID, ["-colour", "-order=screen", "-size=256,192"], False),
    ("pingus hammer 48K", PINGUS_HAMMER, ["-size=2048,192"], True),
    ("pingus hammer 48K -mask=mb", PINGUS_HAMMER, ["-mask=mb", "-size=1024,192"], True),
    ("pingus smasher 48K -mask=mb", PINGUS_SMASHER, ["-mask=mb", "-size=1024,192"], True),
    ("supertux tux 48K", SUPERTUX_TUX, ["-pos=0,300", "-size=1024,384"], True),
    ("supertux tux 48K -mask=mb", SUPERTUX_TUX, ["-mask=mb", "-pos=0,300", "-size=512,384"], True),
    ("supertux castle 48K -mask=mb", SUPERTUX_CASTLE, ["-mask=mb", "-size=512,384"], True),
    ("supertux screen -colour", SUPERTUX_TUX, ["-colour", "-order=screen", "-pos=300,400", "-size=256,192"], False),
    ("frozen-bubble screen -colour", FROZEN_BUBBLE, ["-colour", "-order=screen", "-size=256,192"], False),
    ("frozen-bubble screen mono", FROZEN_BUBBLE, ["-order=screen", "-attr=56", "-size=256,192"], False),
    # A painted background dithered, bitmap and mask: bytes that repeat little.
    ("frozen-bubble dithered 48K -mask=mb", FROZEN_BUBBLE, ["-dither=floyd", "-mask=mb", "-size=512,384"], False),
]


def write_png(path, width, height, rows):
    """An 8-bit grey PNG of the given rows (bytes of one sample a pixel)."""

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def write_bytes_picture(path, data, width=256):
    """A picture whose one-bit bitmap, as bitloom writes it, is `data`."""
    per_row = width // 8
    assert len(data) % per_row == 0
    rows = []
    for y in range(len(data) // per_row):
        row = bytearray()
        for byte in data[y * per_row:(y + 1) * per_row]:
            row.extend(255 if byte & (0x80 >> i) else 0 for i in range(8))
        rows.append(bytes(row))
    write_png(path, width, len(rows), rows)


def synthetic(size, seed):
    """name, bytes: the synthetic cases of `size` bytes."""
    rng = random.Random(seed)
    cases = [("zeros", bytes(size)),
             ("random", bytes(rng.randrange(256) for _ in range(size))),
             ("two values at random", bytes(rng.choice((0x00, 0xFF)) for _ in range(size)))]
    for period in (2, 7, 64):
        pattern = bytes(rng.randrange(256) for _ in range(period))
        cases.append(("period %d" % period, (pattern * (size // period + 1))[:size]))
    for period, every in ((16, 37), (8, 5)):
        pattern = bytes(rng.randrange(256) for _ in range(period))
        near = bytearray((pattern * (size // period + 1))[:size])
        for i in range(every - 1, size, every):
            near[i] ^= 1 << (i % 8)
        cases.append(("period %d, a byte changed every %d" % (period, every), bytes(near)))
    return cases


def cases(folder):
    """Every case as (name, picture, switches, kind, expected bytes or None),
    kind being "sprites", "screen" or "other"; real cases whose package is
    missing are left out, with a line saying so on standard error."""
    os.makedirs(folder, exist_ok=True)
    found = []
    missing = set()
    for name, picture, switches, sprites in REAL:
        if not os.path.exists(picture):
            missing.add(picture)
            continue
        kind = "sprites" if sprites else ("screen" if "-order=screen" in switches else "other")
        found.append((name, picture, switches, kind, None))
    if missing:
        sys.stderr.write("zx0 corpus: %d real cases left out; install them with: apt-get install %s\n" %
                         (sum(1 for c in REAL if c[1] in missing), " ".join(PACKAGES)))
    for size, label in ((48 * 1024, "48K"), (256 * 1024, "256K")):
        for name, data in synthetic(size, size):
            path = os.path.join(folder, "zx0-%s-%s.png" % (label, name.replace(" ", "-").replace(",", "")))
            if not os.path.exists(path):
                write_bytes_picture(path, data)
            found.append(("%s %s" % (name, label), path, [], "other", data))
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: zx0_corpus.py FOLDER")
    for name, picture, switches, kind, _ in cases(sys.argv[1]):
        print("%-40s %-8s %s %s" % (name, kind, " ".join(switches), picture))


if __name__ == "__main__":
    main()
