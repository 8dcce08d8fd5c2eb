#include "zx/ZxColour.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "input/RGBAImage.h"
#include "zx/ZxImage.h"

namespace {

// Opaque pixels of the palette and a few in between.
const CRGBAPixel kBlack{0, 0, 0, 255};
const CRGBAPixel kRed{0xD7, 0, 0, 255};
const CRGBAPixel kBrightRed{0xFF, 0, 0, 255};
const CRGBAPixel kBlue{0, 0, 0xD7, 255};
const CRGBAPixel kYellow{0xD7, 0xD7, 0, 255};
const CRGBAPixel kCyan{0, 0xD7, 0xD7, 255};
const CRGBAPixel kBrightGreen{0, 0xFF, 0, 255};
const CRGBAPixel kWhite{0xFF, 0xFF, 0xFF, 255};

// Fills columns [x0, x1) of rows [y0, y1).
void Fill(CRGBAImage& image, int x0, int y0, int x1, int y1, CRGBAPixel pixel)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            image.At(static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(x)) = pixel;
}

// The palette: number c has blue in bit 0, red in bit 1, green in bit 2;
// the nearest colour by squared distance, normal before bright on a tie.
TEST(ZxColour, NearestColourAtTheLevelBoundaries)
{
    const struct {
        const char* name;
        std::uint8_t r, g, b;
        int number;
        bool bright;
    } cases[] = {
        {"black", 0, 0, 0, 0, false},
        {"normal white", 0xD7, 0xD7, 0xD7, 7, false},
        {"bright white", 0xFF, 0xFF, 0xFF, 7, true},
        {"0xC0 red reads as normal red", 0xC0, 0, 0, 2, false},
        {"0xCD green reads as normal green", 0, 0xCD, 0, 4, false},
        {"0xD7 blue", 0, 0, 0xD7, 1, false},
        {"0xC0 yellow", 0xC0, 0xC0, 0, 6, false},
        {"0xCD magenta", 0xCD, 0, 0xCD, 3, false},
        {"0xFF cyan", 0, 0xFF, 0xFF, 5, true},
        // Half of 0xD7 is 107.5: 107 is nearer off (107^2 < 108^2), 108 on.
        {"107 is off", 107, 0, 0, 0, false},
        {"108 is on", 108, 0, 0, 2, false},
        {"grey 108 is normal white", 108, 108, 108, 7, false},
        // Half way between 0xD7 and 0xFF is 235: 20^2 either way, normal wins.
        {"235 ties, normal first", 0, 0, 235, 1, false},
        {"236 is bright", 0, 0, 236, 1, true},
        {"grey 235 ties as a whole", 235, 235, 235, 7, false},
        // 400 + 400 + 441 normal against 400 + 400 + 361 bright.
        {"one channel past the midpoint", 235, 235, 236, 7, true},
        // Normal white 40^2 + 40^2 + 107^2 = 14649, bright yellow 108^2 = 11664.
        {"bright yellow beats normal white", 255, 255, 108, 6, true},
        // Normal red 40^2 + 107^2 = 13049, bright red 107^2 = 11449.
        {"bright red with a dark blue", 255, 0, 107, 2, true},
        // 0x80 is on at both levels; normal red (87^2) beats bright (127^2).
        {"0x80 red is normal", 0x80, 0, 0, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CZxColour::SColour colour = CZxColour::Nearest(c.r, c.g, c.b);
        EXPECT_EQ(c.number, colour.number);
        EXPECT_EQ(c.bright, colour.bright);
        // A cell of 8 such pixels in a row, converted 8 at a time: that one
        // colour as the ink on black, or black alone (paper 0, ink 7).
        CRGBAImage source(8, 1);
        Fill(source, 0, 0, 8, 1, CRGBAPixel{c.r, c.g, c.b, 255});
        CZxImage zx(8, 1);
        CZxColour().Convert(zx, source);
        ASSERT_EQ(1u, zx.m_attrs.size());
        EXPECT_EQ(c.number == 0 ? 7 : (c.bright ? 64 : 0) + c.number, zx.m_attrs[0]);
        EXPECT_EQ(c.number == 0 ? 0x00 : 0xFF, zx.ImageRow(0)[0]);
    }
}

TEST(ZxColour, PaletteLevels)
{
    EXPECT_EQ(0, CZxColour::Level(5, 2, true)) << "cyan has no red";
    EXPECT_EQ(0xD7, CZxColour::Level(5, 4, false));
    EXPECT_EQ(0xFF, CZxColour::Level(5, 1, true));
    EXPECT_EQ(0, CZxColour::Level(0, 1, true)) << "black is black at both levels";
}

// Each step of the cell rule, from the counts of the counting pixels.
TEST(ZxColour, CellRuleSteps)
{
    const struct {
        const char* name;
        int paperSwitch;
        std::vector<int> counts;  ///< pixels of numbers 0..7
        int brightCount, normalCount;
        int paper, ink;
        bool bright, clash;
        int attribute;
    } cases[] = {
        {"two colours: lower is paper", -1, {0, 24, 40, 0, 0, 0, 0, 0}, 0, 64, 1, 2, false, false, 10},
        {"-paper= the higher of two", 6, {0, 34, 0, 0, 0, 0, 30, 0}, 0, 64, 6, 1, false, false, 49},
        {"-paper= not among the two", 5, {0, 34, 0, 0, 0, 0, 30, 0}, 0, 64, 1, 6, false, false, 14},
        {"a tie: the lower number first", -1, {0, 0, 0, 32, 32, 0, 0, 0}, 0, 64, 3, 4, false, false, 28},
        {"one colour: black partner", -1, {0, 0, 64, 0, 0, 0, 0, 0}, 0, 64, 0, 2, false, false, 2},
        {"one colour: -paper= partner", 5, {0, 0, 64, 0, 0, 0, 0, 0}, 0, 64, 5, 2, false, false, 42},
        {"one colour that is -paper=", 5, {0, 0, 0, 0, 0, 64, 0, 0}, 0, 64, 5, 0, false, false, 40},
        {"black alone: white partner", -1, {64, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 7, false, false, 7},
        {"black alone, -paper=0", 0, {64, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 7, false, false, 7},
        {"empty cell", -1, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 7, false, false, 7},
        {"empty cell, -paper=3", 3, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 3, 0, false, false, 24},
        {"three colours clash", -1, {0, 30, 20, 0, 14, 0, 0, 0}, 0, 64, 1, 2, false, true, 10},
        {"three-way tie", -1, {4, 0, 20, 20, 20, 0, 0, 0}, 0, 60, 2, 3, false, true, 19},
        {"bright over black", -1, {54, 0, 0, 0, 0, 0, 0, 10}, 10, 0, 0, 7, true, false, 71},
        {"bright majority of a mix", -1, {0, 0, 40, 0, 24, 0, 0, 0}, 40, 24, 2, 4, true, true, 84},
        {"even mix is not bright", -1, {0, 0, 32, 0, 32, 0, 0, 0}, 32, 32, 2, 4, false, true, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CZxColour colour(c.paperSwitch);
        const CZxColour::SCell cell = colour.Decide(c.counts.data(), c.brightCount, c.normalCount);
        EXPECT_EQ(c.paper, cell.paper);
        EXPECT_EQ(c.ink, cell.ink);
        EXPECT_EQ(c.bright, cell.bright);
        EXPECT_EQ(c.clash, cell.clash);
        EXPECT_EQ(c.attribute, cell.Attribute());
    }
}

// Two cells of a third colour (magenta 120,0,120) with red and black. At
// the normal level it is nearer red ((120-215)^2 + 120^2 = 23425) than black
// (28800): bit 1; at the bright level nearer black (135^2 + 120^2 = 32625).
// A cell's other colours go by the nearer of its two; yellow is nearer red
// than blue, cyan nearer blue than red, and green, as near either, is 0.
TEST(ZxColour, ThirdColoursGoByTheNearerOfTheTwo)
{
    CRGBAImage source(24, 8);
    Fill(source, 0, 0, 8, 4, kRed);
    Fill(source, 0, 4, 8, 7, kBlack);
    Fill(source, 0, 7, 8, 8, CRGBAPixel{120, 0, 120, 255});
    Fill(source, 8, 0, 16, 4, kBrightRed);
    Fill(source, 8, 4, 16, 7, kBlack);
    Fill(source, 8, 7, 16, 8, CRGBAPixel{120, 0, 120, 255});
    Fill(source, 16, 0, 24, 4, kRed);
    Fill(source, 16, 4, 24, 6, kBlue);
    Fill(source, 16, 6, 24, 7, kYellow);
    Fill(source, 16, 7, 20, 8, kCyan);
    Fill(source, 20, 7, 24, 8, CRGBAPixel{0, 0xD7, 0, 255});  // green: as near red as blue
    CZxImage zx(24, 8);
    CZxColour colour;
    colour.Convert(zx, source);

    // Red 32, black 24, magenta 8: paper black, ink red; bright 32 > 8.
    const std::vector<std::uint8_t> attrs = {2, 64 + 2, 8 + 2};
    EXPECT_EQ(attrs, zx.m_attrs);
    const std::uint8_t rows[8][3] = {
        {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0x00},
    };
    for (int y = 0; y < 8; ++y)
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE("row " + std::to_string(y) + " byte " + std::to_string(i));
            EXPECT_EQ(rows[y][i], zx.ImageRow(y)[i]);
        }
    ASSERT_EQ(3u, colour.Clashes().size()) << "three numbers in each, and a bright mix in the second";
    EXPECT_EQ(2, colour.Clashes()[2].column);
    EXPECT_EQ(0, colour.Clashes()[2].row);
}

// A 12 by 10 picture: 2 byte columns by 2 cell rows. See-through pixels,
// padding columns (12..15) and padding rows (10..15) do not count and are 0.
TEST(ZxColour, SeeThroughAndPaddingDoNotCount)
{
    CRGBAImage source(12, 10);
    Fill(source, 0, 0, 8, 8, kBlue);
    Fill(source, 0, 0, 4, 2, CRGBAPixel{0xD7, 0, 0, 0});  // see-through red
    Fill(source, 8, 0, 12, 8, kBrightGreen);
    Fill(source, 0, 8, 8, 10, kYellow);
    Fill(source, 8, 8, 12, 10, CRGBAPixel{0xFF, 0xFF, 0xFF, 0});  // see-through white

    for (int paper : {-1, 3}) {
        SCOPED_TRACE(paper);
        CZxImage zx(12, 10);
        CZxImage mono(12, 10);
        mono.Convert(source);
        CZxColour colour(paper);
        colour.Convert(zx, source);
        // Blue alone; bright green alone; yellow alone; nothing.
        const std::vector<std::uint8_t> attrs = paper < 0 ? std::vector<std::uint8_t>{1, 64 + 4, 6, 7}
                                                          : std::vector<std::uint8_t>{24 + 1, 64 + 24 + 4, 24 + 6, 24};
        EXPECT_EQ(attrs, zx.m_attrs);
        EXPECT_EQ(mono.m_mask, zx.m_mask) << "the mask plane is the monochrome one";
        const std::uint8_t expected[10][2] = {
            {0x0F, 0xF0}, {0x0F, 0xF0}, {0xFF, 0xF0}, {0xFF, 0xF0}, {0xFF, 0xF0},
            {0xFF, 0xF0}, {0xFF, 0xF0}, {0xFF, 0xF0}, {0xFF, 0x00}, {0xFF, 0x00},
        };
        for (int y = 0; y < 10; ++y)
            for (int i = 0; i < 2; ++i) {
                SCOPED_TRACE("row " + std::to_string(y) + " byte " + std::to_string(i));
                EXPECT_EQ(expected[y][i], zx.ImageRow(y)[i]);
            }
        EXPECT_TRUE(colour.Clashes().empty());
    }
}

// A raster smaller than the planes: its missing rows and columns are padding.
// The key colour makes pixels see-through too; inversion acts on whole bytes
// after the colours, and the mask before inversion decides what counts, also
// for the cells of a dithered picture.
TEST(ZxColour, KeyColourInversionAndASmallRaster)
{
    CRGBAImage source(4, 2);
    Fill(source, 0, 0, 4, 2, kWhite);
    source.At(0, 0) = kBlue;  // the key colour
    for (const EZxDither method : {EZxDither::None, EZxDither::Floyd, EZxDither::Bayer2}) {
        SCOPED_TRACE(static_cast<int>(method));
        CZxImage zx(16, 9);
        zx.m_useMaskColour = true;
        zx.m_maskColour[2] = 0xD0;
        zx.m_invertImage = true;
        zx.m_invertMask = true;
        CZxColour colour;
        colour.m_dither.method = method;
        colour.Convert(zx, source);
        // White alone (bright); the second cell column and the second cell
        // row are empty.
        EXPECT_EQ((std::vector<std::uint8_t>{71, 7, 7, 7}), zx.m_attrs);
        EXPECT_EQ(0xFF ^ 0x70, zx.ImageRow(0)[0]);
        EXPECT_EQ(0xFF ^ 0xF0, zx.ImageRow(1)[0]);
        EXPECT_EQ(0xFF, zx.ImageRow(2)[0]);
        EXPECT_EQ(0xFF, zx.ImageRow(8)[1]);
        EXPECT_EQ(0x70, zx.MaskRow(0)[0]) << "mask inverted as today: 0x8F before";
    }
}

// An opaque black and white picture gives the monochrome bitmap, with
// attribute 7 where a cell has no bright white and 71 where it has.
TEST(ZxColour, BlackAndWhiteKeepsTheThresholdBitmap)
{
    CRGBAImage source(24, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            source.At(static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(x)) =
                (x * 7 + y * 3) % 5 < 2 && x < 16 ? kWhite : kBlack;
    CZxImage mono(24, 16);
    mono.Convert(source);
    CZxImage zx(24, 16);
    CZxColour colour;
    colour.Convert(zx, source);
    EXPECT_EQ(mono.m_image, zx.m_image);
    EXPECT_EQ((std::vector<std::uint8_t>{71, 71, 7, 71, 71, 7}), zx.m_attrs);
}

// 30 blue, 20 red and 14 green pixels. Counting takes blue and red (the
// greens then cost 14 * 138675); by weighted error blue and green leave less:
// each red is 92450 from blue (138675 from green), 20 * 92450 = 1849000, and
// no other pair comes as close. Greens are ink, reds nearer the blue paper.
TEST(ZxColour, FitByErrorWeighsGreenTwice)
{
    CRGBAImage source(8, 8);
    for (int k = 0; k < 64; ++k)
        source.At(static_cast<std::uint32_t>(k / 8), static_cast<std::uint32_t>(k % 8)) =
            k < 30   ? kBlue
            : k < 50 ? kRed
                     : CRGBAPixel{0, 0xD7, 0, 255};
    const struct {
        const char* name;
        int paper;
        bool byError;
        int attribute;
        std::vector<int> rows;
    } cases[] = {
        {"by count", -1, false, 8 + 2, {0, 0, 0, 0x03, 0xFF, 0xFF, 0xC0, 0}},
        {"by error", -1, true, 8 + 4, {0, 0, 0, 0, 0, 0, 0x3F, 0xFF}},
        // Green is the paper: blue and red are nearer the blue ink.
        {"by error, -paper=4", 4, true, 4 * 8 + 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CZxImage zx(8, 8);
        CZxColour colour(c.paper);
        colour.m_fitByError = c.byError;
        colour.Convert(zx, source);
        EXPECT_EQ(std::vector<std::uint8_t>{static_cast<std::uint8_t>(c.attribute)}, zx.m_attrs);
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(c.rows[static_cast<std::size_t>(y)], zx.ImageRow(y)[0]) << "row " << y;
        // The clash says where the picture is not what a Spectrum shows.
        EXPECT_EQ(1u, colour.Clashes().size());
    }
    // A dithered picture reports no clashes.
    CZxImage zx(8, 8);
    CZxColour colour;
    colour.m_dither.method = EZxDither::Floyd;
    colour.Convert(zx, source);
    EXPECT_TRUE(colour.Clashes().empty());
}

// Art drawn in the 15 colours without clashes: fitting by error gives the
// bytes of counting, at the levels 0xC0, 0xCD, 0xD7 and 0xFF; drawn with
// 0xD7 and 0xFF exactly, so does every dithering (no pixel has error).
TEST(ZxColour, FitByErrorKeepsCleanArt)
{
    for (const bool exact : {false, true}) {
        const std::uint8_t low = exact ? 0xD7 : 0xC0;
        const std::uint8_t middle = exact ? 0xD7 : 0xCD;
        CRGBAImage source(32, 16);
        // A yellow cross on blue; a bright white frame on black; red beside
        // green; magenta stripes on cyan.
        Fill(source, 0, 0, 8, 8, kBlue);
        for (int i = 0; i < 8; ++i) {
            source.At(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i)) = kYellow;
            source.At(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(7 - i)) = kYellow;
        }
        Fill(source, 8, 0, 16, 8, kWhite);
        Fill(source, 9, 1, 15, 7, kBlack);
        Fill(source, 16, 0, 20, 8, CRGBAPixel{low, 0, 0, 255});
        Fill(source, 20, 0, 24, 8, CRGBAPixel{0, low, 0, 255});
        for (int y = 0; y < 8; ++y)
            Fill(source, 24, y, 32, y + 1,
                 y % 3 == 0 ? CRGBAPixel{middle, 0, middle, 255} : CRGBAPixel{0, middle, middle, 255});
        // Cyan alone; black alone; bright blue and black with see-through
        // pixels; white and red.
        Fill(source, 0, 8, 8, 16, kCyan);
        Fill(source, 8, 8, 16, 16, kBlack);
        Fill(source, 16, 8, 24, 16, CRGBAPixel{0, 0, 0xFF, 255});
        Fill(source, 16, 8, 20, 12, kBlack);
        Fill(source, 18, 13, 24, 16, CRGBAPixel{0xD7, 0xD7, 0, 0});
        Fill(source, 24, 8, 32, 16, CRGBAPixel{0xD7, 0xD7, 0xD7, 255});
        Fill(source, 26, 10, 30, 14, kRed);

        std::vector<SZxDither> ditherings(1);
        if (exact)
            for (int m = 1; m <= static_cast<int>(EZxDither::Bayer8); ++m) {
                SZxDither d;
                d.method = static_cast<EZxDither>(m);
                d.serpentine = m % 2 == 0;
                ditherings.push_back(d);
            }
        for (const int paper : {-1, 0, 1, 5, 6}) {
            CZxImage counted(32, 16);
            CZxColour(paper).Convert(counted, source);
            for (const SZxDither& d : ditherings) {
                SCOPED_TRACE(std::string(exact ? "exact" : "0xC0/0xCD") + ", -paper=" + std::to_string(paper) +
                             ", dither " + std::to_string(static_cast<int>(d.method)));
                CZxImage zx(32, 16);
                CZxColour colour(paper);
                colour.m_fitByError = true;
                colour.m_dither = d;
                colour.Convert(zx, source);
                EXPECT_EQ(counted.m_attrs, zx.m_attrs);
                EXPECT_EQ(counted.m_image, zx.m_image);
                EXPECT_EQ(counted.m_mask, zx.m_mask);
            }
        }
    }
}

// Cells of h rows: each h-row band of a byte column is a cell of its own,
// with its own counts, attribute and clash. An 8 by 8 picture of four bands
// of 2 rows: blue on yellow, red alone, red with cyan and black (a clash),
// bright white with black.
TEST(ZxColour, CellsOfEveryHeightTakeTheirOwnColours)
{
    CRGBAImage source(8, 8);
    Fill(source, 0, 0, 3, 2, kBlue);
    Fill(source, 3, 0, 8, 2, kYellow);
    Fill(source, 0, 2, 8, 4, kRed);
    Fill(source, 0, 4, 4, 6, kRed);
    Fill(source, 4, 4, 6, 6, kCyan);
    Fill(source, 6, 4, 8, 6, kBlack);
    Fill(source, 0, 6, 2, 8, kWhite);
    Fill(source, 2, 6, 8, 8, kBlack);
    const struct {
        int cellHeight;
        std::vector<std::uint8_t> attrs;
        std::vector<int> clashRows;
    } cases[] = {
        // Blue 6, yellow 10: paper 1, ink 6 | red alone: ink 2 on black |
        // red 8, cyan 4, black 4: paper 0, ink 2, clash | white 4, black
        // 12: bright, paper 0, ink 7.
        {2, {8 + 6, 2, 2, 64 + 7}, {2}},
        // Red 16, yellow 10, blue 6: paper 2, ink 6, a clash | black 16,
        // red 8, cyan 4, bright white 4 (not the most): paper 0, ink 2, a clash.
        {4, {2 * 8 + 6, 2}, {0, 1}},
        {8, {2}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cellHeight);
        CZxImage zx(8, 8);
        zx.m_cellHeight = c.cellHeight;
        CZxColour colour;
        colour.Convert(zx, source);
        EXPECT_EQ(c.attrs, zx.m_attrs);
        std::vector<int> rows;
        for (const CZxColour::SCellAt& cell : colour.Clashes())
            rows.push_back(cell.row);
        EXPECT_EQ(c.clashRows, rows);
    }
    // Cells of 2 rows: row 0 shows its yellow as ink, row 2 its red.
    CZxImage zx(8, 8);
    zx.m_cellHeight = 2;
    CZxColour().Convert(zx, source);
    EXPECT_EQ(0x1F, zx.ImageRow(0)[0]);
    EXPECT_EQ(0xFF, zx.ImageRow(2)[0]);
    EXPECT_EQ(0xF0, zx.ImageRow(4)[0]) << "cyan is nearer black than red: 0";
    EXPECT_EQ(0xC0, zx.ImageRow(6)[0]);
}

// A clash corner is the cell's top-left pixel: 8 a byte column, h a cell row.
// One clashing pixel (red among blue and yellow) at (13, 11) in a 16 by 16
// picture; the cells above and below it hold blue and yellow alone.
TEST(ZxColour, ClashCornersAtEveryCellHeight)
{
    CRGBAImage source(16, 16);
    Fill(source, 0, 0, 16, 16, kBlue);
    Fill(source, 12, 8, 16, 16, kYellow);
    Fill(source, 13, 11, 14, 12, kRed);
    const struct {
        int cellHeight;
        int row;
        std::int64_t x, y;
    } cases[] = {{8, 1, 8, 8}, {4, 2, 8, 8}, {2, 5, 8, 10}, {1, 11, 8, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cellHeight);
        CZxImage zx(16, 16);
        zx.m_cellHeight = c.cellHeight;
        CZxColour colour;
        colour.Convert(zx, source);
        ASSERT_EQ(1u, colour.Clashes().size());
        EXPECT_EQ(1, colour.Clashes()[0].column);
        EXPECT_EQ(c.row, colour.Clashes()[0].row);
        EXPECT_EQ(std::make_pair(c.x, c.y), colour.Corner(colour.Clashes()[0]));
    }
}

// A copy written in character cells has cells in its padding rows too: 3
// rows in cells of 2 make 4 cell rows, the last one and a half padding.
TEST(ZxColour, CellPaddingRowsGetCellsOfTheirOwn)
{
    CRGBAImage source(8, 3);
    Fill(source, 0, 0, 8, 3, kRed);
    for (bool padding : {false, true}) {
        SCOPED_TRACE(padding);
        CZxImage zx(8, 3);
        zx.m_cellHeight = 2;
        zx.m_cellPadding = padding;
        CZxColour(5).Convert(zx, source);
        // Red on cyan (-paper=5); an empty cell is paper 5, ink 0.
        const std::vector<std::uint8_t> attrs =
            padding ? std::vector<std::uint8_t>{42, 42, 40, 40} : std::vector<std::uint8_t>{42, 42};
        EXPECT_EQ(attrs, zx.m_attrs);
    }
}

}  // namespace
