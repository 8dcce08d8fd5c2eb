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

}  // namespace
