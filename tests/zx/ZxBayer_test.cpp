/*
 * Checks the ordered-dither matrices of sides 2, 4 and 8 against literal tables: first the raw
 * ranks, then the thresholds scaled from them. Cells are queried by column and row, both inside
 * the matrix and beyond its edge.
 */
#include "zx/ZxBayer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The matrices written out by hand from M2 = [[0, 2], [3, 1]] and
// M(2n) = [[4 Mn, 4 Mn + 2], [4 Mn + 3, 4 Mn + 1]].
TEST(ZxBayer, MatricesBuiltFromTheOneHalfTheirSide)
{
    // Lower left quarter of side 4, for example: 4 * 2 + 3 = 11 at row 2, column 1.
    const struct {
        int size;
        std::vector<std::vector<int>> rows;
    } cases[] = {
        {2, {{0, 2}, {3, 1}}},
        {4, {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}}},
        {8,
         {{0, 32, 8, 40, 2, 34, 10, 42},
          {48, 16, 56, 24, 50, 18, 58, 26},
          {12, 44, 4, 36, 14, 46, 6, 38},
          {60, 28, 52, 20, 62, 30, 54, 22},
          {3, 35, 11, 43, 1, 33, 9, 41},
          {51, 19, 59, 27, 49, 17, 57, 25},
          {15, 47, 7, 39, 13, 45, 5, 37},
          {63, 31, 55, 23, 61, 29, 53, 21}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const CZxBayer bayer(c.size);
        ASSERT_EQ(c.size, bayer.Size());
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x) {
                // The table is indexed row first, Index column first; (1,0) holds 2 and (0,1)
                // holds 3, so swapped arguments would fail.
                EXPECT_EQ(c.rows[y][x], bayer.Index(x, y)) << x << "," << y;
                // The matrix repeats across the frame.
                EXPECT_EQ(c.rows[y][x], bayer.Index(x + 3 * c.size, y + 5 * c.size));
            }
    }
}

// t = (2 M + 1) * 128 / n^2, integer division.
TEST(ZxBayer, Thresholds)
{
    // Side 8 spans 2 to 254, never 0 or 256. At (4,4) M is 1, so 3 * 128 / 64 = 6.
    const struct {
        int size, x, y, threshold;
    } cases[] = {
        {2, 0, 0, 32},  {2, 1, 0, 160}, {2, 0, 1, 224}, {2, 1, 1, 96},  // (2M + 1) * 32
        {4, 0, 0, 8},   {4, 1, 0, 136}, {4, 0, 3, 248}, {4, 2, 2, 24},  // (2M + 1) * 8
        {8, 0, 0, 2},   {8, 1, 0, 130}, {8, 0, 7, 254}, {8, 4, 4, 6},   // (2M + 1) * 2
        {8, 9, 8, 130}, {4, 6, 7, 216},                                 // wrapped: M8[0][1], M4[3][2]
    };
    for (const auto& c : cases) {
        const CZxBayer bayer(c.size);
        EXPECT_EQ(c.threshold, bayer.Threshold(c.x, c.y)) << c.size << ": " << c.x << "," << c.y;
    }
}

}  // namespace
