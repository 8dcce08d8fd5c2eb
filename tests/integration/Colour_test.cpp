// Colour conversions through the built executable: pictures made here, the
// bytes, attributes, clash lines and preview worked out by hand from the
// colour rules.
#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <vector>

#include "input/PngImage.h"
#include "support/QuietRunTest.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

namespace {

using SRgb = STestRgb;
const SRgb kBlack{0, 0, 0};
const SRgb kBlue{0, 0, 0xD7};
const SRgb kYellow{0xD7, 0xD7, 0};
const SRgb kRed{0xD7, 0, 0};
const SRgb kGreen{0, 0xD7, 0};
const SRgb kBrightWhite{0xFF, 0xFF, 0xFF};

// The README's 16 by 8 example: a yellow cross on blue, then a bright white
// frame on black.
std::string CrossAndFrame()
{
    return RgbPicture(16, 8, [](int x, int y) {
        if (x < 8)
            return x == y || x == 7 - y ? kYellow : kBlue;
        return y == 0 || y == 7 || x == 8 || x == 15 ? kBrightWhite : kBlack;
    });
}

// Red, green and blue stripes one pixel wide: every 8 by 8 cell clashes.
std::string Stripes(int width, int height)
{
    return RgbPicture(width, height, [](int x, int) {
        const SRgb stripes[3] = {kRed, kGreen, kBlue};
        return stripes[x % 3];
    });
}

class Colour : public CQuietRunTest {};

// Yellow (6) and blue (1): blue, the lower, is the paper, attribute 8 + 6;
// bright white and black: bright, paper 0, ink 7, attribute 64 + 7.
TEST_F(Colour, WorkedExampleInRowsAndCells)
{
    WriteFileBytes(m_dir.File("pic.png"), CrossAndFrame());
    const struct {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{"-colour", "-otxt"},
         "db 129,255\ndb 66,129\ndb 36,129\ndb 24,129\ndb 24,129\ndb 36,129\ndb 66,129\ndb 129,255\ndb 14,71\n"},
        {{"-color", "-order=cells", "-otxt"},
         "db 129,66,36,24,24,36,66,129\ndb 255,129,129,129,129,129,129,255\ndb 14,71\n"},
        // -paper=6: yellow becomes the paper of the cross, its bits turn round.
        {{"-colour", "-paper=6", "-order=cols", "-rtl", "-otxt"},
         "db 255,129,129,129,129,129,129,255\ndb 126,189,219,231,231,219,189,126\ndb 71\ndb 49\n"},
        {{"-colour", "-oc", "-label=pic"},
         "const unsigned char pic[18] = {\n  129,255,\n  66,129,\n  36,129,\n  24,129,\n  24,129,\n  36,129,\n"
         "  66,129,\n  129,255,\n  14,71\n};\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-ostd", "pic.png"});
        const SRunResult r = Run(args);
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ("", r.err);
        EXPECT_EQ(c.expected, r.OutText());
    }
}

// Without an alpha channel a picture is opaque under -colour (mask bits 0),
// and see-through as it always was without it (alpha 0: mask bits 1).
TEST_F(Colour, PictureWithoutAlphaIsOpaqueOnlyInColour)
{
    WriteFileBytes(m_dir.File("pic.png"), CrossAndFrame());
    SRunResult r = Run({"-mask=m", "-obin", "-ostd", "pic.png"});
    EXPECT_EQ(std::string(16, '\xFF'), r.out);
    r = Run({"-colour", "-mask=m", "-obin", "-ostd", "pic.png"});
    EXPECT_EQ(std::string(16, '\0') + "\x0e\x47", r.out) << "mask bytes, then the attributes";
}

// -attr= in every order: one attribute per cell after each copy's bytes.
TEST_F(Colour, AttributeValueInEveryOrder)
{
    WriteFileBytes(m_dir.File("pic.png"), CrossAndFrame());
    const struct {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{"-attr=5", "-size=16,2"}, "db 129,255\ndb 66,129\ndb 5,5\n"},
        {{"-attr=5", "-size=16,2", "-order=cols"}, "db 129,66\ndb 255,129\ndb 5\ndb 5\n"},
        // Outside the picture is opaque black; the picture itself has alpha 0
        // without -colour, so its mask bits are 1.
        {{"-attr=200", "-size=8,9", "-order=cells", "-mask=mmbb"},
         "db 255,255,255,255,255,255,255,255\ndb 129,66,36,24,24,36,66,129\n"
         "db 0,255,255,255,255,255,255,255\ndb 0,0,0,0,0,0,0,0\ndb 200,200\n"},
        {{"-attr=7", "-size=8,1", "-frames=2,1", "-label=t"}, "t_0:\ndb 129\ndb 7\nt_1:\ndb 255\ndb 7\n"},
        {{"-attr=7", "-size=8,1", "-shift=2", "-label=s"}, "s_0:\ndb 129,0\ndb 7,7\ns_1:\ndb 8,16\ndb 7,7\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.expected);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-otxt", "-ostd", "pic.png"});
        const SRunResult r = Run(args);
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ(c.expected, r.OutText());
    }
}

