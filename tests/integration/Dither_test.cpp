// Cells fitted by error and dithered bitmaps through the built executable:
// the bytes worked out by hand from the rules, the clash lines, and the
// switches' combinations.
#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <vector>

#include "support/QuietRunTest.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

namespace {

using SRgb = STestRgb;

// Grey pixels of brightness 200 100 50 / 30 180 120.
SRgb Greys(int x, int y)
{
    static const std::uint16_t grey[2][3] = {{200, 100, 50}, {30, 180, 120}};
    const std::uint16_t v = grey[y][x];
    return {v, v, v};
}

class Dither : public CQuietRunTest {};

// Floyd-Steinberg by hand (each step in ZxDither_test): 1 0 0 / 0 1 1. The
// coordinates are those of the frame after -mirror, so a mirrored picture
// mirrored back gives the same bits.
TEST_F(Dither, MonochromeBytesAndMirror)
{
    WriteFileBytes(m_dir.File("grey.png"), RgbPicture(3, 2, Greys));
    WriteFileBytes(m_dir.File("mirrored.png"), RgbPicture(3, 2, [](int x, int y) { return Greys(2 - x, y); }));
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"grey.png"}, "db 128\ndb 64\n"},
        {{"-dither=floyd", "grey.png"}, "db 128\ndb 96\n"},
        {{"-dither=FLOYD", "-mirror", "mirrored.png"}, "db 128\ndb 96\n"},
        // At 1% every share is 0: the plain threshold.
        {{"-dither=floyd", "-diffuse=1", "grey.png"}, "db 128\ndb 64\n"},
        // Bayer 2: thresholds 32 160 / 224 96.
        {{"-dither=bayer2", "grey.png"}, "db 160\ndb 64\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-otxt", "-ostd"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args[0]);
        const SRunResult r = Run(args);
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ(c.out, r.OutText());
        EXPECT_EQ("", r.err);
    }
}

// 30 blue, 20 red and 14 green pixels: counting takes blue and red, the
// error blue and green (each step in ZxColour_test).
TEST_F(Dither, FitByErrorChoosesOtherColours)
{
    WriteFileBytes(m_dir.File("cell.png"), RgbPicture(8, 8, [](int x, int y) {
                       const int k = 8 * y + x;
                       return k < 30 ? SRgb{0, 0, 0xD7} : k < 50 ? SRgb{0xD7, 0, 0} : SRgb{0, 0xD7, 0};
                   }));
    const SRunResult counted = Run({"-colour", "-clash=ignore", "-otxt", "-ostd", "cell.png"});
    EXPECT_EQ("db 0\ndb 0\ndb 0\ndb 3\ndb 255\ndb 255\ndb 192\ndb 0\ndb 10\n", counted.OutText());
    const SRunResult fitted = Run({"-colour", "-fit=error", "-clash=ignore", "-otxt", "-ostd", "cell.png"});
    EXPECT_EQ("db 0\ndb 0\ndb 0\ndb 0\ndb 0\ndb 0\ndb 63\ndb 255\ndb 12\n", fitted.OutText());
}

// Under -fit=error the clash lines are those of counting; a dithered picture
// reports none.
TEST_F(Dither, ClashLines)
{
    WriteFileBytes(m_dir.File("stripes.png"), RgbPicture(16, 8, [](int x, int) {
                       const SRgb stripes[3] = {{0xD7, 0, 0}, {0, 0xD7, 0}, {0, 0, 0xD7}};
                       return stripes[x % 3];
                   }));
    const std::string warning = "Warning: colour clash at (0,0) (8,0)\n";
    EXPECT_EQ(warning, Run({"-colour", "stripes.png"}).err);
    EXPECT_EQ(warning, Run({"-colour", "-fit=error", "stripes.png"}).err);
    for (const char* method : {"-dither=floyd", "-dither=bayer8"}) {
        const SRunResult r = Run({"-colour", method, "stripes.png"});
        EXPECT_EQ(0, r.status);
        EXPECT_EQ("", r.err) << method;
    }
}

