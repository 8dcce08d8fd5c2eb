#include "zx/ZxDiffusion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Grid = std::vector<std::vector<int>>;

const int kSame = -1;  ///< a level that is the pixel's own value: it passes nothing on
const int kForced = -2;

// Walks a picture of one channel. `levels` gives each pixel the level it
// shows (kSame: its value; kForced: a forced pixel). The result is the value
// each pixel had when the walk reached it (kForced where it did not).
Grid Walk(const SZxDither& settings, const Grid& base, const Grid& levels)
{
    const int height = static_cast<int>(base.size());
    const int width = static_cast<int>(base[0].size());
    Grid seen(static_cast<std::size_t>(height), std::vector<int>(static_cast<std::size_t>(width), kForced));
    CZxDiffusion walk(settings, width, 1);
    for (int y = 0; y < height; ++y) {
        walk.Row<1>(
            y, [&](int x) { return levels[y][x] == kForced; }, [&](int x, int v[1]) { v[0] = base[y][x]; },
            [&](int x, const int v[1], int level[1]) {
                seen[y][x] = v[0];
                level[0] = levels[y][x] == kSame ? v[0] : levels[y][x];
            });
    }
    return seen;
}

Grid Filled(int width, int height, int value)
{
    return Grid(static_cast<std::size_t>(height), std::vector<int>(static_cast<std::size_t>(width), value));
}

SZxDither Method(EZxDither method, bool serpentine = false, int diffuse = 100)
{
    SZxDither settings;
    settings.method = method;
    settings.serpentine = serpentine;
    settings.diffuse = diffuse;
    return settings;
}

// One pixel of a 5 by 3 picture of 128 at (2, 0) shows a level 100 below or
// above its value; every other pixel shows its own value, so what each sees
// above 128 is its share: err * w / D, rounded toward zero (-43.75 is -43).
TEST(ZxDiffusion, EachKernelsSharesOfOneError)
{
    const struct {
        const char* name;
        EZxDither method;
        Grid shares;  ///< of an error of +100, the source at row 0, column 2
    } cases[] = {
        {"floyd", EZxDither::Floyd, {{0, 0, 0, 43, 0}, {0, 18, 31, 6, 0}, {0, 0, 0, 0, 0}}},
        {"atkinson", EZxDither::Atkinson, {{0, 0, 0, 12, 12}, {0, 12, 12, 12, 0}, {0, 0, 12, 0, 0}}},
        {"jjn", EZxDither::Jjn, {{0, 0, 0, 14, 10}, {6, 10, 14, 10, 6}, {2, 6, 10, 6, 2}}},
        {"stucki", EZxDither::Stucki, {{0, 0, 0, 19, 9}, {4, 9, 19, 9, 4}, {2, 4, 9, 4, 2}}},
        {"burkes", EZxDither::Burkes, {{0, 0, 0, 25, 12}, {6, 12, 25, 12, 6}, {0, 0, 0, 0, 0}}},
        {"sierra", EZxDither::Sierra, {{0, 0, 0, 15, 9}, {6, 12, 15, 12, 6}, {0, 6, 9, 6, 0}}},
        {"sierra2", EZxDither::Sierra2, {{0, 0, 0, 25, 18}, {6, 12, 18, 12, 6}, {0, 0, 0, 0, 0}}},
        {"sierralite", EZxDither::SierraLite, {{0, 0, 0, 50, 0}, {0, 25, 25, 0, 0}, {0, 0, 0, 0, 0}}},
    };
    for (const auto& c : cases) {
        for (const int sign : {1, -1}) {
            SCOPED_TRACE(std::string(c.name) + (sign > 0 ? " +100" : " -100"));
            Grid base = Filled(5, 3, 128);
            Grid levels = Filled(5, 3, kSame);
            base[0][2] = 128 + 100 * sign;
            levels[0][2] = 128;
            const Grid seen = Walk(Method(c.method), base, levels);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 5; ++x) {
                    if (y == 0 && x == 2)
                        continue;  // the source
                    EXPECT_EQ(sign * c.shares[y][x], seen[y][x] - 128) << x << "," << y;
                }
            }
        }
    }
}

