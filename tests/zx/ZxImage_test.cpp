/*
 * Checks how CZxImage turns an RGBA raster into two planes of one bit a pixel, bitmap and mask,
 * and how those planes are shifted, moved and written out as text or bytes. The usual path is to
 * put the settings on the object, call Convert, and then read the rows, stream the object or take
 * a Shifted copy. Settings that shape the bits must stand before Convert runs. WriterTest skips
 * Convert and assigns the planes by hand, so its results depend on the writing alone. Expected
 * bits are mostly literals; the random test works them out pixel by pixel.
 */
#include "zx/ZxImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/MemoryGuard.h"
#include "input/RGBAImage.h"

namespace {

// A raster of one row of the given pixels.
void FillRow(CRGBAImage& image, std::uint32_t row, const std::vector<CRGBAPixel>& pixels)
{
    // The list must not be longer than the raster is wide. A shorter list leaves the rest of the
    // row as it was.
    for (std::size_t c = 0; c < pixels.size(); ++c)
        image.At(row, static_cast<std::uint32_t>(c)) = pixels[c];
}

const CRGBAPixel kWhite{255, 255, 255, 255};
const CRGBAPixel kBlack{0, 0, 0, 255};

// A row takes (width + 7) / 8 bytes: 8 pixels fit in 1 byte, 9 need 2, and 257 need 33. Both
// planes hold that many bytes for each of the 3 rows.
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
        // Rows are numbered from 0, so row 2 starts after two full rows.
        EXPECT_EQ(zx.m_mask.data() + 2 * c.bytes, zx.MaskRow(2));
    }
}

// One pixel of a 1-wide picture: its bitmap and mask bytes, padding included.
TEST(ZxImage, SinglePixelBitsAndPadding)
{
    // The picture's pixel is bit 7 and the other seven columns are padding, bitmap 0 and mask 1.
    // An opaque pixel therefore gives mask 0x7F and a masked one 0xFF. Brightness is (3r + 6g + b)
    // / 10 with the fraction dropped: (0, 200, 80) gives 1280 / 10 = 128 and is light, while 1279
    // / 10 = 127 is dark.
    const struct {
        const char* name;
        CRGBAPixel pixel;
        // With the key on, a pixel is masked when each of its three channels lies within 15 of the
        // key, and alpha plays no part. White against 0xF0 differs by 15 and matches; a red of
        // 0x10 against 0x00 differs by 16 and does not.
        bool useKey;
        std::uint8_t key[3];
        // Inversion flips whole bytes after the bits are set, so padding flips as well: black
        // inverted gives 0xFF, not 0x80.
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
        // The key has three channels here; the fourth element of m_maskColour is left alone.
        for (int i = 0; i < 3; ++i)
            zx.m_maskColour[i] = c.key[i];
        zx.m_invertImage = c.invertImage;
        zx.m_invertMask = c.invertMask;
        zx.Convert(source);
        EXPECT_EQ(c.image, zx.ImageRow(0)[0]);
        EXPECT_EQ(c.mask, zx.MaskRow(0)[0]);
    }
}