// A picture drawn in the Spectrum's colours, 0xD7 and 0xFF exactly, comes
// out the same by every fit and every dithering.
TEST_F(Dither, PaletteArtKeepsItsBytes)
{
    WriteFileBytes(m_dir.File("pic.png"), RgbPicture(16, 8, [](int x, int y) {
                       if (x < 8)
                           return x == y || x == 7 - y ? SRgb{0xD7, 0xD7, 0} : SRgb{0, 0, 0xD7};
                       return y == 0 || y == 7 || x == 8 || x == 15 ? SRgb{0xFF, 0xFF, 0xFF} : SRgb{0, 0, 0};
                   }));
    const SRunResult counted = Run({"-colour", "-otxt", "-ostd", "pic.png"});
    ASSERT_EQ(0, counted.status);
    for (const char* method : {"-fit=error", "-dither=floyd", "-dither=atkinson", "-dither=jjn", "-dither=stucki",
                               "-dither=burkes", "-dither=sierra", "-dither=sierra2", "-dither=sierralite",
                               "-dither=bayer2", "-dither=bayer4", "-dither=bayer8", "-dither=none"}) {
        SCOPED_TRACE(method);
        const SRunResult r = Run({"-colour", method, "-otxt", "-ostd", "pic.png"});
        EXPECT_EQ(0, r.status);
        EXPECT_EQ(counted.out, r.out);
    }
}

// The combinations the switches do not make, each with its reason; a bad
// value is rejected on its own.
TEST_F(Dither, CombinationsAndValues)
{
    WriteFileBytes(m_dir.File("in.png"), RgbPicture(8, 1, [](int, int) { return SRgb{9, 9, 9}; }));
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"-fit=error", "in.png"}, 1, "Error with parameter 2: -fit=error (-fit= needs -colour)\n"},
        {{"-colour", "-fit=count", "-dither=floyd", "in.png"},
         1,
         "Error with parameter 4: -dither=floyd (dithering fits cells by error: -dither= takes no -fit=count)\n"},
        {{"-colour", "-dither=bayer4", "-fit=error", "in.png", "-fit=count"},
         1,
         "Error with parameter 6: -fit=count (dithering fits cells by error: -dither= takes no -fit=count)\n"},
        {{"-colour", "-fit=count", "-dither=floyd", "-dither=none", "in.png"}, 0, ""},
        {{"-serpentine", "in.png"},
         1,
         "Error with parameter 2: -serpentine (-serpentine needs an error-diffusion -dither=)\n"},
        {{"-dither=bayer8", "-serpentine", "in.png"},
         1,
         "Error with parameter 3: -serpentine (-serpentine needs an error-diffusion -dither=)\n"},
        {{"in.png", "-Diffuse=50", "-dither=bayer2"},
         1,
         "Error with parameter 3: -Diffuse=50 (-diffuse= needs an error-diffusion -dither=)\n"},
        {{"/dither=sierra", "/serpentine", "/diffuse=50", "in.png"}, 0, ""},
        {{"-colour", "-clash=error", "-dither=floyd", "in.png"},
         1,
         "Error with parameter 4: -dither=floyd (a dithered picture has no clashes: -dither= takes no -clash=)\n"},
        {{"-colour", "-clash=warn", "-dither=none", "in.png"}, 0, ""},
        {{"-fit=error", "-fit=count", "-colour", "in.png"}, 0, ""},
        {{"-colour", "-dither=floyd", "-bright=100", "in.png"},
         1,
         "Error with parameter 4: -bright=100 (-colour sets bits by colour: it takes no -bright=)\n"},
        {{"-dither=floyd", "-bright=100", "in.png"}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const SRunResult r = Run(c.args);
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ(c.err, r.err);
    }
    // A wrong value says what is valid; a whole switch given a value is no
    // switch, and gets the line alone.
    const std::string fit = " (count or error)";
    const std::string dither =
        " (none, floyd, atkinson, jjn, stucki, burkes, sierra, sierra2, sierralite, bayer2, bayer4 or bayer8)";
    const std::string diffuse = " (a number from 1 to 100)";
    const struct {
        const char* bad;
        std::string reason;
    } values[] = {
        {"-fit=", fit},
        {"-fit=most", fit},
        {"-dither=", dither},
        {"-dither=floyd2", dither},
        {"-dither=bayer16", dither},
        {"-diffuse=0", diffuse},
        {"-diffuse=101", diffuse},
        {"-diffuse=", diffuse},
        {"-diffuse=-5", diffuse},
        {"-diffuse=5%", diffuse},
        {"-serpentine=1", ""},
    };
    for (const auto& v : values) {
        SCOPED_TRACE(v.bad);
        const SRunResult r = Run({v.bad, "in.png"});
        EXPECT_EQ(1, r.status);
        EXPECT_EQ(std::string("Error with parameter 2: ") + v.bad + v.reason + "\n", r.err);
    }
}

}  // namespace
