#include "zx/ZxCellFit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "input/RGBAImage.h"

namespace {

using ECost = CZxCellFit::ECost;
using SPair = CZxCellFit::SPair;

struct SRgb {
    std::uint8_t r, g, b;
};

void Fill(CZxCellFit& fit, const std::vector<SRgb>& pixels)
{
    fit.Clear();
    int at = 0;
    for (const SRgb& p : pixels)
        fit.Add(p.r, p.g, p.b, at++);
}

// The fraction the fit gives equals sum / den, compared exactly.
void ExpectCost(const CZxCellFit& fit, ECost cost, SPair pair, std::int64_t sum, std::int64_t den)
{
    const CZxCellFit::SCost got = fit.Cost(cost, pair);
    EXPECT_EQ(sum * got.den, got.sum * den) << "pair " << pair.a << "," << pair.c << (pair.bright ? " bright" : "")
                                            << ": " << got.sum << "/" << got.den << ", expected " << sum << "/" << den;
}

void ExpectPair(SPair expected, SPair got)
{
    EXPECT_EQ(expected.bright, got.bright);
    EXPECT_EQ(expected.a, got.a);
    EXPECT_EQ(expected.c, got.c);
}

const SRgb kRed{0xD7, 0, 0};
const SRgb kBlue{0, 0, 0xD7};
const SRgb kMagenta{0xD7, 0, 0xD7};
const SRgb kGrey{100, 100, 100};

// Without dithering a pair costs the sum of each pixel's weighted squared
// distance (red 1, green 2, blue 1) to the nearer of its two colours.
TEST(ZxCellFit, NearestCosts)
{
    CZxCellFit fit;
    Fill(fit, {kRed, kBlue, kGrey});
    // Grey to blue: 100^2 + 2 * 100^2 + 115^2 = 43225, to red the same.
    ExpectCost(fit, ECost::Nearest, {false, 1, 2}, 43225, 1);
    // Red and blue to black 215^2 = 46225 each (white is 3 * 46225 away);
    // grey to black 40000 (to white 4 * 115^2 = 52900).
    ExpectCost(fit, ECost::Nearest, {false, 0, 7}, 46225 + 46225 + 40000, 1);
    // Red to black 46225 (to blue 2 * 46225), blue 0, grey to black 40000.
    ExpectCost(fit, ECost::Nearest, {false, 0, 1}, 46225 + 40000, 1);
    // Bright: red and blue are 40^2 from their bright colours; grey to
    // bright blue 100^2 + 2 * 100^2 + 155^2 = 54025.
    ExpectCost(fit, ECost::Nearest, {true, 1, 2}, 1600 + 1600 + 54025, 1);
    ExpectPair({false, 1, 2}, fit.Choose(ECost::Nearest, {false, 0, 7}));

    // Green counts twice: a green pixel of 100 is 20000 from black.
    Fill(fit, {{0, 100, 0}});
    ExpectCost(fit, ECost::Nearest, {false, 0, 1}, 20000, 1);
    // An empty cell costs nothing anywhere: the pair by count stands.
    fit.Clear();
    ExpectCost(fit, ECost::Nearest, {true, 3, 6}, 0, 1);
    ExpectPair({true, 3, 6}, fit.Choose(ECost::Nearest, {true, 3, 6}));
}

// With dithering a pair costs, per pixel, den * d2(p, A) when num <= 0,
// den * d2(p, C) when num >= den, else den * d2(p, A) - num^2, with
// e = C - A, den = e.e, num = (p - A).e; the sum over den.
TEST(ZxCellFit, SegmentCostsThreeCases)
{
    const struct {
        const char* name;
        std::vector<SRgb> pixels;
        SPair pair;
        std::int64_t sum, den;
    } cases[] = {
        // Blue (0,0,215) to red (215,0,0): e = (215,0,-215), den = 92450.
        // (0,0,255): num = 40 * -215 <= 0, so den * d2(p, A) = 92450 * 1600.
        {"before A", {{0, 0, 255}}, {false, 1, 2}, 92450LL * 1600, 92450},
        // (255,0,0): num = 255 * 215 + 215 * 215 = 101050 >= den: den * 40^2.
        {"past C", {{255, 0, 0}}, {false, 1, 2}, 92450LL * 1600, 92450},
        // Grey 100: d2(p, A) = 43225, num = 21500 + 24725 = 46225:
        // 92450 * 43225 - 46225^2 = 1859400625 (20112.5 each).
        {"between", {kGrey}, {false, 1, 2}, 1859400625LL, 92450},
        // num = den exactly counts as past C; num = 0 as before A.
        {"at C", {kRed}, {false, 1, 2}, 0, 92450},
        {"at A", {kBlue}, {false, 1, 2}, 0, 92450},
        // The three together: the sum of the three.
        {"all three", {kRed, kBlue, kGrey}, {false, 1, 2}, 1859400625LL, 92450},
        // Black to green, green weighing 2: den = 2 * 215^2 = 92450; (50,100,0)
        // has num = 2 * 100 * 215 = 43000: 92450 * 22500 - 43000^2.
        {"green weighs twice", {{50, 100, 0}}, {false, 0, 4}, 231125000LL, 92450},
        // Grey lies on black to bright white: 260100 * 40000 - 102000^2 = 0.
        {"on the diagonal, bright", {kGrey}, {true, 0, 7}, 0, 260100},
        // Past bright white's end: (255,255,255) is C itself.
        {"bright white", {{255, 255, 255}}, {true, 0, 7}, 0, 260100},
    };
    CZxCellFit fit;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(fit, c.pixels);
        ExpectCost(fit, ECost::Segment, c.pair, c.sum, c.den);
    }
}

