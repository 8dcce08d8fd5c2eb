#include "input/PngImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

#include "common/Exceptions.h"
#include "common/MemoryGuard.h"
#include "support/Messages.h"
#include "support/PngBytes.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

namespace {

bool SamePixel(const CRGBAPixel& a, const CRGBAPixel& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

std::string Show(const CRGBAPixel& p)
{
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," +
           std::to_string(p.a) + ")";
}

// A format under test: how the file is made and what each pixel must decode to.
struct SFormat {
    const char* name;
    int colourType;
    int bitDepth;
    bool trns;
};

const SFormat kFormats[] = {
    {"grey1", PNG_COLOR_TYPE_GRAY, 1, false},      {"grey2", PNG_COLOR_TYPE_GRAY, 2, false},
    {"grey4", PNG_COLOR_TYPE_GRAY, 4, false},      {"grey8", PNG_COLOR_TYPE_GRAY, 8, false},
    {"grey16", PNG_COLOR_TYPE_GRAY, 16, false},    {"grey8trns", PNG_COLOR_TYPE_GRAY, 8, true},
    {"grey2trns", PNG_COLOR_TYPE_GRAY, 2, true},   {"rgb8", PNG_COLOR_TYPE_RGB, 8, false},
    {"rgb16", PNG_COLOR_TYPE_RGB, 16, false},      {"rgb8trns", PNG_COLOR_TYPE_RGB, 8, true},
    {"rgb16trns", PNG_COLOR_TYPE_RGB, 16, true},   {"pal1", PNG_COLOR_TYPE_PALETTE, 1, false},
    {"pal2", PNG_COLOR_TYPE_PALETTE, 2, false},    {"pal4", PNG_COLOR_TYPE_PALETTE, 4, false},
    {"pal8", PNG_COLOR_TYPE_PALETTE, 8, false},    {"pal1trns", PNG_COLOR_TYPE_PALETTE, 1, true},
    {"pal4trns", PNG_COLOR_TYPE_PALETTE, 4, true}, {"pal8trns", PNG_COLOR_TYPE_PALETTE, 8, true},
    {"ga8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},  {"ga16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false},
    {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false}, {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
};

const int kW = 11;  // odd sizes so that every Adam7 pass has ragged edges
const int kH = 9;

std::uint16_t Sample(int x, int y, int c, int depth)
{
    const unsigned v = static_cast<unsigned>(x * 7919 + y * 104729 + c * 31337 + 17);
    return static_cast<std::uint16_t>(depth == 16 ? v & 0xFFFF : v % (1u << depth));
}

// Builds the picture and, beside it, the pixels the loader must deliver.
STestPicture BuildFormat(const SFormat& f, bool interlaced, std::vector<CRGBAPixel>& expected)
{
    STestPicture pic = MakePicture(kW, kH, f.colourType, f.bitDepth);
    pic.interlaced = interlaced;
    const int channels = pic.Channels();
    const unsigned maxValue = (1u << f.bitDepth) - 1;
    // 16-bit samples keep their high byte; low depths scale up to 0..255.
    auto to8 = [&](std::uint16_t s) -> std::uint8_t {
        return static_cast<std::uint8_t>(f.bitDepth == 16 ? s >> 8 : s * 255u / maxValue);
    };
    if (f.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (std::size_t i = 0; i < pic.palette.size(); ++i)
            pic.palette[i] = png_color{static_cast<png_byte>(i * 37 + 1), static_cast<png_byte>(255 - i * 11),
                                       static_cast<png_byte>(i * 101)};
        if (f.trns) {
            pic.hasTrns = true;
            // Fewer entries than the palette: the others are opaque.
            for (std::size_t i = 0; i + 1 < pic.palette.size() || i == 0; ++i)
                pic.trnsAlpha.push_back(static_cast<png_byte>(i * 53 + 7));
        }
    }
    const std::uint16_t keyGrey = Sample(1, 0, 0, f.bitDepth);
    if (f.trns && f.colourType == PNG_COLOR_TYPE_GRAY) {
        pic.hasTrns = true;
        pic.trnsColour.gray = keyGrey;
    }
    if (f.trns && f.colourType == PNG_COLOR_TYPE_RGB) {
        pic.hasTrns = true;
        pic.trnsColour.red = Sample(2, 1, 0, f.bitDepth);
        pic.trnsColour.green = Sample(2, 1, 1, f.bitDepth);
        pic.trnsColour.blue = Sample(2, 1, 2, f.bitDepth);
    }

    expected.clear();
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            std::uint16_t s[4];
            for (int c = 0; c < channels; ++c)
                s[c] = Sample(x, y, c, f.bitDepth);
            CRGBAPixel e;
            switch (f.colourType) {
            case PNG_COLOR_TYPE_GRAY:
                e.r = e.g = e.b = to8(s[0]);
                if (f.trns)
                    e.a = s[0] == keyGrey ? 0 : 255;
                break;
            case PNG_COLOR_TYPE_RGB:
                e.r = to8(s[0]);
                e.g = to8(s[1]);
                e.b = to8(s[2]);
                if (f.trns)
                    e.a = (x == 2 && y == 1) ? 0 : 255;
                break;
            case PNG_COLOR_TYPE_PALETTE: {
                const png_color& c = pic.palette[s[0]];
                e.r = c.red;
                e.g = c.green;
                e.b = c.blue;
                if (f.trns)
                    e.a = s[0] < pic.trnsAlpha.size() ? pic.trnsAlpha[s[0]] : 255;
                break;
            }
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                e.r = e.g = e.b = to8(s[0]);
                e.a = to8(s[1]);
                break;
            default:
                e.r = to8(s[0]);
                e.g = to8(s[1]);
                e.b = to8(s[2]);
                e.a = to8(s[3]);
                break;
            }
            expected.push_back(e);
            for (int c = 0; c < channels; ++c)
                pic.samples[(static_cast<std::size_t>(y) * kW + x) * channels + c] = s[c];
        }
    }
    return pic;
}

TEST(PngImage, EveryColourTypeAndDepthDecodesToKnownPixels)
{
    CTempDir dir;
    for (const SFormat& f : kFormats) {
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (interlaced ? " interlaced" : ""));
            std::vector<CRGBAPixel> expected;
            const std::string path = dir.File(std::string(f.name) + ".png");
            WriteFileBytes(path, EncodePng(BuildFormat(f, interlaced, expected)));
            CPngImage png(path);
            png.ReadImage();
            ASSERT_EQ(kW, png.GetWidth());
            ASSERT_EQ(kH, png.GetHeight());
            int wrong = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const CRGBAPixel& e = expected[static_cast<std::size_t>(y) * kW + x];
                    const CRGBAPixel got = png.GetPixel(x, y);
                    if (!SamePixel(e, got) && wrong++ < 3)
                        ADD_FAILURE() << "pixel " << x << "," << y << ": " << Show(got) << " expected " << Show(e);
                }
            EXPECT_EQ(0, wrong);
        }
    }
}

