/*
 * Checks an RGBA raster through its constructor, its pixel access, its copying from a decoded PNG
 * and its row mirroring. Pixels are addressed by row then column, while the error messages give
 * the column or width first. The copy tests write a small PNG to a temporary folder, decode it and
 * copy a window of it into a fresh image. Most source pixels carry their own coordinates, so a
 * wrong offset shows up as a wrong colour.
 */
#include "input/RGBAImage.h"

#include <gtest/gtest.h>

#include <climits>
#include <new>

#include "input/PngImage.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

namespace {

TEST(RGBAImage, NonPositiveSizesAreRejectedWithWidthFirst)
{
    // The pairs {0, 10} and {10, 0} would expose swapped numbers in the message.
    const struct {
        int w, h;
        const char* message;
    } cases[] = {{0, 10, "(0,10)"}, {10, 0, "(10,0)"}, {-1, -1, "(-1,-1)"}, {0, 5, "(0,5)"}, {-3, -1, "(-3,-1)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            CRGBAImage image(c.w, c.h);
            FAIL() << "no exception";
        } catch (const CRGBAImage::CExBadSize& e) {
            EXPECT_STREQ(c.message, e.what());
        }
    }
}

TEST(RGBAImage, AtChecksBoundsAndNamesColumnFirst)
{
    CRGBAImage one(1, 1);
    const CRGBAPixel& p = one.At(0, 0);
    EXPECT_EQ(0, p.r + p.g + p.b + p.a);

    // Valid rows are 0 to 1 and valid columns 0 to 12. Column 13 of row 0 needs its own check: as
    // a flat offset, 0 * 13 + 13 would still land inside the raster, on row 1, column 0.
    CRGBAImage image(13, 2);
    const struct {
        std::uint32_t row, column;
        const char* message;
    } cases[] = {{0, 15, "(15,0)"}, {2, 0, "(0,2)"}, {0, 13, "(13,0)"}, {0xFFFFFFFFu, 0, "(0,4294967295)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            image.At(c.row, c.column);
            FAIL() << "no exception";
        } catch (const CRGBAImage::CExBoundsViolation& e) {
            EXPECT_STREQ(c.message, e.what());
        }
    }
    // The last valid pixel is written through the reference At returns, then read back by a second
    // call.
    image.At(1, 12) = CRGBAPixel{1, 2, 3, 4};
    EXPECT_EQ(3, image.At(1, 12).b);
}

TEST(RGBAImage, RasterTooLargeForMemoryIsAllocationFailure)
{
    // Both sides are positive, so this is not a bad size. The 40,000,000,000 pixels exceed 32
    // bits; a product wrapped to 32 bits would ask for only 1,345,294,336.
    EXPECT_THROW(CRGBAImage(200000, 200000), std::bad_alloc);
}

class CopyFromTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Red holds the column and green the row, while blue 9 and alpha 77 are constant and
        // differ from the values expected outside the picture.
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 9, 77});
        WriteFileBytes(m_dir.File("4x4.png"), EncodePng(MakeRgba(4, 4, rgba)));
        m_png.reset(new CPngImage(m_dir.File("4x4.png")));
        m_png->ReadImage();
    }

    // Checks every pixel of `image` copied from origin (x, y).
    void ExpectRegion(CRGBAImage& image, int x, int y)
    {
        for (int r = 0; r < image.GetHeight(); ++r)
            for (int c = 0; c < image.GetWidth(); ++c) {
                // The sum is widened because x can be INT_MAX - 1, where adding column 2 would
                // overflow an int.
                const long long px = static_cast<long long>(x) + c;
                const long long py = static_cast<long long>(y) + r;
                const bool inside = px >= 0 && px < 4 && py >= 0 && py < 4;
                const CRGBAPixel& p = image.At(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c));
                SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(c));
                if (inside) {
                    EXPECT_EQ(px, p.r);
                    EXPECT_EQ(py, p.g);
                    EXPECT_EQ(9, p.b);
                    EXPECT_EQ(77, p.a);
                } else {
                    // Outside the picture the copy must write opaque black. A new image starts
                    // with alpha 0, so leaving those pixels untouched would fail here.
                    EXPECT_EQ(0, p.r + p.g + p.b);
                    EXPECT_EQ(255, p.a);
                }
            }
    }

    CTempDir m_dir;
    std::unique_ptr<CPngImage> m_png;
};

TEST_F(CopyFromTest, OriginsInsideAroundAndFarOutside)
{
    // With 8 by 8 at -2,-2 the picture lands on rows and columns 2 to 5, with a border all round.
    // With 4 by 4 at 2,3 only the first two pixels of row 0 are inside.
    const struct {
        int w, h, x, y;
    } cases[] = {
        {4, 4, 0, 0},   {8, 8, -2, -2}, {3, 2, 1, 2},           {4, 4, 2, 3},           {2, 2, 10, 0},
        {4, 4, -4, -4}, {1, 1, 3, 3},   {4, 3, INT_MAX - 1, 0}, {3, 4, 0, INT_MAX - 2}, {2, 2, INT_MIN, INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        CRGBAImage image(c.w, c.h);
        image.CopyFrom(*m_png, c.x, c.y);
        ExpectRegion(image, c.x, c.y);
    }
}

TEST(RGBAImageCopy, PictureWithoutAlphaGivesAlphaZeroInside)
{
    CTempDir dir;
    STestPicture grey = MakePicture(2, 2, PNG_COLOR_TYPE_GRAY, 8);
    grey.samples = {10, 20, 30, 40};
    WriteFileBytes(dir.File("g.png"), EncodePng(grey));
    CPngImage png(dir.File("g.png"));
    png.ReadImage();
    // The image is one column wider than the picture, so column 2 lies outside and gets alpha 255,
    // while the grey pixels inside keep 0.
    CRGBAImage image(3, 2);
    image.CopyFrom(png, 0, 0);
    EXPECT_EQ(0, image.At(0, 0).a);
    EXPECT_EQ(40, image.At(1, 1).r);
    EXPECT_EQ(255, image.At(1, 2).a);
}

// Column x of every row becomes column w-1-x, for odd and even widths.
TEST(RGBAImage, MirrorRowsReversesEachRow)
{
    // Width 1 must stay unchanged, and odd widths have a middle column that stays in place.
    for (int width : {1, 2, 3, 4, 17}) {
        SCOPED_TRACE(width);
        CRGBAImage image(width, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < width; ++x)
                image.At(static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(x)) = {
                    static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, static_cast<std::uint8_t>(x + 100)};
        image.MirrorRows();
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < width; ++x) {
                // Red and alpha both encode the old column, so a whole pixel must move together:
                // at width 17, column 0 ends with red 16 and alpha 116.
                const CRGBAPixel& p = image.At(static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(x));
                EXPECT_EQ(width - 1 - x, p.r);
                EXPECT_EQ(y, p.g);
                EXPECT_EQ(7, p.b);
                EXPECT_EQ(width - 1 - x + 100, p.a);
            }
    }
}

}  // namespace