// err * w * S / (D * 100): floyd's 7/16 and 3/16 at 100, 50 and 1 percent.
// Every target of every kernel at every percent gets err * w * S / (D * 100)
// of every error, rounded toward zero.
TEST(ZxDiffusion, EverySharesRounding)
{
    for (EZxDither method : {EZxDither::Floyd, EZxDither::Atkinson, EZxDither::Jjn, EZxDither::Stucki,
                             EZxDither::Burkes, EZxDither::Sierra, EZxDither::Sierra2, EZxDither::SierraLite}) {
        const CZxDiffusion::SKernel& kernel = CZxDiffusion::Kernel(method);
        for (int percent = 1; percent <= 100; ++percent) {
            SZxDither settings;
            settings.method = method;
            settings.diffuse = percent;
            const CZxDiffusion walk(settings, 4, 1);
            for (int k = 0; k < kernel.count; ++k) {
                for (int err = -255; err <= 255; ++err) {
                    const long long exact = static_cast<long long>(err) * kernel.shares[k].weight * percent;
                    const long long divisor = kernel.divisor * 100LL;
                    const long long toward = exact >= 0 ? exact / divisor : -(-exact / divisor);
                    ASSERT_EQ(toward, walk.Share(k, err)) << percent << "% of " << err << ", target " << k;
                }
            }
        }
    }
}

