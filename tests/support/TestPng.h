// Makes PNG pictures for the tests with libpng's writer, so that every test
// picture is known sample by sample and no image files need to be shipped.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

struct STestPicture {
    int width = 1;
    int height = 1;
    int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    int bitDepth = 8;
    bool interlaced = false;
    /// Samples row by row, `Channels()` per pixel, each at the file's bit
    /// depth (palette pictures: one index per pixel).
    std::vector<std::uint16_t> samples;
    std::vector<png_color> palette;
    /// tRNS: alpha per palette entry, or one key colour for grey/RGB.
    bool hasTrns = false;
    std::vector<png_byte> trnsAlpha;
    png_color_16 trnsColour{};

    int Channels() const;
    /// Sets one pixel's samples (as many as Channels()).
    void Set(int x, int y, std::initializer_list<std::uint16_t> values);
};

/// A picture of the given shape with every sample 0.
STestPicture MakePicture(int width, int height, int colourType, int bitDepth);
/// A width x height 8-bit RGBA picture from packed RGBA bytes.
STestPicture MakeRgba(int width, int height, const std::vector<std::uint8_t>& rgba);

/// The PNG file bytes of the picture.
std::string EncodePng(const STestPicture& picture);

/// One pixel's red, green and blue samples.
struct STestRgb {
    std::uint16_t r, g, b;
};

/// The PNG file bytes of an 8-bit RGB picture (no alpha channel) whose
/// pixel (x, y) has the colour at(x, y) gives.
template <typename F>
std::string RgbPicture(int width, int height, F at)
{
    STestPicture picture = MakePicture(width, height, PNG_COLOR_TYPE_RGB, 8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const STestRgb c = at(x, y);
            picture.Set(x, y, {c.r, c.g, c.b});
        }
    return EncodePng(picture);
}

void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);