// The segment's cost of every pair at both levels, against the rule worked
// pixel by pixel, on cells of made-up colours: dark ones (no value above the
// normal level), light ones, and full cells of 64 added a row at a time.
TEST(ZxCellFit, SegmentCostsFollowTheRuleOnEveryPair)
{
    const int bits[3] = {2, 4, 1};  // red, green, blue in a colour number
    const int weight[3] = {1, 2, 1};
    auto level = [&](int number, int c, bool bright) { return (number & bits[c]) != 0 ? (bright ? 0xFF : 0xD7) : 0; };
    std::uint32_t seed = 12345;
    auto next = [&](int top) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(top + 1));
    };
    CZxCellFit fit;
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        const int top = trial % 2 == 0 ? 0xD7 : 0xFF;
        const bool whole = trial % 4 >= 2;
        std::vector<CRGBAPixel> pixels(whole ? 64 : 1 + static_cast<std::size_t>(next(20)));
        for (CRGBAPixel& p : pixels)
            p = {static_cast<std::uint8_t>(next(top)), static_cast<std::uint8_t>(next(top)),
                 static_cast<std::uint8_t>(next(top)), 255};
        fit.Clear();
        for (std::size_t k = 0; k < pixels.size(); ++k) {
            if (whole && k % 8 == 0)
                fit.AddRow(&pixels[k], 0xFF, static_cast<int>(k / 8));
            else if (!whole)
                fit.Add(pixels[k].r, pixels[k].g, pixels[k].b, static_cast<int>(k));
        }
        for (int bright = 0; bright < 2; ++bright) {
            for (int a = 0; a < 8; ++a) {
                for (int c = a + 1; c < 8; ++c) {
                    std::int64_t den = 0;
                    for (int ch = 0; ch < 3; ++ch) {
                        const std::int64_t e = level(c, ch, bright) - level(a, ch, bright);
                        den += weight[ch] * e * e;
                    }
                    std::int64_t sum = 0;
                    for (const CRGBAPixel& p : pixels) {
                        const int v[3] = {p.r, p.g, p.b};
                        std::int64_t num = 0, toA = 0, toC = 0;
                        for (int ch = 0; ch < 3; ++ch) {
                            const std::int64_t q = v[ch] - level(a, ch, bright);
                            const std::int64_t r = v[ch] - level(c, ch, bright);
                            num += weight[ch] * q * (level(c, ch, bright) - level(a, ch, bright));
                            toA += weight[ch] * q * q;
                            toC += weight[ch] * r * r;
                        }
                        sum += num <= 0 ? den * toA : num >= den ? den * toC : den * toA - num * num;
                    }
                    ExpectCost(fit, ECost::Segment, {bright != 0, a, c}, sum, den);
                }
            }
        }
    }
}

// Two pixels (0,0,100) and one (0,100,0): black to blue, to green and to
// cyan all cost exactly 20000, over dens of 46225, 92450 and 138675, at
// either level; every other pair costs more.
TEST(ZxCellFit, SegmentTieBetweenPairs)
{
    CZxCellFit fit;
    Fill(fit, {{0, 0, 100}, {0, 0, 100}, {0, 100, 0}});
    ExpectCost(fit, ECost::Segment, {false, 0, 1}, 20000LL * 46225, 46225);
    ExpectCost(fit, ECost::Segment, {false, 0, 4}, 20000LL * 92450, 92450);
    ExpectCost(fit, ECost::Segment, {false, 0, 5}, 20000LL * 138675, 138675);
    ExpectCost(fit, ECost::Segment, {true, 0, 1}, 20000LL * 65025, 65025);
    // Black to magenta: (0,0,100) 5000 each, (0,100,0) 20000.
    ExpectCost(fit, ECost::Segment, {false, 0, 3}, 30000, 1);

    const struct {
        const char* name;
        SPair byCount, expected;
    } cases[] = {
        {"count not among the least: lower level, a, c", {false, 0, 7}, {false, 0, 1}},
        {"count among the least", {false, 0, 4}, {false, 0, 4}},
        {"count among the least at the bright level", {true, 0, 5}, {true, 0, 5}},
        {"count's pair costs more", {false, 0, 3}, {false, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPair(c.expected, fit.Choose(ECost::Segment, c.byCount));
    }
    // Tied, the least needs the pair by count; alone, it does not. A pixel
    // on the line from black to bright cyan, past normal cyan, leaves that
    // pair (20000 over 195075) the least of all.
    SPair alone{true, 7, 7};
    EXPECT_FALSE(fit.ChooseAlone(ECost::Segment, alone));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("settled: ") + c.name);
        ExpectPair(c.expected, fit.ChooseTied(c.byCount));
    }
    Fill(fit, {{0, 0, 100}, {0, 0, 100}, {0, 100, 0}, {0, 240, 240}});
    ExpectCost(fit, ECost::Segment, {true, 0, 5}, 20000LL * 195075, 195075);
    ASSERT_TRUE(fit.ChooseAlone(ECost::Segment, alone));
    ExpectPair({true, 0, 5}, alone);
    ExpectPair({true, 0, 5}, fit.Choose(ECost::Segment, {false, 0, 1}));
}