// A 72 by 8 picture of stripes: 9 clashing cells, the first 8 listed, then
// the count of the rest; a 64 by 8 one lists all 8. Corners are frame
// origin + 8i, + 8j, frame after frame: with -pos= and frames of 24 by 16
// the second frame starts at x = 3 + 24; -mirror keeps the corners where
// the copy lays them out.
TEST_F(Colour, ClashWarningsListEightCornersAndTheRest)
{
    WriteFileBytes(m_dir.File("nine.png"), Stripes(72, 8));
    WriteFileBytes(m_dir.File("eight.png"), Stripes(64, 8));
    WriteFileBytes(m_dir.File("sheet.png"), Stripes(51, 17));
    const char* nine = "colour clash at (0,0) (8,0) (16,0) (24,0) (32,0) (40,0) (48,0) (56,0) and 1 more";
    const char* eight = "colour clash at (0,0) (8,0) (16,0) (24,0) (32,0) (40,0) (48,0) (56,0)";
    const char* frames = "colour clash at (3,1) (11,1) (19,1) (3,9) (11,9) (19,9) (27,1) (35,1) and 4 more";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-colour", "nine.png"}, std::string("Warning: ") + nine + "\n"},
        {{"-colour", "-clash=warn", "eight.png"}, std::string("Warning: ") + eight + "\n"},
        {{"-colour", "-clash=ignore", "nine.png"}, ""},
        {{"-colour", "-pos=3,1", "-size=24,16", "-frames=2,1", "sheet.png"}, std::string("Warning: ") + frames + "\n"},
        {{"-colour", "-pos=3,1", "-size=24,16", "-frames=2,1", "-mirror", "-ostd", "sheet.png"},
         std::string("Warning: ") + frames + "\n"},
        {{"-colour", "-clash=error", "nine.png"}, std::string("Error in picture colours: ") + nine + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back() + " " + c.args[1]);
        const SRunResult r = Run(c.args);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(c.err.compare(0, 5, "Error") == 0 ? 2 : 0, r.status);
    }
}