// White pixels at columns 0, 7 and 8 set bits 7 and 0 of the first byte (0x80 + 0x01 = 0x81) and
// bit 7 of the second. The seven columns after the ninth pixel are padding, hence mask 0x7F.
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
    // A fixed seed makes a failure repeat with the same pictures.
    std::uint32_t seed = 7;
    auto next = [&seed]() {
        // Unsigned arithmetic wraps by definition, which this generator needs. The top byte is
        // taken because the low bits of such a sequence repeat after a short period.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(seed >> 24);
    };
    const std::uint8_t key[3] = {0x80, 0x40, 0xF0};
    for (int width : {1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 64, 100}) {
        // The three low bits of the variant switch key, image inversion and mask inversion, so 0
        // to 7 covers the eight combinations.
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
                    // About a quarter of the pixels land within 16 of the key on each channel, on
                    // both sides of the limit of 15. Where the sum passes 255 the cast wraps it
                    // (240 + 16 becomes 0), which does no harm, as the expected bits are worked
                    // out from the stored pixel.
                    if (pick < 64) {
                        p = {static_cast<std::uint8_t>(key[0] + (next() % 33) - 16),
                             static_cast<std::uint8_t>(key[1] + (next() % 33) - 16),
                             static_cast<std::uint8_t>(key[2] + (next() % 33) - 16), next()};
                    } else if (pick < 128) {
                        // Grey and alpha both run from 126 to 129, on either side of the default
                        // thresholds: brightness 128 is light, and alpha 128 is masked.
                        const std::uint8_t v = static_cast<std::uint8_t>(126 + next() % 4);
                        p = {v, v, v, static_cast<std::uint8_t>(126 + next() % 4)};
                    } else {
                        // The calls inside braces run from left to right, so the same seed gives
                        // the same channels with any compiler.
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
                        // The starting values are those of padding, and they stay when the column
                        // lies past the picture's width.
                        bool imageBit = false;
                        bool maskBit = true;
                        if (c < width) {
                            const CRGBAPixel& p =
                                source.At(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c));
                            // Integer division drops the remainder, so this holds exactly when the
                            // weighted sum is at least 1280.
                            imageBit = (3 * p.r + 6 * p.g + p.b) / 10 >= 128;
                            if (useKey) {
                                maskBit = std::abs(p.r - key[0]) <= 15 && std::abs(p.g - key[1]) <= 15 &&
                                          std::abs(p.b - key[2]) <= 15;
                                // A key match forces the bitmap bit to 0. The alpha branch does
                                // not do this: without m_clearMasked, a see-through white pixel
                                // keeps its bitmap bit.
                                imageBit = imageBit && !maskBit;
                            } else {
                                maskBit = p.a <= 128;
                            }
                        }
                        // Column 0 of the byte goes to bit 7 and column 7 to bit 0.
                        image |= static_cast<unsigned>(imageBit) << (7 - k);
                        mask |= static_cast<unsigned>(maskBit) << (7 - k);
                    }
                    // Inversion waits until the byte is complete, so that its padding bits are
                    // flipped too.
                    if (invertImage)
                        image ^= 0xFF;
                    if (invertMask)
                        mask ^= 0xFF;
                    // ASSERT ends the test at the first wrong byte, where EXPECT could report
                    // thousands; the message and the trace give width, variant, row and byte.
                    ASSERT_EQ(image, zx.ImageRow(r)[byte]) << "row " << r << " byte " << byte;
                    ASSERT_EQ(mask, zx.MaskRow(r)[byte]) << "row " << r << " byte " << byte;
                }
        }
    }
}

// The planes are 3 bytes by 2 rows, but the raster covers just 3 pixels of row 0. That row's mask
// starts 0x1F, three opaque pixels and five padding bits; the rest of it and the whole of row 1
// are padding.
TEST(ZxImage, SourceSmallerThanPlanesGivesPadding)
{
    CRGBAImage source(3, 1);
    FillRow(source, 0, {kWhite, kBlack, kBlack});
    CZxImage zx(20, 2);
    zx.Convert(source);
    EXPECT_EQ((std::vector<std::uint8_t>{0x80, 0x00, 0x00, 0x00, 0x00, 0x00}), zx.m_image);
    EXPECT_EQ((std::vector<std::uint8_t>{0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), zx.m_mask);
}

// One image takes frame after frame, so converting again must leave nothing
// of the frame before: not in the picture's bytes, nor in the padding past the
// raster's right edge and bottom.
TEST(ZxImage, ConvertingAgainOverwritesEveryByte)
{
    // 29 columns: two bytes the 16-pixel way, 5 pixels of a third byte, and
    // a fourth byte wholly past the 21-pixel raster; row 1 is past its bottom.
    CZxImage zx(29, 2);
    // White with alpha 0 gives bitmap 1 and mask 1, which the two inversions turn to 0, while the
    // padding becomes bitmap 1 and mask 0.
    CRGBAImage white(21, 1);
    FillRow(white, 0, std::vector<CRGBAPixel>(21, CRGBAPixel{255, 255, 255, 0}));
    zx.m_invertImage = true;
    zx.m_invertMask = true;
    zx.Convert(white);

    CRGBAImage black(21, 1);
    FillRow(black, 0, std::vector<CRGBAPixel>(21, kBlack));
    // Without inversion the padding must end as bitmap 0 and mask 1, the opposite of what the
    // first conversion left there. A padding byte that Convert skipped would keep its old value
    // and fail below.
    zx.m_invertImage = false;
    zx.m_invertMask = false;
    zx.Convert(black);
    EXPECT_EQ((std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}), zx.m_image);
    // The third byte holds pixels 16 to 20 and then three padding bits, hence 0x07. The fourth
    // byte and all of row 1 are padding.
    EXPECT_EQ((std::vector<std::uint8_t>{0x00, 0x00, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), zx.m_mask);
}

// A backslash followed by t becomes a tab; other escapes stay as typed. A space is then added
// unless the text is empty or already ends in a space or tab. So "db" gains a space, "db" with a
// closing tab does not, and a tab at the front makes no difference to the end.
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
        EXPECT_EQ(c.out, zx.m_numberForm.leadText);
    }
    CZxImage zx(1, 1);
    // The rewriting belongs to the lead text alone: the same two characters stay a backslash and a
    // t in the prefix.
    zx.SetHexOutput(true, "\\t");
    EXPECT_TRUE(zx.m_numberForm.hex);
    EXPECT_EQ("\\t", zx.m_numberForm.hexPrefix) << "the prefix is stored unchanged";
}

