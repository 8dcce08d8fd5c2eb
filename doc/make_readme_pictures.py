#!/usr/bin/env python3
"""Makes the README's pictures from real output of bitloom: the bundled sprite
as it is, its bitmap plane and its mask plane, each enlarged; and with
Debian's python3-skimage, one of its photos (the astronaut, NASA's, in the
public domain) scaled to a screen and bitloom's previews of it in several
modes.

    python3 doc/make_readme_pictures.py [path/to/bitloom]
"""
import os
import struct
import subprocess
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SPRITE = os.path.join(ROOT, "examples", "sprite.png")
OUT = os.path.join(ROOT, "doc", "images")
SCALE = 12
sys.path.insert(0, os.path.join(ROOT, "bench"))
import quality  # noqa: E402  (the photo's screen, as the quality benchmark makes it)

# The photo's pictures: file name and bitloom's switches.
PHOTO_MODES = [
    ("photo-count.png", ["-colour", "-clash=ignore"]),
    ("photo-error.png", ["-colour", "-fit=error", "-clash=ignore"]),
    ("photo-floyd.png", ["-colour", "-dither=floyd"]),
    ("photo-bayer4.png", ["-colour", "-dither=bayer4"]),
    ("photo-mono.png", ["-dither=atkinson"]),
]


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b); the picture is written enlarged SCALE times."""
    rows = bytearray()
    for y in range(height * SCALE):
        rows.append(0)
        for x in range(width * SCALE):
            rows.extend(pixel(x // SCALE, y // SCALE, x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n"
                  + chunk(b"IHDR", struct.pack(">IIBBBBB", width * SCALE, height * SCALE, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
                  + chunk(b"IEND", b""))


def checker(x, y, dark=False):
    """The usual grey squares that stand for see-through."""
    light, shade = ((70, 70, 90), (100, 100, 120)) if dark else ((200, 200, 200), (240, 240, 240))
    return light if (x // 6 + y // 6) % 2 else shade


def plane(bitloom, mask):
    data = subprocess.run([bitloom, "-ostd", "-obin", "-mask=" + mask, SPRITE], check=True,
                          stdout=subprocess.PIPE).stdout
    return [[(data[y * 2 + x // 8] >> (7 - x % 8)) & 1 for x in range(16)] for y in range(16)]


def sprite_pixels():
    """The sprite's own RGBA pixels. It is 16 x 16, 8-bit RGBA, stored with
    filter type 0 on every row, so the inflated data is the rows themselves."""
    raw = open(SPRITE, "rb").read()
    pos, idat = 8, b""
    while pos < len(raw):
        length = struct.unpack(">I", raw[pos:pos + 4])[0]
        if raw[pos + 4:pos + 8] == b"IDAT":
            idat += raw[pos + 8:pos + 8 + length]
        pos += 12 + length
    data = zlib.decompress(idat)
    return [[tuple(data[y * 65 + 1 + x * 4:y * 65 + 5 + x * 4]) for x in range(16)] for y in range(16)]


def main():
    bitloom = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bitloom")
    os.makedirs(OUT, exist_ok=True)
    pixels = sprite_pixels()
    bitmap = plane(bitloom, "b")
    mask = plane(bitloom, "m")

    def sprite(px, py, x, y):
        r, g, b, a = pixels[py][px]
        return (r, g, b) if a > 128 else checker(x, y, dark=True)

    write_png(os.path.join(OUT, "sprite.png"), 16, 16, sprite)
    write_png(os.path.join(OUT, "bitmap.png"), 16, 16,
              lambda px, py, x, y: (255, 255, 255) if bitmap[py][px] else (0, 0, 0))
    write_png(os.path.join(OUT, "mask.png"), 16, 16,
              lambda px, py, x, y: checker(x, y) if mask[py][px] else (40, 40, 160))
    photo_pictures(bitloom)


def photo_pictures(bitloom):
    """The photo as a 256 by 192 screen, and the preview of each mode."""
    if not quality.with_skimage():
        print("the photo's pictures need python3-skimage: not made")
        return
    source = os.path.join(OUT, "photo.png")
    quality.Image.fromarray(quality.screen(quality.skimage_photo("astronaut.png"))).save(source, optimize=True)
    for name, switches in PHOTO_MODES:
        subprocess.run([bitloom, "-ss", "-order=screen", "-preview=" + os.path.join(OUT, name)] + switches +
                       [source, os.devnull], check=True)


if __name__ == "__main__":
    main()
