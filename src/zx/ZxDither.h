// Dithering of a converted frame's bitmap: between dark and light by
// brightness, or under colour between each cell's paper and ink. A forced
// pixel keeps bit 0, passes on no error and takes none.
#pragma once

#include "zx/ZxDitherSettings.h"

class CRGBAImage;
class CZxImage;

class CZxDither {
public:
    /// Rewrites the bitmap of `zx`, whose planes were built from `source`,
    /// by brightness against the image threshold T: error diffusion (bit 1
    /// when the value is at least T; it shows 255 or 0) or the ordered
    /// matrix (bit 1 when the brightness is at least t + T - 128). Forced:
    /// the padding, and with the key colour or clearing every pixel whose
    /// mask bit is 1.
    static void Monochrome(CZxImage& zx, CRGBAImage& source, const SZxDither& settings);

    /// Rewrites the bitmap of `zx` between the paper and ink of each cell of
    /// its attribute grid: error diffusion (bit 1 when the value is nearer
    /// the ink; it shows the ink or the paper) or the ordered matrix (bit 1
    /// when the pixel's projection on paper to ink reaches t / 256). Forced:
    /// every pixel whose mask bit is 1, which does not count in its cell.
    static void Colour(CZxImage& zx, CRGBAImage& source, const SZxDither& settings);
};
