#!/usr/bin/env python3
"""Benchmark: builds bitloom in Release mode, makes the benchmark pictures and
times, side by side, bitloom converting each picture against a program that
only decodes it with libpng. Prints per case the median wall time of both
(runs alternated in pairs), their ratio, and bitloom's peak resident memory
next to the bytes of the decoded picture plus the region raster.

    python3 bench/run.py [--runs N] [--build DIR]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# name, file, width, height, decoded bytes per pixel, extra bitloom switches
CASES = [
    ("sprite 16x16 RGBA", "sprite16.png", 16, 16, 4, []),
    ("screen 256x192 RGB", "screen256x192.png", 256, 192, 3, []),
    ("RGBA 4096x4096", "rgba4096.png", 4096, 4096, 4, []),
    ("RGBA 4096x4096 -otxt", "rgba4096.png", 4096, 4096, 4, ["-otxt"]),
    ("grey 8192x8192", "grey8192.png", 8192, 8192, 1, []),
    ("palette 4096x4096", "palette4096.png", 4096, 4096, 3, []),
    # Colour (at most 1.3 times the decode-only time), and the same screen
    # in display-file order without it; the colour sheet is timed with the
    # sheet below.
    ("screen -order=screen", "screen256x192.png", 256, 192, 3, ["-order=screen"]),
    ("screen colour 256x192", "screen256x192.png", 256, 192, 3, ["-colour", "-order=screen"]),
    # Colour in cells of 8 by 1: 6,144 cells instead of 768 (at most 1.5
    # times the decode-only time).
    ("screen colour 8x1", "screen256x192.png", 256, 192, 3, ["-colour", "-order=screen", "-cellh=1"]),
    # A photo's worth of colour: fitted by error at most 2 times the
    # decode-only time, dithered (floyd) at most 2.5 times; a screen of it in
    # every mode at most 1.5 times.
    ("photo4096 -fit=error", "photo4096.png", 4096, 4096, 3, ["-colour", "-fit=error", "-clash=ignore"]),
    ("photo4096 floyd", "photo4096.png", 4096, 4096, 3, ["-colour", "-dither=floyd"]),
    ("photo4096 mono floyd", "photo4096.png", 4096, 4096, 3, ["-dither=floyd"]),
    ("photo256 count", "photo256x192.png", 256, 192, 3, ["-colour", "-order=screen", "-clash=ignore"]),
    ("photo256 error", "photo256x192.png", 256, 192, 3, ["-colour", "-order=screen", "-fit=error",
                                                          "-clash=ignore"]),
] + [("photo256 " + m, "photo256x192.png", 256, 192, 3, ["-colour", "-order=screen", "-dither=" + m])
     for m in ["floyd", "atkinson", "jjn", "stucki", "burkes", "sierra", "sierra2", "sierralite", "bayer2", "bayer4",
               "bayer8"]] + [
    ("photo256 mono jjn", "photo256x192.png", 256, 192, 3, ["-order=screen", "-dither=jjn", "-serpentine"]),
    ("photo256 mono bayer8", "photo256x192.png", 256, 192, 3, ["-order=screen", "-dither=bayer8"]),
]


def run_once(argv):
    """Wall time of one run, in seconds."""
    start = time.perf_counter()
    proc = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(argv), proc.stderr.decode(errors="replace")))
    return wall


def peak_rss(argv):
    """Peak resident bytes of one run. A child forked from this Python process
    would report Python's own size, so GNU time, small itself, runs it."""
    if os.path.exists("/usr/bin/time"):
        out = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, check=True)
        return int(out.stderr.decode().strip().splitlines()[-1]) * 1024
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return os.wait4(proc.pid, 0)[2].ru_maxrss * 1024


SHEET_SWITCHES = ["-frames=16,16", "-label=s", "-mask=mb", "-otxt"]
COLOUR_SHEET_SWITCHES = ["-frames=16,16", "-colour", "-otxt", "-label=s"]


