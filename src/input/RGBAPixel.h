// The pixel that the PNG loader hands out and the RGBA raster stores: four
// bytes by value, in a header of its own so that the loader needs nothing of
// the raster.
#pragma once

#include <cstdint>

/// One pixel: red, green, blue, alpha, in this order in memory. Alpha is the
/// PNG's (255 opaque) where the picture has an alpha channel, 0 where it has
/// none, and 255 (with black) outside the picture.
struct CRGBAPixel {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
};
static_assert(sizeof(CRGBAPixel) == 4, "a pixel is four bytes, red first, so RGBA rows copy as they are");
