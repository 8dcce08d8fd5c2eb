#include "zx/ZxDither.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "input/RGBAImage.h"
#include "zx/ZxDiffusion.h"
#include "zx/ZxImage.h"

namespace {

CRGBAPixel Grey(int y, std::uint8_t alpha = 255)
{
    const auto v = static_cast<std::uint8_t>(y);
    return CRGBAPixel{v, v, v, alpha};  // brightness (3 + 6 + 1) y / 10 = y
}

// A raster from rows of pixels.
void Paint(CRGBAImage& image, const std::vector<std::vector<CRGBAPixel>>& rows)
{
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            image.At(static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(x)) = rows[y][x];
}

SZxDither Method(EZxDither method)
{
    SZxDither settings;
    settings.method = method;
    return settings;
}

// Floyd-Steinberg by hand on 3 by 2 pixels of brightness 200 100 50 / 30
// 180 120: (0,0) is 1 and passes -55 (-24 right, -17 and -3 below, the
// share to the left dropped at the edge); (1,0) 76 is 0 and passes 76
// (33, 14, 23, 4); (2,0) 83 is 0 and passes 15 and 25 below (the rest past
// the edge). Row 1 holds -3, 35, 29: 27 is 0 (passes 11), 226 is 1 (passes
// -12), 137 is 1. Without dithering 120 would be 0.
TEST(ZxDither, MonochromeDiffusionByHand)
{
    CRGBAImage source(3, 2);
    Paint(source, {{Grey(200), Grey(100), Grey(50)}, {Grey(30), Grey(180), Grey(120)}});
    CZxImage zx(3, 2);
    zx.m_dither = Method(EZxDither::Floyd);
    zx.Convert(source);
    EXPECT_EQ(0x80, zx.ImageRow(0)[0]);
    EXPECT_EQ(0x60, zx.ImageRow(1)[0]);
    EXPECT_EQ(0x1F, zx.MaskRow(0)[0]) << "the mask is as without dithering";

    CZxImage plain(3, 2);
    plain.Convert(source);
    EXPECT_EQ(0x40, plain.ImageRow(1)[0]);

    // Inversion still acts on whole bytes, padding included.
    zx.m_invertImage = true;
    zx.Convert(source);
    EXPECT_EQ(0xFF ^ 0x60, zx.ImageRow(1)[0]);
}

// Four pixels of 100: 0 (passes 43), 143 is 1 (passes -49), 51 is 0
// (passes 22), 122 is 0. A forced pixel at column 1 takes nothing and
// passes nothing: then 100 is 0 and passes 43 to 143, which is 1.
TEST(ZxDither, MonochromeForcedPixels)
{
    const struct {
        const char* name;
        CRGBAPixel second;
        bool key, clear;
        int bits;
    } cases[] = {
        {"nothing forced", Grey(100), false, false, 0x40},
        {"the key colour", CRGBAPixel{0, 0, 0, 255}, true, false, 0x10},
        {"see-through by alpha, not cleared", Grey(100, 0), false, false, 0x40},
        {"see-through by alpha, cleared", Grey(100, 0), false, true, 0x10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRGBAImage source(4, 1);
        Paint(source, {{Grey(100), c.second, Grey(100), Grey(100)}});
        CZxImage zx(4, 1);
        zx.m_dither = Method(EZxDither::Floyd);
        zx.m_useMaskColour = c.key;  // key colour 000
        zx.m_clearMasked = c.clear;
        zx.Convert(source);
        EXPECT_EQ(c.bits, zx.ImageRow(0)[0]);
    }
}

// Ordered: bit 1 when Y >= t + T - 128. M2's thresholds are 32 160 / 224 96.
TEST(ZxDither, MonochromeOrdered)
{
    const struct {
        int grey, threshold;
        int row0, row1;
    } cases[] = {
        {70, 128, 0xAA, 0x00},                           // only t = 32
        {70, 100, 0xAA, 0x55},                           // 70 >= 96 - 28
        {68, 100, 0xAA, 0x55},                           // exactly 68: on
        {67, 100, 0xAA, 0x00},  {224, 128, 0xFF, 0xFF},  // 224 >= 224
        {223, 128, 0xFF, 0x55}, {0, 256, 0x00, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.grey) + " against " + std::to_string(c.threshold));
        CRGBAImage source(8, 2);
        for (std::uint32_t y = 0; y < 2; ++y)
            for (std::uint32_t x = 0; x < 8; ++x)
                source.At(y, x) = Grey(c.grey);
        CZxImage zx(8, 2);
        zx.m_dither = Method(EZxDither::Bayer2);
        zx.m_imageThreshold = c.threshold;
        zx.Convert(source);
        EXPECT_EQ(c.row0, zx.ImageRow(0)[0]);
        EXPECT_EQ(c.row1, zx.ImageRow(1)[0]);
    }
}

// Blue paper, yellow ink: num = (p - P).(I - P) = 215 s with
// s = r + 2g - b + 215, den = 4 * 215^2; bit 1 when 256 num >= t den, that is
// 64 s >= 215 t. Row 0's thresholds alternate 32 and 160, row 1's 224 and 96.
TEST(ZxDither, ColourProjection)
{
    CRGBAImage source(8, 2);
    Paint(source, {{{0, 0, 107, 255},      // s 108: 6912 >= 6880
                    {0, 161, 0, 255},      // s 537: 34368 < 34400
                    {0, 0, 108, 255},      // s 107: 6848 < 6880
                    {1, 161, 0, 255},      // s 538: 34432 >= 34400
                    {0, 0, 215, 255},      // the paper: 0
                    {215, 215, 0, 255},    // the ink: 1
                    {255, 255, 255, 255},  // s 725
                    {0, 0, 0, 255}},       // s 215: 13760 < 34400
                   {{200, 170, 0, 255},    // s 755: 48320 >= 48160
                    {107, 0, 0, 255},      // s 322: 20608 < 20640
                    {200, 168, 0, 255},    // s 751: 48064 < 48160
                    {108, 0, 0, 255},      // s 323: 20672 >= 20640
                    {255, 255, 0, 255},    // s 980
                    {0, 54, 0, 255},       // s 323: green weighs twice
                    {215, 215, 0, 255},    // the ink: 1 even at 224
                    {0, 0, 0, 255}}});
    CZxImage zx(8, 2);
    zx.Convert(source);
    zx.FillAttributes(1 * 8 + 6);
    CZxDither::Colour(zx, source, Method(EZxDither::Bayer2));
    EXPECT_EQ(0x96, zx.ImageRow(0)[0]);
    EXPECT_EQ(0x9E, zx.ImageRow(1)[0]);
}

// Cells of one row: each row takes its own cell's colours. Red (255,0,0)
// reaches 96 between blue and yellow (s = 470: 30080 >= 20640) but not
// between black and white (64 * 255 = 16320).
TEST(ZxDither, ColourCellsOfOneRow)
{
    CRGBAImage source(8, 2);
    for (std::uint32_t x = 0; x < 8; ++x) {
        source.At(0, x) = CRGBAPixel{255, 0, 0, 255};
        source.At(1, x) = CRGBAPixel{255, 0, 0, 255};
    }
    for (const int height : {8, 1}) {
        SCOPED_TRACE(height);
        CZxImage zx(8, 2);
        zx.m_cellHeight = height;
        zx.Convert(source);
        zx.FillAttributes(1 * 8 + 6);
        if (height == 1)
            zx.m_attrs[1] = 7;
        CZxDither::Colour(zx, source, Method(EZxDither::Bayer2));
        EXPECT_EQ(0xAA, zx.ImageRow(0)[0]) << "30080 reaches 32 * 215, not 160 * 215";
        EXPECT_EQ(height == 1 ? 0x00 : 0x55, zx.ImageRow(1)[0]);
    }
}

// Floyd-Steinberg in colour by hand, black paper, white ink (nearer the
// ink when r + 2g + b > 430). (200,100,50) is ink and passes
// (-15,-115,-165) * 7/16 = (-6,-50,-72); (244,150,28) is ink and passes
// (29,-65,-187) * 7/16 = (12,-28,-81); (72,122,-31) is clamped to
// (72,122,0), paper, and passes (31,53,0); (0,140,14) becomes (31,193,14),
// 431: ink. Unclamped, its blue would have been 1: 430, paper.
TEST(ZxDither, ColourDiffusionByHand)
{
    const struct {
        const char* name;
        std::uint8_t secondAlpha;
        EZxDither method;
        int bits;
    } cases[] = {
        {"diffused", 255, EZxDither::Floyd, 0xD0},
        {"not dithered", 255, EZxDither::None, -1},
        // (1,0) does not count: it takes nothing and passes nothing;
        // (60,150,50) is paper and passes (26,65,21): (26,205,35) is ink.
        {"a pixel that does not count", 0, EZxDither::Floyd, 0x90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRGBAImage source(4, 1);
        Paint(source, {{{200, 100, 50, 255}, {250, 200, 100, c.secondAlpha}, {60, 150, 50, 255}, {0, 140, 14, 255}}});
        CZxImage zx(4, 1);
        zx.Convert(source);
        const std::uint8_t before = zx.ImageRow(0)[0];
        zx.FillAttributes(7);
        CZxDither::Colour(zx, source, Method(c.method));
        EXPECT_EQ(c.bits < 0 ? before : c.bits, zx.ImageRow(0)[0]);
    }
}

// A share rounded toward zero where the quotient lies just below a whole
// number: with -diffuse=17, (121,0,0) is paper and passes 121 * 7 * 17 /
// 1600 = 14399 / 1600 = 8 of red (not 9); (0,211,0) becomes (8,211,0), 430:
// paper, where 9 more would have made it 431, ink. And -diffuse=13 passes
// 123 * 1 * 13 / 1600 = 1599 / 1600 = 0 below to the right.
TEST(ZxDither, ColourDiffusionSharesJustBelowAWholeNumber)
{
    const struct {
        int diffuse;
        std::vector<std::vector<CRGBAPixel>> rows;
    } cases[] = {
        {17, {{{121, 0, 0, 255}, {0, 211, 0, 255}}, {{0, 0, 0, 255}, {0, 0, 0, 255}}}},
        {13, {{{123, 0, 0, 255}, {0, 0, 0, 255}}, {{0, 0, 0, 255}, {0, 215, 0, 255}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.diffuse);
        CRGBAImage source(2, 2);
        Paint(source, c.rows);
        CZxImage zx(2, 2);
        zx.Convert(source);
        zx.FillAttributes(7);
        SZxDither settings = Method(EZxDither::Floyd);
        settings.diffuse = c.diffuse;
        CZxDither::Colour(zx, source, settings);
        EXPECT_EQ(0x00, zx.ImageRow(0)[0]);
        EXPECT_EQ(0x00, zx.ImageRow(1)[0]);
    }
}

// The colour diffusion's rule worked pixel by pixel through the plain walk:
// the bit of pixel x of row y, or -1 where it is forced.
std::vector<std::vector<int>> ColourByRule(const CZxImage& zx, CRGBAImage& source, const SZxDither& settings)
{
    CZxDiffusion walk(settings, zx.m_width, 3);
    std::vector<std::vector<int>> bits(static_cast<std::size_t>(zx.m_height),
                                       std::vector<int>(static_cast<std::size_t>(zx.m_width), -1));
    const int mask[3] = {2, 4, 1};  // red, green, blue in a colour number
    const int weight[3] = {1, 2, 1};
    for (int y = 0; y < zx.m_height; ++y) {
        const std::uint8_t* maskRow = zx.MaskRow(y);
        walk.Row<3>(
            y, [&](int x) { return ((maskRow[x >> 3] << (x & 7)) & 0x80) != 0; },
            [&](int x, int v[3]) {
                const CRGBAPixel& p = source.At(static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(x));
                v[0] = p.r;
                v[1] = p.g;
                v[2] = p.b;
            },
            [&](int x, const int v[3], int level[3]) {
                const int attribute = zx.m_attrs[static_cast<std::size_t>(y / zx.m_cellHeight) *
                                                     static_cast<std::size_t>(zx.m_bytesPerRow) +
                                                 static_cast<std::size_t>(x / 8)];
                const int top = (attribute & 64) != 0 ? 0xFF : 0xD7;
                int paper[3], ink[3], num = 0, den = 0;
                for (int c = 0; c < 3; ++c) {
                    paper[c] = ((attribute >> 3) & mask[c]) != 0 ? top : 0;
                    ink[c] = (attribute & mask[c]) != 0 ? top : 0;
                    num += weight[c] * (v[c] - paper[c]) * (ink[c] - paper[c]);
                    den += weight[c] * (ink[c] - paper[c]) * (ink[c] - paper[c]);
                }
                const bool on = 2 * num > den;  // nearer the ink than the paper
                for (int c = 0; c < 3; ++c)
                    level[c] = on ? ink[c] : paper[c];
                bits[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = on ? 1 : 0;
            });
    }
    return bits;
}

// Every kernel, both ways of walking the rows, cells of 8, 2 and 1 rows and
// a share of the error, on a picture of made-up colours with pixels that do
// not count and odd sizes: the bits are those of the rule worked pixel by
// pixel.
TEST(ZxDither, ColourDiffusionFollowsThePlainWalk)
{
    const int width = 29;
    const int height = 21;
    std::uint32_t seed = 99;
    auto next = [&](int top) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(top + 1));
    };
    CRGBAImage source(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            source.At(static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(x)) =
                CRGBAPixel{static_cast<std::uint8_t>(next(255)), static_cast<std::uint8_t>(next(255)),
                           static_cast<std::uint8_t>(next(255)), static_cast<std::uint8_t>(next(9) == 0 ? 0 : 255)};
    for (EZxDither method : {EZxDither::Floyd, EZxDither::Atkinson, EZxDither::Jjn, EZxDither::Stucki,
                             EZxDither::Burkes, EZxDither::Sierra, EZxDither::Sierra2, EZxDither::SierraLite}) {
        for (const bool serpentine : {false, true}) {
            for (const int cellHeight : {8, 2, 1}) {
                for (const int diffuse : {100, 37}) {
                    SCOPED_TRACE(std::to_string(static_cast<int>(method)) + (serpentine ? " serpentine" : "") +
                                 ", cells of " + std::to_string(cellHeight) + ", " + std::to_string(diffuse) + "%");
                    CZxImage zx(width, height);
                    zx.m_cellHeight = cellHeight;
                    zx.Convert(source);
                    zx.FillAttributes(0);
                    for (std::uint8_t& attribute : zx.m_attrs) {
                        const int paper = next(7);
                        attribute = static_cast<std::uint8_t>(next(1) * 64 + paper * 8 + (paper + 1 + next(6)) % 8);
                    }
                    SZxDither settings = Method(method);
                    settings.serpentine = serpentine;
                    settings.diffuse = diffuse;
                    const std::vector<std::vector<int>> expected = ColourByRule(zx, source, settings);
                    CZxDither::Colour(zx, source, settings);
                    for (int y = 0; y < height; ++y) {
                        for (int x = 0; x < width; ++x) {
                            const int bit = expected[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
                            if (bit < 0)
                                continue;  // forced: bit 0
                            ASSERT_EQ(bit, (zx.ImageRow(y)[x >> 3] >> (7 - (x & 7))) & 1) << "pixel " << x << "," << y;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