def sheet(bitloom, decode, path, out, runs, switches=SHEET_SWITCHES, separate_runs=True):
    """A 256 by 256 sheet of 256 frames of 16 by 16: one run over all frames
    against decoding the sheet once, written three ways (replacing an existing
    file, to a new file, to standard output), and against 256 runs of one
    frame each."""
    fresh = out + ".new"
    replacing = [bitloom, "-ss"] + switches + [path, out]
    to_new = [bitloom, "-ss"] + switches + [path, fresh]
    to_stdout = [bitloom, "-ss", "-ostd"] + switches + [path]
    frame = ["-mask=mb", "-otxt"]
    separate = [[bitloom, "-ss", "-oapp", "-pos=%d,%d" % (16 * (k % 16), 16 * (k // 16)), "-size=16,16",
                 "-label=s_%d" % k] + frame + [path, out] for k in range(256)]

    def all_separate():
        if os.path.exists(out):
            os.remove(out)
        start = time.perf_counter()
        for argv in separate:
            run_once(argv)
        return time.perf_counter() - start

    def new_file():
        if os.path.exists(fresh):
            os.remove(fresh)
        return run_once(to_new)

    run_once(replacing)  # the file to replace
    times = {"decode": [], "replace": [], "new": [], "stdout": []}
    for _ in range(runs):
        times["decode"].append(run_once([decode, path]))
        times["replace"].append(run_once(replacing))
        times["new"].append(new_file())
        times["stdout"].append(run_once(to_stdout))
    separate_times = [all_separate() for _ in range(max(3, runs // 2))] if separate_runs else []
    if os.path.exists(fresh):
        os.remove(fresh)
    median = {name: statistics.median(values) for name, values in times.items()}
    d = median["decode"]
    print("sheet 256x256, 256 frames of 16x16 (%s), %d runs each, medians:" % (" ".join(switches), runs))
    print("  decode only                          %6.2f ms" % (d * 1000))
    # Replacing an existing file by rename makes some file systems (ext4)
    # start writing the new file's data at the rename; a new file and
    # standard output show the rest of the cost.
    for name, label in (("replace", "replacing an existing file"), ("new", "to a new file"),
                        ("stdout", "to standard output")):
        print("  one run, %-26s %6.2f ms  ratio %.2f (at most 1.30)" % (label, median[name] * 1000,
                                                                        median[name] / d))
    if not separate_times:
        return
    s = statistics.median(separate_times)
    o = median["replace"]
    print("  256 separate runs                    %6.1f ms  %.0f times one run replacing the file (at least 50)"
          % (s * 1000, s / o))


def tile_set(bitloom, decode, path, folder, runs):
    """The 256 by 192 screen as a colour tile set: 768 tiles of 8 by 8,
    compared by hash, and the map, against decoding the screen once; the
    output and the map replacing existing files, and written as new files."""
    out, tile_map = os.path.join(folder, "tiles.bin"), os.path.join(folder, "tiles.map")
    argv = [bitloom, "-ss", "-frames=32,24", "-colour", "-unique", "-map=" + tile_map, path, out]

    def new_files():
        for made in (out, tile_map):
            if os.path.exists(made):
                os.remove(made)
        return run_once(argv)

    run_once(argv)  # the files to replace
    times = {"decode": [], "replace": [], "new": []}
    for _ in range(runs):
        times["decode"].append(run_once([decode, path]))
        times["replace"].append(run_once(argv))
        times["new"].append(new_files())
    median = {name: statistics.median(values) for name, values in times.items()}
    d = median["decode"]
    print("screen 256x192 as 768 tiles of 8x8 (-frames=32,24 -colour -unique -map=), %d runs each, medians:" % runs)
    print("  decode only                          %6.2f ms" % (d * 1000))
    for name, label in (("replace", "replacing output and map"), ("new", "to new files")):
        print("  one run, %-26s %6.2f ms  ratio %.2f (at most 1.50)" % (label, median[name] * 1000, median[name] / d))
    for made in (out, tile_map):
        if os.path.exists(made):
            os.remove(made)


# A 16 by 16 picture as a grid of 1024 by 1024 frames of one pixel: the
# pointer table of a million frames against the same run without it.
TABLE_CASES = [
    ("text", ["-otxt", "-label=t"]),
    ("C", ["-oc"]),
]


def paired_medians(first, second, runs):
    """Median wall times of two command lines, run alternately `runs` times."""
    first_times, second_times = [], []
    for _ in range(runs):
        first_times.append(run_once(first))
        second_times.append(run_once(second))
    return statistics.median(first_times), statistics.median(second_times)


def table(bitloom, path, out, runs):
    """-table against the same run without it, 1024 by 1024 frames: median
    wall times and their ratio (at most 1.5)."""
    grid = ["-frames=1024,1024", "-size=1,1"]
    print("pointer table, 1024x1024 frames of 1x1, %d runs each, medians:" % runs)
    for name, switches in TABLE_CASES:
        plain = [bitloom, "-ss"] + switches + grid + [path, out]
        with_table = [bitloom, "-ss", "-table"] + switches + grid + [path, out]
        p, t = paired_medians(plain, with_table, runs)
        print("  %-5s without %7.1f ms, with -table %7.1f ms  ratio %.2f (at most 1.50)" % (
            name, p * 1000, t * 1000, t / p))


# name, file, switches, what the run should meet: each timed with and
# without -zx0
PACK_CASES = [
    ("screen 6912 bytes", "title256x192.png", ["-order=screen", "-attr=56"], "under 100 ms"),
    ("screen 6912 bytes, rcs", "title256x192.png", ["-order=rcs", "-attr=56"], "under 100 ms"),
    ("sprites 48 KiB", "sprites256x768.png", ["-mask=mb"], "at most 1500 ms"),
]


def packing(bitloom, pictures, out, runs):
    """-zx0 against the same run without it: median wall times, their ratio
    and the stream's size against the raw bytes."""
    print("%-24s %10s %10s %7s %9s %9s" % ("compressed output", "raw ms", "-zx0 ms", "ratio", "raw B",
                                           "zx0 B"))
    for name, file, switches, target in PACK_CASES:
        path = os.path.join(pictures, file)
        plain = [bitloom, "-ss"] + switches + [path, out]
        packed = [bitloom, "-ss", "-zx0"] + switches + [path, out + ".zx0"]
        p, z = paired_medians(plain, packed, runs)
        print("%-24s %10.1f %10.1f %7.1f %9d %9d  %s" % (name, p * 1000, z * 1000, z / p, os.path.getsize(out),
                                                         os.path.getsize(out + ".zx0"), target))
        os.remove(out + ".zx0")


def run_measured(argv):
    """Wall time in seconds and peak resident bytes of one run."""
    start = time.perf_counter()
    if os.path.exists("/usr/bin/time"):
        proc = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        wall = time.perf_counter() - start
        if proc.returncode != 0:
            sys.exit("failed: %s\n%s" % (" ".join(argv), proc.stderr.decode(errors="replace")))
        return wall, int(proc.stderr.decode().strip().splitlines()[-1]) * 1024
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit("failed: %s" % " ".join(argv))
    return wall, usage.ru_maxrss * 1024


def zx0_corpus(bitloom, pictures, out, runs=5):
    """Every case of bench/zx0_corpus.py packed with -zx0: the copy's and the
    stream's bytes, the median wall time and the median peak memory of the
    whole run, and what it should meet."""
    sys.path.insert(0, os.path.join(ROOT, "bench"))
    import zx0_corpus as corpus
    print("-zx0 corpus, %d runs each, medians:" % runs)
    print("%-40s %8s %8s %10s %9s  %s" % ("case", "raw B", "zx0 B", "ms", "peak MiB", "target"))
    for name, picture, switches, kind, expected in corpus.cases(os.path.join(pictures, "zx0-corpus")):
        raw = [bitloom, "-ss"] + switches + [picture, out]
        run_once(raw)
        size = os.path.getsize(out)
        if expected is not None:
            with open(out, "rb") as f:
                if f.read() != expected:
                    sys.exit("the picture of %s does not give its bytes" % name)
        packed = [bitloom, "-ss", "-zx0"] + switches + [picture, out + ".zx0"]
        measured = [run_measured(packed) for _ in range(runs)]
        wall = statistics.median(m[0] for m in measured)
        peak = statistics.median(m[1] for m in measured)
        big = size > 48 * 1024
        if big:
            target = "at most 20000 ms and 640 MiB"
        elif kind == "sprites":
            target = "at most 1500 ms and 128 MiB"
        elif kind == "screen":
            target = "under 100 ms"
        else:
            target = "at most 3000 ms and 128 MiB"
        print("%-40s %8d %8d %10.1f %9.1f  %s" % (name, size, os.path.getsize(out + ".zx0"), wall * 1000,
                                                  peak / 2**20, target))
        os.remove(out + ".zx0")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--build", default=os.path.join(ROOT, "build-bench"))
    parser.add_argument("--only", default="", help="run only cases whose name contains this text")
    args = parser.parse_args()

    subprocess.check_call(["cmake", "-S", ROOT, "-B", args.build, "-DCMAKE_BUILD_TYPE=Release",
                           "-DBUILD_TESTING=OFF", "-DBITLOOM_BENCH=ON"], stdout=subprocess.DEVNULL)
    jobs = os.environ.get("JOBS", "") or str(os.cpu_count() or 2)
    subprocess.check_call(["cmake", "--build", args.build, "-j", jobs],
                          stdout=subprocess.DEVNULL)
    bitloom = os.path.join(args.build, "bitloom")
    decode = os.path.join(args.build, "bench", "bench_decode_only")
    pictures = os.path.join(args.build, "bench-pictures")
    os.makedirs(pictures, exist_ok=True)
    if not os.path.exists(os.path.join(pictures, "photo256x192.png")):
        subprocess.check_call([os.path.join(args.build, "bench", "bench_make_pictures"), pictures])
    out = os.path.join(pictures, "out.bin")

    fresh = os.path.join(args.build, "bench", "bench_fresh_pages")

    def fresh_pages():
        times = [float(subprocess.check_output([fresh, "256"]).decode()) for _ in range(5)]
        return "%.0f ms (min %.0f, max %.0f)" % (statistics.median(times), min(times), max(times))

    print("fresh memory from the kernel, 256 MiB: %s" % fresh_pages())
    print("%-22s %10s %10s %7s %10s %10s %10s %6s" % ("case", "decode ms", "bitloom ms", "ratio", "peak MiB",
                                                      "decode MiB", "need MiB", "mem x"))
    for name, file, width, height, bpp, switches in CASES:
        if args.only and args.only not in name:
            continue
        path = os.path.join(pictures, file)
        convert = [bitloom, "-ss"] + switches + [path, out]
        decode_times, convert_times = [], []
        for _ in range(args.runs):
            decode_times.append(run_once([decode, path]))
            convert_times.append(run_once(convert))
        d = statistics.median(decode_times)
        c = statistics.median(convert_times)
        # Decoded picture (libpng's rows) plus the RGBA region raster.
        need = width * height * bpp + width * height * 4
        peak = peak_rss(convert)
        decode_peak = peak_rss([decode, path])
        print("%-22s %10.1f %10.1f %7.2f %10.1f %10.1f %10.1f %6.2f" % (
            name, d * 1000, c * 1000, c / d, peak / 2**20, decode_peak / 2**20, need / 2**20, peak / need))
    if not args.only or args.only in "tiles":
        tile_set(bitloom, decode, os.path.join(pictures, "screen256x192.png"), pictures, args.runs)
    if not args.only or args.only in "sheet":
        sheet(bitloom, decode, os.path.join(pictures, "sheet256.png"), out, args.runs)
    if not args.only or args.only in "sheet colour":
        sheet(bitloom, decode, os.path.join(pictures, "sheet256.png"), out, args.runs, COLOUR_SHEET_SWITCHES, False)
    if not args.only or args.only in "table":
        table(bitloom, os.path.join(pictures, "sprite16.png"), out, args.runs)
    if not args.only or args.only in "zx0":
        packing(bitloom, pictures, out, args.runs)
    if not args.only or args.only in "zx0 corpus":
        zx0_corpus(bitloom, pictures, out)
    print("fresh memory from the kernel, 256 MiB: %s" % fresh_pages())
    if os.path.exists(out):
        os.remove(out)


if __name__ == "__main__":
    main()