// With the missing alpha set to 255, pictures without an alpha channel
// (grey, RGB and palette without tRNS) read as opaque, whole rows at once
// as well as pixel by pixel; pictures with alpha keep theirs.
TEST(PngImage, MissingAlphaIsASetting)
{
    CTempDir dir;
    for (const SFormat& f : kFormats) {
        SCOPED_TRACE(f.name);
        std::vector<CRGBAPixel> expected;
        const std::string path = dir.File(std::string(f.name) + ".png");
        WriteFileBytes(path, EncodePng(BuildFormat(f, false, expected)));
        const bool hasAlpha =
            f.trns || f.colourType == PNG_COLOR_TYPE_GRAY_ALPHA || f.colourType == PNG_COLOR_TYPE_RGB_ALPHA;
        CPngImage png(path);
        png.SetMissingAlpha(255);
        png.ReadImage();
        int wrong = 0;
        std::vector<CRGBAPixel> row(kW);
        for (int y = 0; y < kH; ++y) {
            png.GetPixels(0, y, kW, row.data());
            for (int x = 0; x < kW; ++x) {
                CRGBAPixel e = expected[static_cast<std::size_t>(y) * kW + x];
                if (!hasAlpha)
                    e.a = 255;
                if ((!SamePixel(e, row[static_cast<std::size_t>(x)]) || !SamePixel(e, png.GetPixel(x, y))) &&
                    wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << Show(row[static_cast<std::size_t>(x)])
                                  << " expected " << Show(e);
            }
        }
        EXPECT_EQ(0, wrong);
    }
}

// Every window of a row, starting left of the picture, inside it or right of
// it, read at once: each pixel as decoded, opaque black outside, and nothing
// written around the window. The windows that end at or past the row end also
// let the sanitized build catch a copy that reads past the row: libpng
// allocates each row to its exact length.
TEST(PngImage, RowWindowsGiveTheirPixelsAndStayInside)
{
    CTempDir dir;
    const CRGBAPixel black{0, 0, 0, 255};
    const CRGBAPixel sentinel{1, 2, 3, 4};
    for (const SFormat& f : kFormats) {
        SCOPED_TRACE(f.name);
        std::vector<CRGBAPixel> expected;
        const std::string path = dir.File(std::string(f.name) + ".png");
        WriteFileBytes(path, EncodePng(BuildFormat(f, false, expected)));
        CPngImage png(path);
        png.ReadImage();
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = -3; x <= kW; ++x)
                for (int count = 1; count <= kW + 6; ++count) {
                    std::vector<CRGBAPixel> out(static_cast<std::size_t>(count) + 2, sentinel);
                    png.GetPixels(x, y, count, out.data() + 1);
                    for (int i = -1; i <= count; ++i) {
                        const int column = x + i;
                        const bool window = i >= 0 && i < count;
                        const CRGBAPixel& want = !window ? sentinel
                                                 : column >= 0 && column < kW
                                                     ? expected[static_cast<std::size_t>(y) * kW + column]
                                                     : black;
                        const CRGBAPixel& got = out[static_cast<std::size_t>(i + 1)];
                        if (!SamePixel(want, got) && wrong++ < 3)
                            ADD_FAILURE() << "row " << y << ", " << count << " pixels from column " << x << ": column "
                                          << column << " is " << Show(got) << ", expected " << Show(want);
                    }
                }
        EXPECT_EQ(0, wrong);
    }
}

