#include "zx/ZxPreview.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "zx/ZxImage.h"

namespace {

// A PNG read back with libpng's own reader, as stored: no transformations.
struct SReadBack {
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    std::vector<std::vector<png_byte>> rows;

    const png_byte* Pixel(int x, int y) const
    {
        return &rows[static_cast<std::size_t>(y)][4 * static_cast<std::size_t>(x)];
    }
};

struct SSource {
    const std::string* bytes;
    std::size_t at;
};

void ReadData(png_structp png, png_bytep data, png_size_t length)
{
    SSource* source = static_cast<SSource*>(png_get_io_ptr(png));
    if (source->at + length > source->bytes->size())
        png_error(png, "read past the end");
    std::memcpy(data, source->bytes->data() + source->at, length);
    source->at += length;
}

SReadBack ReadBack(const std::string& bytes)
{
    SReadBack picture;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        ADD_FAILURE() << "libpng could not read the preview back";
        return SReadBack();
    }
    SSource source{&bytes, 0};
    png_set_read_fn(png, &source, ReadData);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_get_IHDR(png, info, &picture.width, &picture.height, &picture.bitDepth, &picture.colourType, &picture.interlace,
                 nullptr, nullptr);
    png_bytepp rows = png_get_rows(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    for (png_uint_32 y = 0; y < picture.height; ++y)
        picture.rows.emplace_back(rows[y], rows[y] + rowBytes);
    png_destroy_read_struct(&png, &info, nullptr);
    return picture;
}

// One pixel of a picture read back: its place and its RGBA value.
struct SPixel {
    int x, y;
    int r, g, b, a;
};

void ExpectPixels(const SReadBack& picture, const std::vector<SPixel>& pixels)
{
    for (const SPixel& c : pixels) {
        SCOPED_TRACE("x " + std::to_string(c.x) + " y " + std::to_string(c.y));
        const png_byte* p = picture.Pixel(c.x, c.y);
        EXPECT_EQ(c.r, p[0]);
        EXPECT_EQ(c.g, p[1]);
        EXPECT_EQ(c.b, p[2]);
        EXPECT_EQ(c.a, p[3]);
    }
}

std::string Write(const CZxPreview& preview)
{
    std::ostringstream out;
    preview.Write(out);
    return out.str();
}

// Two copies side by side: A, 1 byte by 2 rows, plain; B, 2 bytes by 2 rows,
// stored inverted (-iimg -imask) and shown as it was before inversion.
TEST(ZxPreview, CopiesSideBySideWithBitmapAndMaskBeforeInversion)
{
    CZxImage a(8, 2);
    a.m_image = {0xA0, 0x01};  // row 0: pixels 0 and 2 white; row 1: pixel 7
    a.m_mask = {0x0F, 0x80};   // row 0: pixels 4..7 see-through; row 1: pixel 0
    CZxImage b(16, 2);
    b.m_invertImage = true;
    b.m_invertMask = true;
    b.m_image = {0x7F, 0xFF, 0xFF, 0xFE};  // before inversion: row 0 pixel 0, row 1 pixel 15 white
    b.m_mask = {0xFF, 0x00, 0x00, 0xFF};   // before inversion: row 0 pixels 8..15, row 1 pixels 0..7 see-through
    b.m_upsideDown = true;                 // output settings change nothing here
    b.m_rightToLeft = true;
    CZxPreview preview;
    preview.Add(a);
    preview.Add(b);
    EXPECT_EQ(24, preview.Width());
    EXPECT_EQ(2, preview.Height());

    const SReadBack picture = ReadBack(Write(preview));
    ASSERT_EQ(24u, picture.width);
    ASSERT_EQ(2u, picture.height);
    EXPECT_EQ(8, picture.bitDepth);
    EXPECT_EQ(PNG_COLOR_TYPE_RGB_ALPHA, picture.colourType);
    EXPECT_EQ(PNG_INTERLACE_NONE, picture.interlace);

    // Hand-worked: '#' white, '.' black; 't' see-through, 'o' opaque.
    const char* colour[2] = {
        "#.#....."
        "#......."
        "........",
        ".......#"
        "........"
        ".......#"};
    const char* alpha[2] = {
        "oooottt"
        "t"
        "oooooooo"
        "tttttttt",
        "tooooooo"
        "tttttttt"
        "oooooooo"};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 24; ++x) {
            SCOPED_TRACE("x " + std::to_string(x) + " y " + std::to_string(y));
            const png_byte* p = picture.Pixel(x, y);
            const int v = colour[y][x] == '#' ? 255 : 0;
            EXPECT_EQ(v, p[0]);
            EXPECT_EQ(v, p[1]);
            EXPECT_EQ(v, p[2]);
            EXPECT_EQ(alpha[y][x] == 't' ? 0 : 255, p[3]);
        }
}

// A copy lower than the others leaves its lower rows see-through black.
TEST(ZxPreview, LowerCopyIsFilledWithSeeThrough)
{
    CZxImage tall(8, 2), low(8, 1);
    tall.m_image = {0xFF, 0xFF};
    low.m_image = {0xFF};
    CZxPreview preview;
    preview.Add(tall);
    preview.Add(low);
    const SReadBack picture = ReadBack(Write(preview));
    ASSERT_EQ(16u, picture.width);
    ASSERT_EQ(2u, picture.height);
    EXPECT_EQ(255, picture.Pixel(8, 0)[0]);
    EXPECT_EQ(255, picture.Pixel(8, 0)[3]);
    EXPECT_EQ(0, picture.Pixel(8, 1)[0]);
    EXPECT_EQ(0, picture.Pixel(8, 1)[3]);
}

