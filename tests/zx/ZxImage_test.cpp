#include "zx/ZxImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "input/RGBAImage.h"

namespace {

// A raster of one row of the given pixels.
void FillRow(CRGBAImage& image, std::uint32_t row, const std::vector<CRGBAPixel>& pixels)
{
    for (std::size_t c = 0; c < pixels.size(); ++c)
        image.At(row, static_cast<std::uint32_t>(c)) = pixels[c];
}

const CRGBAPixel kWhite{255, 255, 255, 255};
const CRGBAPixel kBlack{0, 0, 0, 255};

TEST(ZxImage, BytesPerRowRoundsWidthUp)
{
    const struct {
        int width, bytes;
    } cases[] = {{1, 1}, {7, 1}, {8, 1}, {9, 2}, {256, 32}, {257, 33}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        CZxImage zx(c.width, 3);
        EXPECT_EQ(c.bytes, zx.m_bytesPerRow);
        EXPECT_EQ(static_cast<std::size_t>(3 * c.bytes), zx.m_image.size());
        EXPECT_EQ(static_cast<std::size_t>(3 * c.bytes), zx.m_mask.size());
        EXPECT_EQ(zx.m_mask.data() + 2 * c.bytes, zx.MaskRow(2));
    }
}

// One pixel of a 1-wide picture: its bitmap and mask bytes, padding included.
TEST(ZxImage, SinglePixelBitsAndPadding)
{
    const struct {
        const char* name;
        CRGBAPixel pixel;
        bool useKey;
        std::uint8_t key[3];
        bool invertImage, invertMask;
        std::uint8_t image, mask;
    } cases[] = {
        {"opaque white", kWhite, false, {}, false, false, 0x80, 0x7F},
        {"opaque black", kBlack, false, {}, false, false, 0x00, 0x7F},
        {"grey 128 is light", {128, 128, 128, 255}, false, {}, false, false, 0x80, 0x7F},
        {"grey 127 is dark", {127, 127, 127, 255}, false, {}, false, false, 0x00, 0x7F},
        {"pure red is dark", {255, 0, 0, 255}, false, {}, false, false, 0x00, 0x7F},
        {"pure green is light", {0, 255, 0, 255}, false, {}, false, false, 0x80, 0x7F},
        {"pure blue is dark", {0, 0, 255, 255}, false, {}, false, false, 0x00, 0x7F},
        {"3r+6g+b = 1280 exactly", {0, 200, 80, 255}, false, {}, false, false, 0x80, 0x7F},
        {"3r+6g+b = 1279", {0, 200, 79, 255}, false, {}, false, false, 0x00, 0x7F},
        {"alpha 128 is masked", {0, 0, 0, 128}, false, {}, false, false, 0x00, 0xFF},
        {"alpha 129 is not", {0, 0, 0, 129}, false, {}, false, false, 0x00, 0x7F},
        {"alpha 0 is masked", {255, 255, 255, 0}, false, {}, false, false, 0x80, 0xFF},
        {"inverted black", kBlack, false, {}, true, false, 0xFF, 0x7F},
        {"inverted mask", kWhite, false, {}, false, true, 0x80, 0x80},
        {"key match forces bitmap 0", kWhite, true, {0xF0, 0xF0, 0xF0}, false, false, 0x00, 0xFF},
        {"key match, inverted image", kWhite, true, {0xF0, 0xF0, 0xF0}, true, false, 0xFF, 0xFF},
        {"key differs by 15", {0x0F, 0xFF, 0x0F, 0}, true, {0x00, 0xF0, 0x00}, false, false, 0x00, 0xFF},
        {"key differs by 16", {0x10, 0xFF, 0x00, 0}, true, {0x00, 0xF0, 0x00}, false, false, 0x80, 0x7F},
        {"key ignores alpha", {0, 0, 0, 0}, true, {0x80, 0x80, 0x80}, false, false, 0x00, 0x7F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRGBAImage source(1, 1);
        source.At(0, 0) = c.pixel;
        CZxImage zx(1, 1);
        zx.m_useMaskColour = c.useKey;
        for (int i = 0; i < 3; ++i)
            zx.m_maskColour[i] = c.key[i];
        zx.m_invertImage = c.invertImage;
        zx.m_invertMask = c.invertMask;
        zx.Convert(source);
        EXPECT_EQ(c.image, zx.ImageRow(0)[0]);
        EXPECT_EQ(c.mask, zx.MaskRow(0)[0]);
    }
}

TEST(ZxImage, LeftmostPixelIsBitSevenAndNinthPixelStartsByteTwo)
{
    CRGBAImage source(9, 1);
    FillRow(source, 0, {kWhite, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kWhite, kWhite});
    CZxImage zx(9, 1);
    zx.Convert(source);
    EXPECT_EQ(0x81, zx.ImageRow(0)[0]);
    EXPECT_EQ(0x80, zx.ImageRow(0)[1]);
    EXPECT_EQ(0x00, zx.MaskRow(0)[0]);
    EXPECT_EQ(0x7F, zx.MaskRow(0)[1]);
}

// Every pixel of random pictures against the rule written out plainly, for
// widths around the 8- and 16-pixel groups the converter packs at a time.
TEST(ZxImage, ConvertFollowsThePixelRuleOnRandomPictures)
{
    std::uint32_t seed = 7;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(seed >> 24);
    };
    const std::uint8_t key[3] = {0x80, 0x40, 0xF0};
    for (int width : {1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 64, 100}) {
        for (int variant = 0; variant < 8; ++variant) {
            const bool useKey = variant & 1;
            const bool invertImage = variant & 2;
            const bool invertMask = variant & 4;
            SCOPED_TRACE("width " + std::to_string(width) + " variant " + std::to_string(variant));
            const int height = 3;
            CRGBAImage source(width, height);
            for (int r = 0; r < height; ++r)
                for (int c = 0; c < width; ++c) {
                    CRGBAPixel& p = source.At(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c));
                    // Values near the thresholds and the key come up often.
                    const std::uint8_t pick = next();
                    if (pick < 64) {
                        p = {static_cast<std::uint8_t>(key[0] + (next() % 33) - 16),
                             static_cast<std::uint8_t>(key[1] + (next() % 33) - 16),
                             static_cast<std::uint8_t>(key[2] + (next() % 33) - 16), next()};
                    } else if (pick < 128) {
                        const std::uint8_t v = static_cast<std::uint8_t>(126 + next() % 4);
                        p = {v, v, v, static_cast<std::uint8_t>(126 + next() % 4)};
                    } else {
                        p = {next(), next(), next(), next()};
                    }
                }
            CZxImage zx(width, height);
            zx.m_useMaskColour = useKey;
            std::copy(key, key + 3, zx.m_maskColour);
            zx.m_invertImage = invertImage;
            zx.m_invertMask = invertMask;
            zx.Convert(source);
            for (int r = 0; r < height; ++r)
                for (int byte = 0; byte < zx.m_bytesPerRow; ++byte) {
                    unsigned image = 0;
                    unsigned mask = 0;
                    for (int k = 0; k < 8; ++k) {
                        const int c = 8 * byte + k;
                        bool imageBit = false;
                        bool maskBit = true;
                        if (c < width) {
                            const CRGBAPixel& p =
                                source.At(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c));
                            imageBit = (3 * p.r + 6 * p.g + p.b) / 10 >= 128;
                            if (useKey) {
                                maskBit = std::abs(p.r - key[0]) <= 15 && std::abs(p.g - key[1]) <= 15 &&
                                          std::abs(p.b - key[2]) <= 15;
                                imageBit = imageBit && !maskBit;
                            } else {
                                maskBit = p.a <= 128;
                            }
                        }
                        image |= static_cast<unsigned>(imageBit) << (7 - k);
                        mask |= static_cast<unsigned>(maskBit) << (7 - k);
                    }
                    if (invertImage)
                        image ^= 0xFF;
                    if (invertMask)
                        mask ^= 0xFF;
                    ASSERT_EQ(image, zx.ImageRow(r)[byte]) << "row " << r << " byte " << byte;
                    ASSERT_EQ(mask, zx.MaskRow(r)[byte]) << "row " << r << " byte " << byte;
                }
        }
    }
}

