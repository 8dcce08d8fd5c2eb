#!/usr/bin/env python3
"""How close bitloom's colour screens come to photos, per way of fitting and
dithering. Each photo (those scikit-image ships in Debian's python3-skimage,
and the raster pictures of gnome-backgrounds) is cropped to 4:3 and scaled to
256 by 192, converted with -colour -order=screen in every mode, and its
preview compared with it: the mean CIE76 colour difference (Delta E) after a
Gaussian blur of sigma 1 pixel of both, which is how far apart they look from
a step back, and the mean SSIM of the blurred luminance.

    python3 bench/quality.py [--build DIR] [--bitloom PATH] [--limit N]

Without the packages it says so and stops with status 0; `make bench` runs it
after the timings.
"""
import argparse
import glob
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEBIAN_PYTHON = "/usr/bin/python3"

try:
    import numpy as np
    from PIL import Image
    from skimage import color, filters, metrics, transform
    import skimage
    HAVE_SKIMAGE = True
except ImportError:
    HAVE_SKIMAGE = False


def with_skimage():
    """True when scikit-image can be imported. Debian's packages are for
    Debian's own Python: under another one, the script starts again under
    that (and does not return)."""
    if HAVE_SKIMAGE:
        return True
    if os.path.realpath(sys.executable) != os.path.realpath(DEBIAN_PYTHON) and os.path.exists(DEBIAN_PYTHON):
        os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON] + sys.argv)
    return False


# The photos among scikit-image's data (its test patterns and grey pictures
# are left out).
SKIMAGE_PHOTOS = ["astronaut.png", "chelsea.png", "coffee.png", "rocket.jpg", "motorcycle_left.png",
                  "hubble_deep_field.jpg", "retina.jpg", "ihc.png"]

MODES = [
    ("-fit=count", ["-colour", "-clash=ignore"]),
    ("-fit=error", ["-colour", "-fit=error", "-clash=ignore"]),
] + [("-dither=" + m, ["-colour", "-dither=" + m])
     for m in ["floyd", "atkinson", "jjn", "stucki", "burkes", "sierra", "sierra2", "sierralite",
               "bayer2", "bayer4", "bayer8"]] + [
    ("-dither=floyd -serpentine", ["-colour", "-dither=floyd", "-serpentine"]),
    ("-dither=floyd -diffuse=75", ["-colour", "-dither=floyd", "-diffuse=75"]),
]


def skimage_photo(name):
    """The path of one of scikit-image's photos."""
    return os.path.join(os.path.dirname(skimage.__file__), "data", name)


def photos():
    folder = os.path.join(os.path.dirname(skimage.__file__), "data")
    found = [os.path.join(folder, name) for name in SKIMAGE_PHOTOS if os.path.exists(os.path.join(folder, name))]
    for pattern in ("*.webp", "*.png", "*.jpg"):
        found += sorted(glob.glob(os.path.join("/usr/share/backgrounds/gnome", pattern)))
    return found


def screen(path):
    """The photo as 256 by 192 RGB, 8 bits: the middle 4:3 of it, scaled with
    anti-aliasing."""
    picture = np.asarray(Image.open(path).convert("RGB"), dtype=np.float64) / 255.0
    height, width = picture.shape[:2]
    if width * 3 > height * 4:
        keep = height * 4 // 3
        picture = picture[:, (width - keep) // 2:(width - keep) // 2 + keep]
    else:
        keep = width * 3 // 4
        picture = picture[(height - keep) // 2:(height - keep) // 2 + keep]
    scaled = transform.resize(picture, (192, 256), anti_aliasing=True)
    return np.clip(np.rint(scaled * 255.0), 0, 255).astype(np.uint8)


def scores(source, shown):
    """Mean Delta E (CIE76) and mean SSIM of luminance, both after a Gaussian
    blur of sigma 1."""
    a = filters.gaussian(source / 255.0, sigma=1, channel_axis=-1)
    b = filters.gaussian(shown / 255.0, sigma=1, channel_axis=-1)
    delta = float(np.mean(color.deltaE_cie76(color.rgb2lab(a), color.rgb2lab(b))))
    ssim = float(metrics.structural_similarity(color.rgb2gray(a), color.rgb2gray(b), data_range=1.0))
    return delta, ssim


def main():
    if not with_skimage():
        print("bench/quality: skipped, it needs python3-skimage (and gnome-backgrounds for more photos)")
        return
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build-bench"))
    parser.add_argument("--bitloom", default="")
    parser.add_argument("--limit", type=int, default=0, help="only the first N photos")
    args = parser.parse_args()
    bitloom = args.bitloom or os.path.join(args.build, "bitloom")
    if not os.path.exists(bitloom):
        sys.exit("bench/quality: no %s (build it first, or name it with --bitloom)" % bitloom)
    paths = photos()
    if args.limit:
        paths = paths[:args.limit]
    if not paths:
        print("bench/quality: skipped, no photos found")
        return
    totals = {name: [0.0, 0.0] for name, _ in MODES}
    with tempfile.TemporaryDirectory() as folder:
        source_png = os.path.join(folder, "photo.png")
        preview = os.path.join(folder, "preview.png")
        for path in paths:
            source = screen(path)
            Image.fromarray(source).save(source_png)
            for name, switches in MODES:
                subprocess.run([bitloom, "-ss", "-order=screen", "-preview=" + preview] + switches +
                               [source_png, os.path.join(folder, "out.scr")], check=True)
                shown = np.asarray(Image.open(preview).convert("RGB"))
                delta, ssim = scores(source, shown)
                totals[name][0] += delta
                totals[name][1] += ssim
    print("quality of -colour -order=screen on %d photos of 256x192 (Gaussian blur sigma 1):" % len(paths))
    print("  %-28s %8s %8s" % ("mode", "Delta E", "SSIM"))
    for name, _ in MODES:
        print("  %-28s %8.2f %8.3f" % (name, totals[name][0] / len(paths), totals[name][1] / len(paths)))


if __name__ == "__main__":
    main()