// The planes are copied at Add: a later change to the copy is not shown.
TEST(ZxPreview, KeepsItsOwnPlanes)
{
    CZxPreview preview;
    {
        CZxImage copy(8, 1);
        copy.m_image = {0x80};
        preview.Add(copy);
        copy.m_image = {0x00};
    }
    const SReadBack picture = ReadBack(Write(preview));
    ASSERT_EQ(8u, picture.width);
    EXPECT_EQ(255, picture.Pixel(0, 0)[0]);
}

// A copy with a grid shows the Spectrum's colours: the ink of its cell where
// the bitmap bit is 1 (before inversion), the paper where it is 0, channels
// 0, 0xD7 or (bright) 0xFF; the mask still gives the alpha.
TEST(ZxPreview, CopyWithAGridShowsInkAndPaper)
{
    CZxImage copy(16, 9);  // 2 cells by 2 cell rows
    copy.m_invertImage = true;
    for (int r = 0; r < 9; ++r) {
        copy.ImageRow(r)[0] = static_cast<std::uint8_t>(0x80 ^ 0xFF);  // before inversion: pixel 0 on
        copy.ImageRow(r)[1] = static_cast<std::uint8_t>(0x01 ^ 0xFF);  // pixel 15 on
    }
    copy.MaskRow(8)[1] = 0x01;  // pixel (15,8) see-through
    // Bright, paper blue, ink yellow | paper cyan, ink red | normal white on
    // black | 56: black ink (at (15,8), see-through) on white paper
    copy.m_attrs = {64 + 8 + 6, 40 + 2, 7, 56};
    CZxPreview preview;
    preview.Add(copy);
    const SReadBack picture = ReadBack(Write(preview));
    ASSERT_EQ(16u, picture.width);
    ASSERT_EQ(9u, picture.height);
    ExpectPixels(picture, {
                              {0, 0, 0xFF, 0xFF, 0, 255},
                              {1, 0, 0, 0, 0xFF, 255},
                              {15, 7, 0xD7, 0, 0, 255},
                              {14, 7, 0, 0xD7, 0xD7, 255},
                              {0, 8, 0xD7, 0xD7, 0xD7, 255},
                              {7, 8, 0, 0, 0, 255},
                              {15, 8, 0, 0, 0, 0},
                              {14, 8, 0xD7, 0xD7, 0xD7, 255},
                          });
}

// Four frames of a 2 by 2 grid, each of two copies (8 by 2): frame k = 2j + i
// at x = i * 16, y = j * 2; a frame's copies side by side.
TEST(ZxPreview, FramesStandInTheirGrid)
{
    CZxPreview preview(2);
    for (int k = 0; k < 4; ++k)
        for (int s = 0; s < 2; ++s) {
            CZxImage copy(8, 2);
            // Frame k, copy s: pixel k*2 + s on in row 0, nothing in row 1.
            copy.m_image = {static_cast<std::uint8_t>(0x80 >> (2 * k + s)), 0};
            preview.Add(copy, k);
        }
    EXPECT_EQ(32, preview.Width());
    EXPECT_EQ(4, preview.Height());
    const SReadBack picture = ReadBack(Write(preview));
    ASSERT_EQ(32u, picture.width);
    ASSERT_EQ(4u, picture.height);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 32; ++x) {
            SCOPED_TRACE("x " + std::to_string(x) + " y " + std::to_string(y));
            const int k = (y / 2) * 2 + x / 16;
            const int s = x % 16 / 8;
            const bool on = y % 2 == 0 && x % 8 == 2 * k + s;
            EXPECT_EQ(on ? 255 : 0, picture.Pixel(x, y)[0]);
            EXPECT_EQ(255, picture.Pixel(x, y)[3]);
        }
}

TEST(ZxPreview, NothingToShowIsAWriteError)
{
    CZxPreview preview;
    std::ostringstream out;
    try {
        preview.Write(out);
        FAIL() << "no exception";
    } catch (const CWriteException& e) {
        EXPECT_EQ(0u, std::string(e.what()).find("preview picture: ")) << e.what();
    }
}

// Cells of 2 rows: rows 0..1 take the first cell's colours, rows 2..3 the
// second's.
TEST(ZxPreview, CellsOfTheirHeightShowTheirOwnColours)
{
    CZxImage copy(8, 4);
    copy.m_cellHeight = 2;
    for (int r = 0; r < 4; ++r)
        copy.ImageRow(r)[0] = 0x80;  // pixel 0 on
    copy.m_attrs = {2, 8 + 6};       // red on black, yellow on blue
    CZxPreview preview;
    preview.Add(copy);
    const SReadBack picture = ReadBack(Write(preview));
    ASSERT_EQ(4u, picture.height);
    ExpectPixels(picture, {
                              {0, 0, 0xD7, 0, 0, 255},
                              {1, 1, 0, 0, 0, 255},
                              {0, 2, 0xD7, 0xD7, 0, 255},
                              {1, 2, 0, 0, 0xD7, 255},
                              {0, 3, 0xD7, 0xD7, 0, 255},
                          });
}

}  // namespace