TEST(ZxImage, SourceSmallerThanPlanesGivesPadding)
{
    CRGBAImage source(3, 1);
    FillRow(source, 0, {kWhite, kBlack, kBlack});
    CZxImage zx(20, 2);
    zx.Convert(source);
    EXPECT_EQ((std::vector<std::uint8_t>{0x80, 0x00, 0x00, 0x00, 0x00, 0x00}), zx.m_image);
    EXPECT_EQ((std::vector<std::uint8_t>{0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), zx.m_mask);
}

TEST(ZxImage, SetLeadTextRewrites)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"db ", "db "},    {"db", "db "},      {"", ""},
        {"db\\t", "db\t"}, {"\\tdb", "\tdb "}, {"\\tdefb\\tx", "\tdefb\tx "},
        {"d\\n", "d\\n "}, {"\\\\t", "\\\t"},  {"\t", "\t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        CZxImage zx(1, 1);
        zx.SetLeadText(c.in);
        EXPECT_EQ(c.out, zx.m_leadText);
    }
    CZxImage zx(1, 1);
    zx.SetHexOutput(true, "\\t");
    EXPECT_TRUE(zx.m_hexOutput);
    EXPECT_EQ("\\t", zx.m_hexPrefix) << "the prefix is stored unchanged";
}