// -clash=error writes nothing: no output, no preview, nothing on standard
// output, an existing output file as it was; also when the clash is only in
// a later frame, after the first frame's conversion.
TEST_F(Colour, ClashErrorWritesNothing)
{
    // Frame 0 is clean (one blue cell), frame 1 clashes.
    WriteFileBytes(m_dir.File("pic.png"), RgbPicture(16, 8, [](int x, int) {
                       const SRgb stripes[3] = {kRed, kGreen, kBlue};
                       return x < 8 ? kBlue : stripes[x % 3];
                   }));
    const std::string error = "Error in picture colours: colour clash at (8,0)\n";
    SRunResult r = Run({"-colour", "-clash=error", "-frames=2,1", "-preview=p.png", "pic.png"});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ(error, r.err);
    EXPECT_FALSE(FileExists(m_dir.File("pic.png.out")));
    EXPECT_FALSE(FileExists(m_dir.File("p.png")));

    r = Run({"-colour", "-clash=error", "-frames=2,1", "-otxt", "-ostd", "pic.png"});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ(error, r.err);
    EXPECT_EQ("", r.out);

    // One frame: checked before anything goes to standard output.
    r = Run({"-colour", "-clash=error", "-otxt", "-ostd", "pic.png"});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ(error, r.err);
    EXPECT_EQ("", r.out);

    WriteFileBytes(m_dir.File("old.bin"), "old");
    r = Run({"-colour", "-clash=error", "-oapp", "pic.png", "old.bin"});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("old", ReadFileBytes(m_dir.File("old.bin")));

    // The clean frame alone converts.
    r = Run({"-colour", "-clash=error", "-size=8,8", "-otxt", "-ostd", "pic.png"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("db 255\ndb 255\ndb 255\ndb 255\ndb 255\ndb 255\ndb 255\ndb 255\ndb 1\n", r.OutText());
}

// The warning comes before the data also on standard output, one frame or
// many: both streams into one here.
TEST_F(Colour, ClashWarningComesBeforeTheOutput)
{
    BITLOOM_POSIX_ONLY("a shell redirection");
    WriteFileBytes(m_dir.File("pic.png"), Stripes(16, 8));
    for (const char* frames : {"-frames=1,1", "-frames=2,1"}) {
        SCOPED_TRACE(frames);
        const SRunResult r =
            RunBitloom({"-ss", "-colour", frames, "-otxt", "-ostd", "pic.png"}, m_dir.Path(), "", "2>&1");
        EXPECT_EQ(0, r.status);
        EXPECT_EQ(0u, r.out.find("Warning: colour clash at (0,0) (8,0)\ndb ")) << r.out;
    }
}

// The display file of a colour screen. Pixel row y, byte column i holds the
// pattern v = (5y + 3i + 1) | 1 in ink, the rest black. The ink of cell row
// j is number 1 + j % 7, bright in the cell rows 7..13 and 21..23, so every
// third and every cell row differs. A cell then has ink and black: paper 0,
// attribute 64 * bright + ink. Display-file byte of (y, i):
// ((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2) | i; attributes
// from 6144, 32 to a cell row.
TEST_F(Colour, ScreenIsTheDisplayFileAndItsAttributes)
{
    auto pattern = [](int y, int i) { return ((5 * y + 3 * i + 1) | 1) & 0xFF; };
    auto ink = [](int j) { return 1 + j % 7; };
    auto bright = [](int j) { return (j / 7) % 2 == 1; };
    WriteFileBytes(m_dir.File("screen.png"), RgbPicture(256, 192, [&](int x, int y) {
                       const int j = y / 8;
                       if (((pattern(y, x / 8) >> (7 - x % 8)) & 1) == 0)
                           return kBlack;
                       const std::uint16_t level = bright(j) ? 0xFF : 0xD7;
                       const int c = ink(j);
                       return SRgb{static_cast<std::uint16_t>(c & 2 ? level : 0),
                                   static_cast<std::uint16_t>(c & 4 ? level : 0),
                                   static_cast<std::uint16_t>(c & 1 ? level : 0)};
                   }));
    const SRunResult r = Run({"-order=screen", "-colour", "-obin", "screen.png", "screen.scr"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    std::string expected(6912, '\0');
    for (int y = 0; y < 192; ++y)
        for (int i = 0; i < 32; ++i)
            expected[static_cast<std::size_t>(((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2) | i)] =
                static_cast<char>(pattern(y, i));
    for (int j = 0; j < 24; ++j)
        for (int i = 0; i < 32; ++i)
            expected[static_cast<std::size_t>(6144 + 32 * j + i)] = static_cast<char>((bright(j) ? 64 : 0) + ink(j));
    const std::string scr = ReadFileBytes(m_dir.File("screen.scr"));
    ASSERT_EQ(6912u, scr.size());
    for (std::size_t at = 0; at < scr.size(); ++at)
        if (scr[at] != expected[at]) {
            ADD_FAILURE() << "first difference at byte " << at;
            break;
        }
}

// The preview of four 8 by 8 frames of -frames=2,2 stands in its grid, in
// the Spectrum's colours: bright white 0xFF, blue 0xD7.
TEST_F(Colour, PreviewShowsTheGridInSpectrumColours)
{
    WriteFileBytes(m_dir.File("pic.png"), RgbPicture(16, 16, [](int x, int y) {
                       return x < 8 && y < 8 ? kBrightWhite : (x >= 8 && y >= 8 ? kBlue : kBlack);
                   }));
    const SRunResult r = Run({"-colour", "-frames=2,2", "-preview=p.png", "pic.png"});
    ASSERT_EQ(0, r.status) << r.err;
    CPngImage preview(m_dir.File("p.png"));
    preview.ReadImage();
    ASSERT_EQ(16, preview.GetWidth());
    ASSERT_EQ(16, preview.GetHeight());
    const struct {
        int x, y;
        int r, g, b;
    } cases[] = {{0, 0, 0xFF, 0xFF, 0xFF}, {8, 0, 0, 0, 0}, {0, 8, 0, 0, 0}, {15, 15, 0, 0, 0xD7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const CRGBAPixel p = preview.GetPixel(c.x, c.y);
        EXPECT_EQ(c.r, p.r);
        EXPECT_EQ(c.g, p.g);
        EXPECT_EQ(c.b, p.b);
        EXPECT_EQ(255, p.a);
    }
}

}  // namespace