TEST(ZxDiffusion, SharesAtEachDiffusePercent)
{
    const struct {
        int percent, err, seven, three;
    } cases[] = {
        {100, 100, 43, 18},  {100, -100, -43, -18}, {100, 255, 111, 47},  {100, -255, -111, -47}, {50, 100, 21, 9},
        {50, -100, -21, -9}, {50, 255, 55, 23},     {50, -255, -55, -23}, {1, 100, 0, 0},         {1, 255, 1, 0},
        {1, -255, -1, 0},    {100, 1, 0, 0},        {100, 3, 1, 0},       {100, -3, -1, 0},       {100, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const CZxDiffusion walk(Method(EZxDither::Floyd, false, c.percent), 4, 1);
        EXPECT_EQ(c.seven, walk.Share(0, c.err)) << c.percent << "% of " << c.err;
        EXPECT_EQ(c.three, walk.Share(1, c.err)) << c.percent << "% of " << c.err;
    }
    // The same shares reach the pixels of a walk.
    Grid base = Filled(5, 3, 128);
    Grid levels = Filled(5, 3, kSame);
    base[0][2] = 228;
    levels[0][2] = 128;
    const Grid half = Walk(Method(EZxDither::Floyd, false, 50), base, levels);
    EXPECT_EQ(128 + 21, half[0][3]);
    EXPECT_EQ(128 + 9, half[1][1]);
    EXPECT_EQ(128 + 15, half[1][2]);
    EXPECT_EQ(128 + 3, half[1][3]);
    const Grid one = Walk(Method(EZxDither::Floyd, false, 1), base, levels);
    EXPECT_EQ(Filled(5, 3, 128)[1], one[1]);
    EXPECT_EQ(128, one[0][3]);
}

// Odd rows run right to left with every dx negated; even rows as before.
TEST(ZxDiffusion, SerpentineRows)
{
    Grid base = Filled(5, 3, 128);
    Grid levels = Filled(5, 3, kSame);
    base[1][2] = 228;
    levels[1][2] = 128;
    const Grid plain = Walk(Method(EZxDither::Floyd), base, levels);
    EXPECT_EQ((std::vector<int>{128, 128, 228, 128 + 43, 128}), plain[1]);
    EXPECT_EQ((std::vector<int>{128, 128 + 18, 128 + 31, 128 + 6, 128}), plain[2]);
    const Grid serpentine = Walk(Method(EZxDither::Floyd, true), base, levels);
    EXPECT_EQ((std::vector<int>{128, 128 + 43, 228, 128, 128}), serpentine[1]);
    EXPECT_EQ((std::vector<int>{128, 128 + 6, 128 + 31, 128 + 18, 128}), serpentine[2]);

    // Row 0 is even: left to right.
    Grid top = Filled(5, 2, 128);
    Grid topLevels = Filled(5, 2, kSame);
    top[0][2] = 228;
    topLevels[0][2] = 128;
    const Grid even = Walk(Method(EZxDither::SierraLite, true), top, topLevels);
    EXPECT_EQ((std::vector<int>{128, 128, 228, 128 + 50, 128}), even[0]);
    EXPECT_EQ((std::vector<int>{128, 128 + 25, 128 + 25, 128, 128}), even[1]);
}

// Targets past an edge of the frame are dropped, not moved to another row.
TEST(ZxDiffusion, EdgesOfTheFrame)
{
    const struct {
        const char* name;
        EZxDither method;
        int width, height, x, y;
        Grid shares;
    } cases[] = {
        {"floyd, left edge", EZxDither::Floyd, 3, 2, 0, 0, {{0, 43, 0}, {31, 6, 0}}},
        {"floyd, right edge", EZxDither::Floyd, 3, 2, 2, 0, {{0, 0, 0}, {0, 18, 31}}},
        {"floyd, bottom row", EZxDither::Floyd, 3, 2, 1, 1, {{0, 0, 0}, {0, 0, 43}}},
        {"jjn, right edge", EZxDither::Jjn, 5, 3, 4, 0, {{0, 0, 0, 0, 0}, {0, 0, 6, 10, 14}, {0, 0, 2, 6, 10}}},
        {"jjn, left edge", EZxDither::Jjn, 5, 3, 0, 0, {{0, 14, 10, 0, 0}, {14, 10, 6, 0, 0}, {10, 6, 2, 0, 0}}},
        {"atkinson, one row", EZxDither::Atkinson, 4, 1, 1, 0, {{0, 0, 12, 12}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid base = Filled(c.width, c.height, 128);
        Grid levels = Filled(c.width, c.height, kSame);
        base[c.y][c.x] = 228;
        levels[c.y][c.x] = 128;
        const Grid seen = Walk(Method(c.method), base, levels);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                if (y == c.y && x == c.x)
                    continue;  // the source
                EXPECT_EQ(c.shares[y][x], seen[y][x] - 128) << x << "," << y;
            }
        }
    }
}

// A pixel's value is clamped to 0..255 before its level is chosen, so the
// error it passes on is the clamped value less the level.
TEST(ZxDiffusion, ValuesAreClamped)
{
    // 255 shown as 0 passes 255 * 7 / 16 = 111: 200 + 111 is 255, which shown
    // as 0 passes 111 again (unclamped, 311 would pass 136).
    const Grid up = Walk(Method(EZxDither::Floyd), {{255, 200, 0}}, {{0, 0, kSame}});
    EXPECT_EQ((std::vector<int>{255, 255, 111}), up[0]);
    // 0 shown as 255 passes -111: 50 - 111 is 0, which shown as 255 passes
    // -111 again (unclamped, -316 would pass -138).
    const Grid down = Walk(Method(EZxDither::Floyd), {{0, 50, 200}}, {{255, 255, kSame}});
    EXPECT_EQ((std::vector<int>{0, 0, 89}), down[0]);
}

// A forced pixel is not walked, passes on nothing, and what is aimed at it
// is dropped (also the share meant for the next pixel of the row).
TEST(ZxDiffusion, ForcedPixels)
{
    Grid base = Filled(5, 2, 128);
    Grid levels = Filled(5, 2, kSame);
    base[0][1] = 228;
    levels[0][1] = 128;
    base[0][2] = 255;  // would pass on 255 if it were walked
    levels[0][2] = kForced;
    levels[1][1] = kForced;
    const Grid seen = Walk(Method(EZxDither::Floyd), base, levels);
    EXPECT_EQ((std::vector<int>{128, 228, kForced, 128, 128}), seen[0]);
    EXPECT_EQ((std::vector<int>{128 + 18, kForced, 128 + 6, 128, 128}), seen[1]);
}

}  // namespace