// The worked example: 10 pixels by 2 rows with these planes.
class WriterTest : public ::testing::Test {
protected:
    WriterTest() : m_zx(10, 2)
    {
        m_zx.m_image = {0xF0, 0x40, 0x81, 0x00};
        m_zx.m_mask = {0x0F, 0x3F, 0x00, 0xFF};
        m_zx.SetLeadText("db ");
        m_zx.SetHexOutput(false, "$");
    }
    std::string Write()
    {
        std::ostringstream out;
        out << m_zx;
        return out.str();
    }
    CZxImage m_zx;
};

TEST_F(WriterTest, TextFormsOfTheWorkedExample)
{
    const struct {
        const char* name;
        int format;
        bool hex, rtl, usd, zz;
        const char* text;
    } cases[] = {
        {"image, decimal", ImageOnly, false, false, false, false, "db 240,64\ndb 129,0\n"},
        {"image+mask bytes, hex", ImageMaskBytes, true, false, false, false,
         "db $f0,$0f,$40,$3f\ndb $81,$00,$00,$ff\n"},
        {"image+mask lines, rtl", ImageMaskLines, false, true, false, false,
         "db 64,240\ndb 63,15\ndb 0,129\ndb 255,0\n"},
        {"upside down zigzag", ImageOnly, false, false, true, true, "db 129,0\ndb 64,240\n"},
        {"mask only", MaskOnly, false, false, false, false, "db 15,63\ndb 0,255\n"},
        {"mask+image bytes", MaskImageBytes, false, false, false, false, "db 15,240,63,64\ndb 0,129,255,0\n"},
        {"mask+image lines, zigzag", MaskImageLines, false, false, false, true,
         "db 15,63\ndb 240,64\ndb 255,0\ndb 0,129\n"},
        {"zigzag with rtl", ImageOnly, false, true, false, true, "db 64,240\ndb 129,0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_zx.m_textOutput = true;
        m_zx.m_maskFormat = c.format;
        m_zx.m_hexOutput = c.hex;
        m_zx.m_rightToLeft = c.rtl;
        m_zx.m_upsideDown = c.usd;
        m_zx.m_zigZag = c.zz;
        EXPECT_EQ(c.text, Write());
    }
}

TEST_F(WriterTest, BinaryFormsOfTheWorkedExample)
{
    const struct {
        int format;
        bool rtl;
        std::string bytes;
    } cases[] = {
        {MaskImageBytes, false, std::string("\x0F\xF0\x3F\x40\x00\x81\xFF\x00", 8)},
        {ImageOnly, false, std::string("\xF0\x40\x81\x00", 4)},
        {MaskOnly, true, std::string("\x3F\x0F\xFF\x00", 4)},
        {ImageMaskLines, false, std::string("\xF0\x40\x0F\x3F\x81\x00\x00\xFF", 8)},
        {MaskImageLines, false, std::string("\x0F\x3F\xF0\x40\x00\xFF\x81\x00", 8)},
        {ImageMaskBytes, false, std::string("\xF0\x0F\x40\x3F\x81\x00\x00\xFF", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        m_zx.m_maskFormat = c.format;
        m_zx.m_rightToLeft = c.rtl;
        EXPECT_EQ(c.bytes, Write());
    }
}

TEST_F(WriterTest, ValueForms)
{
    m_zx.m_textOutput = true;
    m_zx.m_image = {0x0A, 0x00, 0xF0, 0x40};
    m_zx.SetLeadText("");
    EXPECT_EQ("10,0\n240,64\n", Write());
    m_zx.SetHexOutput(true, "");
    EXPECT_EQ("0a,00\nf0,40\n", Write());
    m_zx.SetHexOutput(true, "0x");
    m_zx.SetLeadText("\\tdefb");
    EXPECT_EQ("\tdefb 0x0a,0x00\n\tdefb 0xf0,0x40\n", Write());
}

TEST(ZxImageWriter, WriteValueForms)
{
    CZxImage zx(1, 1);
    const struct {
        bool hex;
        const char* prefix;
        int value;
        const char* text;
    } cases[] = {
        {false, "$", 0, "0"},   {false, "$", 10, "10"},    {false, "$", 255, "255"},
        {false, "$", 99, "99"}, {true, "$", 0, "$00"},     {true, "$", 10, "$0a"},
        {true, "", 240, "f0"},  {true, "0x", 255, "0xff"}, {true, "&h", 16, "&h10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        zx.SetHexOutput(c.hex, c.prefix);
        std::ostringstream out;
        WriteValue(out, zx, c.value);
        EXPECT_EQ(c.text, out.str());
    }
}

TEST_F(WriterTest, UnknownMaskFormatStopsBeforeTheFirstItem)
{
    for (int code : {6, -1, 1000}) {
        SCOPED_TRACE(code);
        m_zx.m_maskFormat = code;
        for (bool text : {true, false}) {
            m_zx.m_textOutput = text;
            std::ostringstream out;
            try {
                out << m_zx;
                FAIL() << "no exception";
            } catch (const CZxImage::CExUnknownMask& e) {
                EXPECT_EQ(std::to_string(code), e.what());
            }
            EXPECT_EQ(text ? "db " : "", out.str());
        }
    }
}

TEST(ZxImageWriter, RightToLeftMovesWholeBytes)
{
    CZxImage zx(16, 1);
    zx.m_image = {0x80, 0x01};
    zx.m_rightToLeft = true;
    std::ostringstream out;
    out << zx;
    EXPECT_EQ(std::string("\x01\x80", 2), out.str());
}

// A full conversion on a picture without alpha: every mask value is 255.
TEST(ZxImageWriter, OpaqueFreePictureHasFullMask)
{
    CRGBAImage source(16, 2);  // all pixels (0,0,0,0): black, alpha 0
    CZxImage zx(16, 2);
    zx.m_maskFormat = MaskOnly;
    zx.m_textOutput = true;
    zx.SetLeadText("db ");
    zx.SetHexOutput(true, "$");
    zx.Convert(source);
    std::ostringstream out;
    out << zx;
    EXPECT_EQ("db $ff,$ff\ndb $ff,$ff\n", out.str());
}

}  // namespace