// The worked example: 10 pixels by 2 rows with these planes.
class WriterTest : public ::testing::Test {
protected:
    WriterTest() : m_zx(10, 2)
    {
        // Ten pixels take two bytes a row, so the first two values are row 0 and the last two row
        // 1. The values differ enough to show which row, plane and side a written byte came from.
        m_zx.m_image = {0xF0, 0x40, 0x81, 0x00};
        m_zx.m_mask = {0x0F, 0x3F, 0x00, 0xFF};
        m_zx.SetLeadText("db ");
        m_zx.SetHexOutput(false, "$");
    }
    std::string Write()
    {
        // A new stream for each call, so that one case's output does not run into the next.
        std::ostringstream out;
        out << m_zx;
        return out.str();
    }
    // The test framework builds a new fixture for each test, but the cases inside one test share
    // this object and what earlier cases set on it.
    CZxImage m_zx;
};

// In the bytes formats the two planes alternate within a line; in the lines formats each plane has
// its own line. Right to left reverses the bytes of a line. Zigzag turns the direction round for
// every second row written, counted in output order: upside down, row 1 comes first and runs left
// to right, then row 0 runs back. In a lines format both lines of a row share one direction. With
// right to left also on, the first row runs backwards and the second forwards.
TEST_F(WriterTest, TextFormsOfTheWorkedExample)
{
    const struct {
        const char* name;
        EZxMaskFormat format;
        bool hex, rtl, usd, zz;
        const char* text;
    } cases[] = {
        {"image, decimal", EZxMaskFormat::ImageOnly, false, false, false, false, "db 240,64\ndb 129,0\n"},
        {"image+mask bytes, hex", EZxMaskFormat::ImageMaskBytes, true, false, false, false,
         "db $f0,$0f,$40,$3f\ndb $81,$00,$00,$ff\n"},
        {"image+mask lines, rtl", EZxMaskFormat::ImageMaskLines, false, true, false, false,
         "db 64,240\ndb 63,15\ndb 0,129\ndb 255,0\n"},
        {"upside down zigzag", EZxMaskFormat::ImageOnly, false, false, true, true, "db 129,0\ndb 64,240\n"},
        {"mask only", EZxMaskFormat::MaskOnly, false, false, false, false, "db 15,63\ndb 0,255\n"},
        {"mask+image bytes", EZxMaskFormat::MaskImageBytes, false, false, false, false,
         "db 15,240,63,64\ndb 0,129,255,0\n"},
        {"mask+image lines, zigzag", EZxMaskFormat::MaskImageLines, false, false, false, true,
         "db 15,63\ndb 240,64\ndb 255,0\ndb 0,129\n"},
        {"zigzag with rtl", EZxMaskFormat::ImageOnly, false, true, false, true, "db 64,240\ndb 129,0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings that vary are set anew on each pass, because a case would otherwise inherit
        // those of the one before.
        m_zx.m_textOutput = true;
        m_zx.m_maskFormat = c.format;
        m_zx.m_numberForm.hex = c.hex;
        m_zx.m_rightToLeft = c.rtl;
        m_zx.m_upsideDown = c.usd;
        m_zx.m_zigZag = c.zz;
        EXPECT_EQ(c.text, Write());
    }
}

// Binary output holds the plane bytes and nothing else: the fixture's lead text and the line ends
// of the text form do not appear. The order of planes and rows is the same as in text.
TEST_F(WriterTest, BinaryFormsOfTheWorkedExample)
{
    const struct {
        EZxMaskFormat format;
        bool rtl;
        // The length is given for each literal because a string built from a bare pointer would
        // stop at the first zero byte.
        std::string bytes;
    } cases[] = {
        {EZxMaskFormat::MaskImageBytes, false, std::string("\x0F\xF0\x3F\x40\x00\x81\xFF\x00", 8)},
        {EZxMaskFormat::ImageOnly, false, std::string("\xF0\x40\x81\x00", 4)},
        {EZxMaskFormat::MaskOnly, true, std::string("\x3F\x0F\xFF\x00", 4)},
        {EZxMaskFormat::ImageMaskLines, false, std::string("\xF0\x40\x0F\x3F\x81\x00\x00\xFF", 8)},
        {EZxMaskFormat::MaskImageLines, false, std::string("\x0F\x3F\xF0\x40\x00\xFF\x81\x00", 8)},
        {EZxMaskFormat::ImageMaskBytes, false, std::string("\xF0\x0F\x40\x3F\x81\x00\x00\xFF", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        m_zx.m_maskFormat = c.format;
        m_zx.m_rightToLeft = c.rtl;
        EXPECT_EQ(c.bytes, Write());
    }
}

// The lead text comes once a line and the hex prefix before each number. Decimal numbers are not
// padded, while hex ones have two lower-case digits: 0x0A is written 10 or 0a.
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

// The prefix is used in hex only, so the "$" leaves decimal output unchanged. Small hex values are
// filled up to two digits: 0 gives $00 and 10 gives $0a.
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

// In text form the lead text of the first line is already out when the format is found to be
// unknown, so the stream holds "db "; in binary form it is still empty. A caller that catches the
// exception may thus be left with partial output.
TEST_F(WriterTest, UnknownMaskFormatStopsBeforeTheFirstItem)
{
    for (int code : {6, -1, 1000}) {
        SCOPED_TRACE(code);
        m_zx.m_maskFormat = static_cast<EZxMaskFormat>(code);
        for (bool text : {true, false}) {
            m_zx.m_textOutput = text;
            std::ostringstream out;
            // Caught by hand because the test needs the exception's text, which is the bad code in
            // decimal, and afterwards what reached the stream.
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

// The two bytes change places but keep their bits. The sixteen bits read the same from both ends,
// so mirroring single pixels would give 80 01 again, and only a move of whole bytes gives 01 80.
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
    // Sixteen columns fill two bytes exactly, so the 1 bits in the mask come from pixels of alpha
    // 0 and not from padding.
    CRGBAImage source(16, 2);  // all pixels (0,0,0,0): black, alpha 0
    CZxImage zx(16, 2);
    zx.m_maskFormat = EZxMaskFormat::MaskOnly;
    zx.m_textOutput = true;
    zx.SetLeadText("db ");
    zx.SetHexOutput(true, "$");
    zx.Convert(source);
    std::ostringstream out;
    out << zx;
    EXPECT_EQ("db $ff,$ff\ndb $ff,$ff\n", out.str());
}

// Bytes from a picture of bits written out: "1011 0..." (spaces ignored),
// eight bits a byte, the first in bit 7.
std::vector<std::uint8_t> Bits(const std::string& bits)
{
    std::vector<std::uint8_t> bytes;
    int count = 0;
    for (char c : bits) {
        if (c == ' ')
            continue;
        // A new byte is opened before the bit is stored, so back() has a byte to work on. An
        // unfinished last byte keeps zeros in its low bits, and an empty string gives no bytes.
        if (count % 8 == 0)
            bytes.push_back(0);
        // Any character but a space or a 1 counts as a 0 bit.
        if (c == '1')
            bytes.back() = static_cast<std::uint8_t>(bytes.back() | (0x80 >> (count % 8)));
        ++count;
    }
    return bytes;
}

std::vector<std::uint8_t> ImageRowOf(const CZxImage& zx, int r)
{
    // Copies the whole row, padding bits included, so a comparison covers them too. The row must
    // lie inside the planes.
    return std::vector<std::uint8_t>(zx.ImageRow(r), zx.ImageRow(r) + zx.m_bytesPerRow);
}

std::vector<std::uint8_t> MaskRowOf(const CZxImage& zx, int r)
{
    return std::vector<std::uint8_t>(zx.MaskRow(r), zx.MaskRow(r) + zx.m_bytesPerRow);
}

// Works on its own copy of the bytes, so the caller's row stays as it was.
std::vector<std::uint8_t> Complement(std::vector<std::uint8_t> bytes)
{
    // The operator widens the byte to int first (~0x0F is -16), and the cast cuts it back to 0xF0.
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(~b);
    return bytes;
}

// Twenty pixels need 3 bytes a row and rows follow one another without gaps, so row r starts at
// offset 3r.
TEST(ZxImage, PlanesAreOneBlockEachRowAfterRow)
{
    CZxImage zx(20, 4);
    ASSERT_EQ(3, zx.m_bytesPerRow);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(zx.m_image.data() + 3 * r, zx.ImageRow(r));
        EXPECT_EQ(zx.m_mask.data() + 3 * r, zx.MaskRow(r));
    }
    // Calls the const form of MaskRow, which must point into the same block: row 3 at offset 9.
    const CZxImage& constant = zx;
    EXPECT_EQ(zx.m_mask.data() + 9, constant.MaskRow(3));
}

// The planes' bytes are counted while they live, and move with the object.
TEST(ZxImage, PlanesAreCountedByTheMemoryGuardAndMoveAlong)
{
    // The counter is shared, so the checks compare with its value at the start and not with zero.
    const std::uint64_t before = CMemoryGuard::HeldBytes();
    {
        CZxImage zx(80, 10);  // 10 bytes a row, 10 rows, two planes
        EXPECT_EQ(before + 200, CMemoryGuard::HeldBytes());
        // Marks the last byte of the bitmap, to follow the planes through both moves.
        zx.ImageRow(9)[9] = 0xAB;
        // The move hands the planes over, so the total stays at 200: counted neither twice nor not
        // at all.
        CZxImage moved(std::move(zx));
        EXPECT_EQ(before + 200, CMemoryGuard::HeldBytes());
        EXPECT_EQ(0xAB, moved.ImageRow(9)[9]);
        // Eight pixels by one row take one byte in each plane, 2 in all.
        CZxImage other(8, 1);
        EXPECT_EQ(before + 202, CMemoryGuard::HeldBytes());
        // The assignment must give back the 2 bytes it replaces as well as take over the 200;
        // otherwise the count would stay at 202.
        other = std::move(moved);
        EXPECT_EQ(before + 200, CMemoryGuard::HeldBytes()) << "the replaced planes are given back";
        EXPECT_EQ(10, other.m_bytesPerRow);
        EXPECT_EQ(0xAB, other.ImageRow(9)[9]);
    }
    EXPECT_EQ(before, CMemoryGuard::HeldBytes());

    // The count goes with the planes, not with the emptied object.
    auto source = std::make_unique<CZxImage>(80, 10);
    CZxImage target(std::move(*source));
    // Destroys the emptied object while the planes live on in the target. If its destructor still
    // gave back their 200 bytes, the count would fall to the starting value here and be wrong from
    // then on.
    source.reset();
    EXPECT_EQ(before + 200, CMemoryGuard::HeldBytes());
    auto other = std::make_unique<CZxImage>(8, 1);
    *other = std::move(target);
    EXPECT_EQ(before + 200, CMemoryGuard::HeldBytes());
    // The planes now belong to this object, so its end returns the count to the start although the
    // emptied target still exists.
    other.reset();
    EXPECT_EQ(before, CMemoryGuard::HeldBytes());
}

// A raster of another size than the planes: only what the planes cover is
// read, and whatever the raster does not cover is padding (bitmap 0, mask 1,
// then inverted as whole bytes).
TEST(ZxImage, RasterOfAnotherSizeStaysInsideThePlanes)
{
    // The planes' size rules and the raster only fills them. In the wide cases the raster has more
    // pixels than a plane row, and those past the width must not spill into the padding bits: of
    // 100 white pixels, a plane 17 wide takes 17 and leaves 7 bits of padding.
    const struct {
        const char* name;
        int rasterWidth, rasterHeight;
        int width, height;
        // Switches both inversions at once. In the inverted case the covered pixels turn to bitmap
        // 0 and mask 1, and the row below the raster to bitmap 1 and mask 0.
        bool invert;
        std::vector<std::string> image, mask;  // per plane row
    } cases[] = {
        // 40 white pixels a row for planes 10 wide: 2 bytes, 6 padding bits.
        {"wider",
         40,
         2,
         10,
         2,
         false,
         {"11111111 11000000", "11111111 11000000"},
         {"00000000 00111111", "00000000 00111111"}},
        {"much wider, 16-pixel groups",
         100,
         1,
         17,
         1,
         false,
         {"11111111 11111111 10000000"},
         {"00000000 00000000 01111111"}},
        {"taller",
         9,
         5,
         9,
         2,
         false,
         {"11111111 10000000", "11111111 10000000"},
         {"00000000 01111111", "00000000 01111111"}},
        {"shorter",
         9,
         1,
         9,
         3,
         false,
         {"11111111 10000000", "00000000 00000000", "00000000 00000000"},
         {"00000000 01111111", "11111111 11111111", "11111111 11111111"}},
        {"shorter, inverted",
         9,
         1,
         9,
         2,
         true,
         {"00000000 01111111", "11111111 11111111"},
         {"11111111 10000000", "00000000 00000000"}},
        {"narrower and shorter",
         3,
         1,
         20,
         2,
         false,
         {"11100000 00000000 00000000", "00000000 00000000 00000000"},
         {"00011111 11111111 11111111", "11111111 11111111 11111111"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRGBAImage source(c.rasterWidth, c.rasterHeight);
        for (int r = 0; r < c.rasterHeight; ++r)
            FillRow(source, static_cast<std::uint32_t>(r),
                    std::vector<CRGBAPixel>(static_cast<std::size_t>(c.rasterWidth), kWhite));
        CZxImage zx(c.width, c.height);
        zx.m_invertImage = c.invert;
        zx.m_invertMask = c.invert;
        zx.Convert(source);
        // Convert must leave the planes at the size they were built with, whatever the raster's
        // size.
        ASSERT_EQ(static_cast<std::size_t>(zx.m_bytesPerRow * c.height), zx.m_image.size());
        for (int r = 0; r < c.height; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(Bits(c.image[static_cast<std::size_t>(r)]), ImageRowOf(zx, r));
            EXPECT_EQ(Bits(c.mask[static_cast<std::size_t>(r)]), MaskRowOf(zx, r));
        }
    }
}

// The thresholds, at their ends, on a row of 20 equal pixels (two bytes
// packed 16 at a time, then 4 pixels one by one).
TEST(ZxImage, ThresholdsApplyToEveryPixel)
{
    // A bitmap bit is on when brightness is at least the bright threshold, and a mask bit is on
    // when alpha is at most the alpha threshold. Brightness 200 is thus on at 200 and off at 201;
    // alpha 200 is masked at 200 and alpha 201 is not.
    const struct {
        const char* name;
        CRGBAPixel pixel;
        // The bright threshold may be 256, one past what a pixel can reach, which turns even white
        // off.
        int bright, alpha;
        bool imageOn, maskOn;
    } cases[] = {
        {"bright 0 turns opaque black on", kBlack, 0, 128, true, false},
        {"bright 1 leaves black off", kBlack, 1, 128, false, false},
        {"bright 255 turns white on", kWhite, 255, 128, true, false},
        {"bright 256 leaves white off", kWhite, 256, 128, false, false},
        {"bright 200, brightness 200", {200, 200, 200, 255}, 200, 128, true, false},
        {"bright 201, brightness 200", {200, 200, 200, 255}, 201, 128, false, false},
        {"alpha 0 masks alpha 0", {0, 0, 0, 0}, 128, 0, false, true},
        {"alpha 0 keeps alpha 1", {0, 0, 0, 1}, 128, 0, false, false},
        {"alpha 255 masks opaque", kWhite, 128, 255, true, true},
        {"alpha 254 keeps opaque", kWhite, 128, 254, true, false},
        {"alpha 200 masks alpha 200", {0, 0, 0, 200}, 128, 200, false, true},
        {"alpha 200 keeps alpha 201", {0, 0, 0, 201}, 128, 200, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRGBAImage source(20, 1);
        FillRow(source, 0, std::vector<CRGBAPixel>(20, c.pixel));
        CZxImage zx(20, 1);
        zx.m_imageThreshold = c.bright;
        zx.m_alphaThreshold = c.alpha;
        zx.Convert(source);
        const std::string on = "11111111 11111111 1111";
        const std::string off = "00000000 00000000 0000";
        // Four padding bits close the third byte, 0 in the bitmap and 1 in the mask, whatever the
        // thresholds are.
        EXPECT_EQ(Bits((c.imageOn ? on : off) + "0000"), ImageRowOf(zx, 0));
        EXPECT_EQ(Bits((c.maskOn ? on : off) + "1111"), MaskRowOf(zx, 0));
    }
}

// Opaque black outside a picture is a pixel like any other: -bright=0 turns
// it on. Padding columns stay off.
TEST(ZxImage, BrightZeroTurnsOnTheBlackOutsideThePicture)
{
    CRGBAImage source(3, 1);
    CZxImage zx(3, 1);  // the raster's pixels: opaque black, as outside a picture
    FillRow(source, 0, {kBlack, kBlack, kBlack});
    // At 0 each pixel of the raster passes, black included. Padding has no brightness to compare,
    // so its five bits must stay 0.
    zx.m_imageThreshold = 0;
    zx.Convert(source);
    EXPECT_EQ(Bits("11100000"), ImageRowOf(zx, 0));
    EXPECT_EQ(Bits("00011111"), MaskRowOf(zx, 0));
}

// -clear: bitmap 0 wherever the mask bit is 1, before inversion.
TEST(ZxImage, ClearMaskedTurnsSeeThroughPixelsOff)
{
    // White, so that clearing is visible: its bitmap bit is 1 until the mask turns it off.
    const CRGBAPixel seeThroughWhite{255, 255, 255, 0};
    const struct {
        const char* name;
        // Clearing comes before both inversions. With the image inverted, a cleared pixel ends as
        // 1; with the mask inverted, the same pixels are cleared as without, since the test is on
        // the mask bit before it is flipped.
        bool clear, invertImage, invertMask, useKey;
        std::string image, mask;
    } cases[] = {
        {"without clear", false, false, false, false, "1 1 1 0 1 1 1 0 1 1 0 0 0 0 0 0",
         "0 1 0 1 1 0 0 0 1 0 1 1 1 1 1 1"},
        {"clear", true, false, false, false, "1 0 1 0 0 1 1 0 0 1 0 0 0 0 0 0", "0 1 0 1 1 0 0 0 1 0 1 1 1 1 1 1"},
        {"clear, inverted image", true, true, false, false, "0 1 0 1 1 0 0 1 1 0 1 1 1 1 1 1",
         "0 1 0 1 1 0 0 0 1 0 1 1 1 1 1 1"},
        {"clear, inverted mask", true, false, true, false, "1 0 1 0 0 1 1 0 0 1 0 0 0 0 0 0",
         "1 0 1 0 0 1 1 1 0 1 0 0 0 0 0 0"},
    };
    // Pixels: W, seeThrough W, W, seeThrough black, seeThrough W, W, W, black, seeThrough W, W.
    const std::vector<CRGBAPixel> row = {kWhite, seeThroughWhite, kWhite, {0, 0, 0, 0},    seeThroughWhite,
                                         kWhite, kWhite,          kBlack, seeThroughWhite, kWhite};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRGBAImage source(10, 1);
        FillRow(source, 0, row);
        CZxImage zx(10, 1);
        zx.m_clearMasked = c.clear;
        zx.m_invertImage = c.invertImage;
        zx.m_invertMask = c.invertMask;
        zx.Convert(source);
        EXPECT_EQ(Bits(c.image), ImageRowOf(zx, 0));
        EXPECT_EQ(Bits(c.mask), MaskRowOf(zx, 0));
    }
}

// A 5-pixel frame, two rows:
//   row 0: W B W W B, mask 0 1 0 0 0   (pixel 1 see-through)
//   row 1: B B B B W, mask 0 0 0 0 1   (pixel 4 see-through white)
// Copy s of -shift=n moves it right by s * 8 / n columns into 2 bytes a row.
class ShiftTest : public ::testing::Test {
protected:
    // The frame is only sized here. A test calls Convert below with the inversions it wants before
    // it takes copies.
    ShiftTest() : m_source(5, 2), m_frame(5, 2)
    {
        FillRow(m_source, 0, {kWhite, {0, 0, 0, 0}, kWhite, kWhite, kBlack});
        // The see-through white pixel has both its bitmap and its mask bit set, as clearing is not
        // switched on.
        FillRow(m_source, 1, {kBlack, kBlack, kBlack, kBlack, {255, 255, 255, 0}});
    }
    void Convert(bool invertImage, bool invertMask)
    {
        // The inversions are set before the conversion because Convert applies them to the planes.
        m_frame.m_invertImage = invertImage;
        m_frame.m_invertMask = invertMask;
        m_frame.Convert(m_source);
    }
    CRGBAImage m_source;
    CZxImage m_frame;
};

struct SShiftCase {
    // Equal to the entry's place in the table, which the test relies on when it uses the shift as
    // an index.
    int pixels;
    const char* image0;
    const char* mask0;
    const char* image1;
    const char* mask1;
};

// Hand-worked: `pixels` padding columns, the frame's 5, then padding to 16.
const SShiftCase kShiftCases[] = {
    {0, "10110000 00000000", "01000111 11111111", "00001000 00000000", "00001111 11111111"},
    {1, "01011000 00000000", "10100011 11111111", "00000100 00000000", "10000111 11111111"},
    {2, "00101100 00000000", "11010001 11111111", "00000010 00000000", "11000011 11111111"},
    {3, "00010110 00000000", "11101000 11111111", "00000001 00000000", "11100001 11111111"},
    {4, "00001011 00000000", "11110100 01111111", "00000000 10000000", "11110000 11111111"},
    {5, "00000101 10000000", "11111010 00111111", "00000000 01000000", "11111000 01111111"},
    {6, "00000010 11000000", "11111101 00011111", "00000000 00100000", "11111100 00111111"},
    {7, "00000001 01100000", "11111110 10001111", "00000000 00010000", "11111110 00011111"},
};

TEST_F(ShiftTest, EightCopiesMoveOneColumnEach)
{
    Convert(false, false);
    for (int s = 0; s < 8; ++s) {
        const SShiftCase& c = kShiftCases[s];
        SCOPED_TRACE(s);
        // For n copies the step is 8 / n columns, here a single one.
        const CZxImage copy = m_frame.Shifted(s * (8 / 8));
        // The frame itself has one byte a row. A copy has two even for a shift of 0, so the eight
        // copies have one size, with room for the widest case of 7 + 5 = 12 columns.
        ASSERT_EQ(2, copy.m_bytesPerRow);
        ASSERT_EQ(2, copy.m_height);
        EXPECT_EQ(Bits(c.image0), ImageRowOf(copy, 0));
        EXPECT_EQ(Bits(c.mask0), MaskRowOf(copy, 0));
        EXPECT_EQ(Bits(c.image1), ImageRowOf(copy, 1));
        EXPECT_EQ(Bits(c.mask1), MaskRowOf(copy, 1));
    }
}

// Inversion comes after the move: the padding that comes in is inverted too.
TEST_F(ShiftTest, TwoCopiesWithInversionInvertAfterTheMove)
{
    // The frame's planes are now stored inverted, padding included, so a shift must bring in
    // inverted padding as well: bitmap 1 and mask 0. In the copy moved by 4, the first bitmap row
    // starts 1111 and the first mask row 0000.
    Convert(true, true);
    const struct {
        int s;
        const char *image0, *mask0, *image1, *mask1;
    } cases[] = {
        {0, "01001111 11111111", "10111000 00000000", "11110111 11111111", "11110000 00000000"},
        {1, "11110100 11111111", "00001011 10000000", "11111111 01111111", "00001111 00000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s);
        // Two copies lie 8 / 2 = 4 columns apart, so the shifts are 0 and 4.
        const CZxImage copy = m_frame.Shifted(c.s * (8 / 2));
        EXPECT_EQ(Bits(c.image0), ImageRowOf(copy, 0));
        EXPECT_EQ(Bits(c.mask0), MaskRowOf(copy, 0));
        EXPECT_EQ(Bits(c.image1), ImageRowOf(copy, 1));
        EXPECT_EQ(Bits(c.mask1), MaskRowOf(copy, 1));
    }
    // Each inverted plane alone is the complement of the plain copy.
    for (int s = 0; s < 8; ++s) {
        SCOPED_TRACE(s);
        // The same source converted without inversion. Its shifted copy must be the exact
        // complement of the inverted one at each of the eight shifts.
        CZxImage plain(5, 2);
        plain.Convert(m_source);
        const CZxImage expected = plain.Shifted(s);
        const CZxImage copy = m_frame.Shifted(s);
        for (int r = 0; r < 2; ++r) {
            EXPECT_EQ(Complement(ImageRowOf(expected, r)), ImageRowOf(copy, r));
            EXPECT_EQ(Complement(MaskRowOf(expected, r)), MaskRowOf(copy, r));
        }
    }
}

// Looks at the settings only, not at the bits. They are named one by one, so a setting added to
// CZxImage is not covered until it gets a line in both halves.
TEST_F(ShiftTest, CopyCarriesEverySetting)
{
    Convert(true, false);
    m_frame.m_maskFormat = EZxMaskFormat::ImageMaskLines;
    m_frame.m_maskColour[0] = 0x10;
    // The fourth element too, to show that the copy takes more than the three colour channels.
    m_frame.m_maskColour[3] = 0x40;
    m_frame.SetLeadText("defb");
    m_frame.SetHexOutput(true, "#");
    m_frame.m_useMaskColour = true;
    m_frame.m_clearMasked = true;
    m_frame.m_imageThreshold = 7;
    m_frame.m_alphaThreshold = 9;
    m_frame.m_textOutput = true;
    m_frame.m_rightToLeft = true;
    m_frame.m_upsideDown = true;
    m_frame.m_zigZag = true;
    m_frame.m_cellHeight = 2;
    m_frame.m_cellPadding = true;
    const CZxImage copy = m_frame.Shifted(3);
    EXPECT_EQ(EZxMaskFormat::ImageMaskLines, copy.m_maskFormat);
    EXPECT_EQ(0x10, copy.m_maskColour[0]);
    EXPECT_EQ(0x40, copy.m_maskColour[3]);
    // One space, added when the text was set: the copy takes the finished text and does not add
    // another.
    EXPECT_EQ("defb ", copy.m_numberForm.leadText);
    EXPECT_EQ("#", copy.m_numberForm.hexPrefix);
    EXPECT_TRUE(copy.m_numberForm.hex);
    EXPECT_TRUE(copy.m_useMaskColour);
    EXPECT_TRUE(copy.m_invertImage);
    // Image inversion is on and mask inversion off, so a copy that mixed up the two would fail.
    EXPECT_FALSE(copy.m_invertMask);
    EXPECT_TRUE(copy.m_clearMasked);
    EXPECT_EQ(7, copy.m_imageThreshold);
    EXPECT_EQ(9, copy.m_alphaThreshold);
    EXPECT_TRUE(copy.m_textOutput);
    EXPECT_TRUE(copy.m_rightToLeft);
    EXPECT_TRUE(copy.m_upsideDown);
    EXPECT_TRUE(copy.m_zigZag);
    EXPECT_EQ(2, copy.m_cellHeight);
    EXPECT_TRUE(copy.m_cellPadding);
}

// A shift is a number of columns within a byte, 0 to 7. Both neighbours of that range throw.
TEST(ZxImage, ShiftOutsideOneByteIsRefused)
{
    CZxImage zx(8, 1);
    EXPECT_THROW(zx.Shifted(-1), std::invalid_argument);
    EXPECT_THROW(zx.Shifted(8), std::invalid_argument);
}

// Mirroring the raster before conversion keeps the padding at the right end.
TEST(ZxImage, MirroredFrameKeepsPaddingRight)
{
    CRGBAImage source(5, 1);
    FillRow(source, 0, {kWhite, kWhite, kBlack, {0, 0, 0, 0}, kBlack});
    // The pixels become black, see-through, black, white, white, and the three padding columns
    // follow as usual. Mirroring the finished byte 11000000 instead would give 00000011, with the
    // padding on the left.
    source.MirrorRows();
    CZxImage zx(5, 1);
    zx.Convert(source);
    EXPECT_EQ(Bits("00011000"), ImageRowOf(zx, 0));
    EXPECT_EQ(Bits("01000111"), MaskRowOf(zx, 0));
}

}  // namespace