// RGB rows of every width up to 8 (every length modulo the sanitizer's 8-byte
// granule): the copy reads whole 4-byte words for speed, and one word too far
// at a row's end lands inside the row's last granule for widths 1, 2, 4, 5
// and 7, where the sanitized build reports it (a wider row such as the 11
// pixels above puts the extra byte in a granule of its own, which the
// sanitizer's word check passes over).
TEST(PngImage, RgbRowsOfEveryShortWidthAreCopiedWithinTheRow)
{
    CTempDir dir;
    for (int width = 1; width <= 8; ++width) {
        SCOPED_TRACE(width);
        STestPicture picture = MakePicture(width, 2, PNG_COLOR_TYPE_RGB, 8);
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < 2; ++y)
                picture.Set(x, y,
                            {static_cast<std::uint16_t>(10 * x + y), static_cast<std::uint16_t>(100 + x),
                             static_cast<std::uint16_t>(200 + y)});
        const std::string path = dir.File("rgb" + std::to_string(width) + ".png");
        WriteFileBytes(path, EncodePng(picture));
        CPngImage png(path);
        png.ReadImage();
        for (int y = 0; y < 2; ++y) {
            std::vector<CRGBAPixel> out(static_cast<std::size_t>(width));
            png.GetPixels(0, y, width, out.data());
            for (int x = 0; x < width; ++x) {
                const CRGBAPixel want{static_cast<std::uint8_t>(10 * x + y), static_cast<std::uint8_t>(100 + x),
                                      static_cast<std::uint8_t>(200 + y), 0};
                EXPECT_TRUE(SamePixel(want, out[static_cast<std::size_t>(x)])) << "row " << y << ", column " << x;
            }
        }
    }
}

