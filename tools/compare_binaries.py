#!/usr/bin/env python3
"""Runs two bitloom binaries over the same command lines and reports every
difference in what a user sees: standard output, standard error, the exit
status, and the name and bytes of every file each run leaves behind.

    python3 tools/compare_binaries.py OLD NEW [--png DIR]... [--args DIR]...

The command lines are README's examples (the switch table, the make rules and
--help's examples) over pictures made here under the names they use, each
argument vector of the --args folders (NUL-separated, the program name
first), and a set of switch lines over every picture of the --png folders.
The version lines carry the build's date and time, which are left out. Exits
1 when any run differs.
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def png_bytes(width, height, pixel):
    """An 8-bit RGBA PNG whose pixel (x, y) is pixel(x, y) as (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(
        b"IEND", b"")


def mono(x, y):
    on = (x * 7 + y * 3) % 5 < 2
    alpha = 0 if (x + y) % 11 == 0 else 255
    return (255, 255, 255, alpha) if on else (0, 0, 0, alpha)


def colour(x, y):
    # Two colours in most cells, three (a clash) in a few.
    cell = (x // 8) + (y // 8) * 32
    inks = [(0xD7, 0, 0), (0, 0xD7, 0), (0, 0, 0xFF), (0xFF, 0xFF, 0)]
    paper = (0, 0, 0) if cell % 3 else (0xD7, 0xD7, 0xD7)
    ink = inks[cell % 4]
    if cell % 13 == 0 and x % 8 == 7:
        ink = (0xFF, 0, 0xFF)
    return ink + (255,) if (x ^ y) & 2 else paper + (255,)


def tiles(x, y):
    # 8 by 8 tiles from a few patterns, so that many repeat.
    kind = ((x // 8) * 5 + (y // 8) * 3) % 4
    on = [(x + y) % 2 == 0, x % 8 < 4, y % 8 < 4, False][kind]
    return (255, 255, 255, 255) if on else (0, 0, 0, 255)


PICTURES = {
    "pic.png": (32, 16, mono),
    "sheet.png": (64, 16, mono),
    "ship.png": (16, 16, mono),
    "walk.png": (64, 16, mono),
    "a.png": (16, 8, mono),
    "font.png": (64, 16, colour),
    "title.png": (256, 192, colour),
    "level.png": (256, 192, tiles),
    "in": (24, 16, colour),
}


def make_pictures(folder):
    for name, (width, height, pixel) in PICTURES.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(png_bytes(width, height, pixel))
    shutil.copy(os.path.join(ROOT, "examples", "sprite.png"), os.path.join(folder, "sprite.png"))


def readme_lines():
    """The command lines of README's switch table and make rules, and of
    --help's examples, as argument lists without the program name."""
    lines = []
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        for line in f:
            for example in re.findall(r"`bitloom ([^`|]*)`", line):
                lines.append(example.split())
            rule = re.match(r"\tbitloom (.*) \$< \$@$", line)
            if rule:
                lines.append(rule.group(1).split() + ["walk.png" if "walk" in rule.group(1) else "title.png", "out"])
    source = open(os.path.join(ROOT, "src", "cli", "ZxOptions.cpp"), encoding="utf-8").read()
    for example in re.findall(r'^\s*"\s+(-[^"\\]*\.png[^"\\]*)"', source, re.M):
        lines.append(example.split())
    return lines


SWITCH_LINES = [
    [],
    ["-otxt", "-mask=mb"],
    ["-ostd", "-otxt", "-ohex", "-mask=bbmm", "-rtl", "-zz"],
    ["-mask=mmbb", "-usd", "-iimg", "-imask", "-mc=000"],
    ["-frames=2,2", "-shift=2", "-label=f", "-otxt", "-table", "-preview=p.png"],
    ["-frames=2,1", "-unique", "-map=m.map", "-oc", "-oh=h.h", "-table"],
    ["-colour", "-otxt", "-attr=7"],
    ["-colour", "-frames=2,1", "-clash=error"],
    ["-colour", "-frames=1,2", "-ostd", "-otxt"],
    ["-otap=NAME", "-frames=2,1", "-map=m.map", "-unique"],
    ["-zx0", "-frames=2,1", "-otxt", "-label=z"],
    ["-zx0=back", "-order=cols", "-mirror", "-clear"],
    ["-order=cells", "-pos=-3,2", "-size=20,9", "-preview=p.png", "-shift=4"],
    ["-order=screen"],
    ["-frames=3,3", "-bright=40", "-alpha=0"],
    ["-colour", "-fit=error", "-otxt"],
    ["-colour", "-dither=floyd", "-serpentine", "-diffuse=60", "-otxt", "-preview=p.png"],
    ["-colour", "-dither=bayer4", "-frames=2,1", "-otxt"],
    ["-dither=jjn", "-mc=000", "-clear", "-otxt", "-bright=100"],
]


def run(binary, args, folder, stdin=None):
    proc = subprocess.run([binary] + args, cwd=folder, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=120)
    out = re.sub(rb"Built on [^\n]*\n", b"Built on (date)\n", proc.stdout)
    files = {}
    for dirpath, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(dirpath, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return proc.returncode, out, proc.stderr, files


def compare(old, new, args, setup, stdin_file=None):
    results = []
    for binary in (old, new):
        folder = tempfile.mkdtemp(prefix="bitloom-compare-")
        try:
            setup(folder)
            stdin = open(stdin_file, "rb") if stdin_file else subprocess.DEVNULL
            try:
                results.append(run(binary, args, folder, stdin))
            finally:
                if stdin_file:
                    stdin.close()
        finally:
            shutil.rmtree(folder)
    parts = ["status", "stdout", "stderr", "files"]
    return [p for p, a, b in zip(parts, results[0], results[1]) if a != b], results[1][0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--png", action="append", default=[], help="a folder of pictures to convert")
    parser.add_argument("--args", action="append", default=[], help="a folder of NUL-separated argument vectors")
    opts = parser.parse_args()
    opts.old, opts.new = os.path.abspath(opts.old), os.path.abspath(opts.new)

    cases = []
    for args in readme_lines():
        cases.append(("README: " + " ".join(args), args, make_pictures, None))
    cases.append(("README: -ostd -otxt - (stdin)", ["-ostd", "-otxt", "-"], make_pictures,
                  os.path.join(ROOT, "examples", "sprite.png")))
    for folder in opts.args:
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                args = [a.decode("latin-1") for a in f.read().split(b"\0")][1:]
            cases.append(("args " + name + ": " + " ".join(args), args, make_pictures, None))
    for folder in opts.png:
        for name in sorted(os.listdir(folder)):
            path = os.path.abspath(os.path.join(folder, name))
            for switches in SWITCH_LINES:
                def setup(target, source=path):
                    shutil.copy(source, os.path.join(target, "in.png"))
                cases.append((name + ": " + " ".join(switches), switches + ["in.png"], setup, None))

    differing = 0
    statuses = {}
    for label, args, setup, stdin_file in cases:
        diff, status = compare(opts.old, opts.new, args, setup, stdin_file)
        statuses[status] = statuses.get(status, 0) + 1
        if diff:
            differing += 1
            print("DIFFERS (%s): %s" % (", ".join(diff), label))
    print("%d command lines, %d differ; exit statuses: %s" % (len(cases), differing, ", ".join(
        "%d: %d" % (status, count) for status, count in sorted(statuses.items()))))
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