// The tie rules without dithering.
TEST(ZxCellFit, NearestTieRules)
{
    const struct {
        const char* name;
        std::vector<SRgb> pixels;
        SPair byCount, expected;
    } cases[] = {
        // Magenta, red, blue: (1,2), (1,3) and (2,3) each leave one pixel
        // 46225 away; every other pair leaves more.
        {"lower a, then lower c", {kMagenta, kRed, kBlue}, {false, 0, 7}, {false, 1, 2}},
        {"count's pair among the least", {kMagenta, kRed, kBlue}, {false, 2, 3}, {false, 2, 3}},
        {"count's pair at the other level", {kMagenta, kRed, kBlue}, {true, 1, 3}, {false, 1, 2}},
        // Two magentas: (1,3) and (2,3) cost 46225, (1,2) twice that.
        {"lower a", {kMagenta, kMagenta, kRed, kBlue}, {false, 0, 7}, {false, 1, 3}},
        // 235 is 20 from both 0xD7 and 0xFF: black to blue ties at both levels.
        {"lower level", {{0, 0, 0}, {0, 0, 235}}, {false, 0, 2}, {false, 0, 1}},
        {"count at the bright level", {{0, 0, 0}, {0, 0, 235}}, {true, 0, 1}, {true, 0, 1}},
        // Black alone: every pair with black costs 0.
        {"black alone", {{0, 0, 0}}, {false, 2, 3}, {false, 0, 1}},
        {"black alone, count's partner", {{0, 0, 0}}, {true, 0, 5}, {true, 0, 5}},
    };
    CZxCellFit fit;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(fit, c.pixels);
        ExpectPair(c.expected, fit.Choose(ECost::Nearest, c.byCount));
    }
}

// Bit 1 where a pixel is nearer the ink than the paper (weighted); a pixel
// as near to both stays paper. Pixels come a row of 8 at a time or one by one.
TEST(ZxCellFit, InkBits)
{
    CZxCellFit fit;
    fit.Clear();
    // Black paper, white ink: nearer the ink when r + 2g + b > 430.
    std::vector<CRGBAPixel> row = {{100, 115, 100, 255}, {101, 115, 100, 255}, {0, 0, 0, 255},     {255, 255, 255, 255},
                                   {100, 116, 0, 255},   {229, 100, 0, 255},   {231, 100, 0, 255}, {0, 216, 0, 255}};
    fit.AddRow(row.data(), 0xFF, 2);  // row 2 of the cell: bits 23..16
    EXPECT_EQ(std::uint64_t{0x53} << 16, fit.InkBits(0, 7, false));
    // Row 5, only pixels 0 and 2 count: bits 47 and 45.
    std::vector<CRGBAPixel> partial = {{255, 255, 255, 255}, {255, 255, 255, 255}, {0, 255, 0, 255},
                                       {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255},
                                       {255, 255, 255, 255}, {255, 255, 255, 255}};
    fit.AddRow(partial.data(), 0xA0, 5);
    EXPECT_EQ((std::uint64_t{0x53} << 16) | (std::uint64_t{0xA0} << 40), fit.InkBits(0, 7, false));
    EXPECT_EQ(10, fit.Count());
    // The other way round: paper white, ink black.
    EXPECT_EQ((std::uint64_t{0x2C} << 16), fit.InkBits(7, 0, false));
    // Blue paper, yellow ink: (108,0,0) is nearer blue, (200,200,0) yellow.
    fit.Clear();
    fit.Add(108, 0, 0, 9);
    fit.Add(200, 200, 0, 60);
    EXPECT_EQ(std::uint64_t{1} << 60, fit.InkBits(1, 6, false));
}

}  // namespace