// A second ReadImage keeps the decoded picture; it neither fails on the used-up
// stream nor leaves libpng's first structures behind (the sanitized build's
// leak check and valgrind see those).
TEST(PngImage, ReadImageTwiceKeepsThePicture)
{
    CTempDir dir;
    WriteFileBytes(dir.File("p.png"), EncodePng(MakeRgba(2, 1, {10, 20, 30, 40, 50, 60, 70, 80})));
    CPngImage png(dir.File("p.png"));
    png.ReadImage();
    ASSERT_NO_THROW(png.ReadImage());
    EXPECT_EQ(2, png.GetWidth());
    EXPECT_EQ(1, png.GetHeight());
    EXPECT_TRUE(SamePixel(CRGBAPixel{50, 60, 70, 80}, png.GetPixel(1, 0))) << Show(png.GetPixel(1, 0));
}

TEST(PngImage, OutsideThePictureIsOpaqueBlack)
{
    CTempDir dir;
    WriteFileBytes(dir.File("p.png"), EncodePng(MakeRgba(2, 2, std::vector<std::uint8_t>(16, 200))));
    CPngImage png(dir.File("p.png"));
    png.ReadImage();
    const CRGBAPixel black{0, 0, 0, 255};
    for (auto xy : {std::pair<int, int>{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {-2147483647 - 1, 2147483647}}) {
        SCOPED_TRACE(std::to_string(xy.first) + "," + std::to_string(xy.second));
        EXPECT_TRUE(SamePixel(black, png.GetPixel(xy.first, xy.second)));
    }
    EXPECT_TRUE(SamePixel(CRGBAPixel{200, 200, 200, 200}, png.GetPixel(0, 0)));
    png.Close();
    EXPECT_TRUE(SamePixel(black, png.GetPixel(0, 0))) << "no rows are read after Close";
}

TEST(PngImage, UnreadableOrShortFilesAreFileErrors)
{
    CTempDir dir;
    const std::string png = EncodePng(MakeRgba(1, 1, {1, 2, 3, 4}));
    for (std::size_t length : {0u, 1u, 7u}) {
        SCOPED_TRACE(length);
        const std::string path = dir.File("short" + std::to_string(length));
        WriteFileBytes(path, png.substr(0, length));
        try {
            CPngImage image(path);
            FAIL() << "no exception";
        } catch (const CFileException& e) {
            EXPECT_EQ(path, e.what());
        }
    }
    for (const std::string& path : {dir.File("missing.png"), dir.Path()}) {
        SCOPED_TRACE(path);
        try {
            CPngImage image(path);
            FAIL() << "no exception";
        } catch (const CFileException& e) {
            EXPECT_EQ(path, e.what());
        }
    }
}

TEST(PngImage, OtherFilesAreNotPng)
{
    CTempDir dir;
    const std::string path = dir.File("notes.txt");
    WriteFileBytes(path, "\xFF\xD8\xFF\xE0 this is not a picture");
    try {
        CPngImage image(path);
        FAIL() << "no exception";
    } catch (const CPngImage::CPngFileException& e) {
        EXPECT_EQ("\"" + path + "\" is not a PNG file.", std::string(e.what()));
    }
}

// Corrupt files whose damage libpng finds while decoding; the message is libpng's.
TEST(PngImage, DecodingErrorsCarryLibpngMessage)
{
    CTempDir dir;
    STestPicture pic = MakePicture(64, 64, PNG_COLOR_TYPE_RGB, 8);
    for (std::size_t i = 0; i < pic.samples.size(); ++i)
        pic.samples[i] = static_cast<std::uint16_t>((i * 7919) % 251);
    const std::string good = EncodePng(pic);
    const std::string::size_type ihdr = FindChunk(good, "IHDR");
    const std::string::size_type idat = FindChunk(good, "IDAT");
    ASSERT_NE(std::string::npos, idat);

    std::string badCrc = good;
    badCrc[ihdr + 8] ^= 0x01;  // width changed, CRC left as it was
    std::string shortIdat = good;
    const std::string idatData = good.substr(
        idat + 8, (static_cast<unsigned char>(good[idat + 2]) << 8) | static_cast<unsigned char>(good[idat + 3]));
    ReplaceChunkData(shortIdat, idat, idatData.substr(0, idatData.size() / 2));
    std::string badDepth = good;
    badDepth[ihdr + 16] = 3;  // RGB at 3 bits per sample does not exist
    FixChunkCrc(badDepth, ihdr);

    const struct {
        const char* name;
        std::string bytes;
        const char* message;  // part of libpng's message
    } cases[] = {
        {"bad CRC", badCrc, "CRC error"},
        {"truncated IDAT", shortIdat, "Not enough image data"},
        {"cut short inside IDAT", good.substr(0, idat + 40), "Read Error"},
        {"cut after the signature", good.substr(0, 12), "Read Error"},
        {"bad bit depth", badDepth, "Invalid IHDR data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("bad.png");
        WriteFileBytes(path, c.bytes);
        CPngImage png(path);
        try {
            png.ReadImage();
            FAIL() << "no exception";
        } catch (const CPngImage::CPngLibException& e) {
            EXPECT_TRUE(HasPart(e.what(), c.message));
        }
    }
}

TEST(PngImage, HugeDeclaredSizeIsRefusedBeforeDecoding)
{
    CTempDir dir;
    std::string png = EncodePng(MakeRgba(1, 1, {1, 2, 3, 4}));
    const std::string::size_type ihdr = FindChunk(png, "IHDR");
    PutBigEndian32(png, ihdr + 8, 1000000);
    PutBigEndian32(png, ihdr + 12, 1000000);
    FixChunkCrc(png, ihdr);
    WriteFileBytes(dir.File("huge.png"), png);
    CPngImage image(dir.File("huge.png"));
    // The rows of four bytes a pixel and a pointer each: 4.000008e12 bytes.
    try {
        image.ReadImage();
        FAIL() << "no exception";
    } catch (const std::bad_alloc& e) {
        EXPECT_STREQ("a picture of 1000000 by 1000000 pixels needs 3726 GiB", e.what());
    }
}

// The decoded size the header declares counts the channels after expansion:
// grey and grey+alpha decode to two bytes a pixel (a tRNS chunk may add the
// alpha), the others to four. A picture about 10% under the limit at the right
// count must pass the check (and fail later, in libpng, as the file ends after
// its header); one about 10% over it must be refused. One channel more or
// less moves each case across the limit.
TEST(PngImage, DeclaredSizeCountsTheChannelsAfterExpansion)
{
    const std::uint64_t limit = CMemoryGuard::LimitBytes();
    if (limit == 0)
        GTEST_SKIP() << "the machine's memory cannot be told, so nothing is refused";
    const std::uint64_t room = limit - CMemoryGuard::HeldBytes();
    const std::uint32_t height = 1u << 16;
    const struct {
        const char* name;
        int colourType;
        int channels;
    } kinds[] = {
        {"grey", PNG_COLOR_TYPE_GRAY, 2},      {"grey+alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 2},
        {"rgb", PNG_COLOR_TYPE_RGB, 4},        {"palette", PNG_COLOR_TYPE_PALETTE, 4},
        {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 4},
    };
    CTempDir dir;
    for (const auto& kind : kinds) {
        for (const bool over : {false, true}) {
            const std::uint64_t width = room / height * (over ? 11 : 9) / 10 / kind.channels;
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(width) + "x" + std::to_string(height));
            ASSERT_GT(width, 16u);
            ASSERT_LT(width, 0x80000000u);
            std::string header = EncodePng(MakePicture(1, 1, kind.colourType, 8));
            const std::string::size_type ihdr = FindChunk(header, "IHDR");
            PutBigEndian32(header, ihdr + 8, static_cast<std::uint32_t>(width));
            PutBigEndian32(header, ihdr + 12, height);
            FixChunkCrc(header, ihdr);
            header.resize(ihdr + 8 + 13 + 4);  // nothing after the header chunk
            WriteFileBytes(dir.File("header.png"), header);
            CPngImage png(dir.File("header.png"));
            if (over) {
                EXPECT_THROW(png.ReadImage(), std::bad_alloc);
            } else {
                try {
                    png.ReadImage();
                    ADD_FAILURE() << "no exception";
                } catch (const CPngImage::CPngLibException& e) {
                    EXPECT_TRUE(HasPart(e.what(), "Read Error"));
                } catch (const std::bad_alloc&) {
                    ADD_FAILURE() << "refused, though it fits at " << kind.channels << " bytes a pixel";
                }
            }
        }
    }
}

}  // namespace
