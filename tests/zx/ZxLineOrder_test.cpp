#include "zx/ZxLineOrder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The lines of an order as text: "row.byte" positions joined by spaces, a
// padding row as "P.byte", lines joined by " | ".
std::string Lines(const CZxLineOrder& order)
{
    std::ostringstream text;
    std::vector<SZxPosition> positions;
    for (std::int64_t line = 0; line < order.LineCount(); ++line) {
        if (line > 0)
            text << " | ";
        order.Positions(line, positions);
        for (std::size_t t = 0; t < positions.size(); ++t) {
            if (t > 0)
                text << ' ';
            if (positions[t].row < 0)
                text << 'P';
            else
                text << positions[t].row;
            text << '.' << positions[t].byte;
        }
    }
    return text.str();
}

struct SOrderCase {
    const char* name;
    bool usd, rtl, zz;
    const char* lines;
};

void CheckOrder(EZxOrder order, int bytesPerRow, int height, const std::vector<SOrderCase>& cases)
{
    for (const SOrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.lines, Lines(CZxLineOrder(order, bytesPerRow, height, c.usd, c.rtl, c.zz)));
    }
}

// A picture of 2 byte columns and 3 rows throughout.
TEST(ZxLineOrder, RowsOfTwoBytesAndThreeRows)
{
    CheckOrder(EZxOrder::Rows, 2, 3,
               {
                   {"plain", false, false, false, "0.0 0.1 | 1.0 1.1 | 2.0 2.1"},
                   {"usd", true, false, false, "2.0 2.1 | 1.0 1.1 | 0.0 0.1"},
                   {"rtl", false, true, false, "0.1 0.0 | 1.1 1.0 | 2.1 2.0"},
                   {"zz", false, false, true, "0.0 0.1 | 1.1 1.0 | 2.0 2.1"},
                   {"rtl zz", false, true, true, "0.1 0.0 | 1.0 1.1 | 2.1 2.0"},
                   {"usd zz", true, false, true, "2.0 2.1 | 1.1 1.0 | 0.0 0.1"},
                   {"usd rtl", true, true, false, "2.1 2.0 | 1.1 1.0 | 0.1 0.0"},
                   {"usd rtl zz", true, true, true, "2.1 2.0 | 1.0 1.1 | 0.1 0.0"},
               });
}

TEST(ZxLineOrder, ColsOfTwoBytesAndThreeRows)
{
    CheckOrder(EZxOrder::Cols, 2, 3,
               {
                   {"plain", false, false, false, "0.0 1.0 2.0 | 0.1 1.1 2.1"},
                   {"usd", true, false, false, "2.0 1.0 0.0 | 2.1 1.1 0.1"},
                   {"rtl", false, true, false, "0.1 1.1 2.1 | 0.0 1.0 2.0"},
                   {"zz", false, false, true, "0.0 1.0 2.0 | 2.1 1.1 0.1"},
                   {"rtl zz", false, true, true, "0.1 1.1 2.1 | 2.0 1.0 0.0"},
                   {"usd zz", true, false, true, "2.0 1.0 0.0 | 0.1 1.1 2.1"},
                   {"usd rtl", true, true, false, "2.1 1.1 0.1 | 2.0 1.0 0.0"},
                   {"usd rtl zz", true, true, true, "2.1 1.1 0.1 | 0.0 1.0 2.0"},
               });
}

// Three rows fill one cell row; the other five rows of each cell are padding.
TEST(ZxLineOrder, CellsOfTwoBytesAndThreeRowsArePadded)
{
    const char* down0 = "0.0 1.0 2.0 P.0 P.0 P.0 P.0 P.0";
    const char* down1 = "0.1 1.1 2.1 P.1 P.1 P.1 P.1 P.1";
    const char* up0 = "P.0 P.0 P.0 P.0 P.0 2.0 1.0 0.0";
    const char* up1 = "P.1 P.1 P.1 P.1 P.1 2.1 1.1 0.1";
    auto join = [](const char* a, const char* b) { return std::string(a) + " | " + b; };
    const std::string plain = join(down0, down1), rtl = join(down1, down0);
    const std::string usd = join(up0, up1), usdRtl = join(up1, up0);
    // One cell row: the zigzag has no second cell row to turn round.
    CheckOrder(EZxOrder::Cells, 2, 3,
               {
                   {"plain", false, false, false, plain.c_str()},
                   {"usd", true, false, false, usd.c_str()},
                   {"rtl", false, true, false, rtl.c_str()},
                   {"zz", false, false, true, plain.c_str()},
                   {"rtl zz", false, true, true, rtl.c_str()},
                   {"usd zz", true, false, true, usd.c_str()},
                   {"usd rtl", true, true, false, usdRtl.c_str()},
                   {"usd rtl zz", true, true, true, usdRtl.c_str()},
               });
}

// Ten rows: two cell rows, the second with two real rows and six padding.
// The zigzag counts cell rows in writing order.
TEST(ZxLineOrder, CellsZigZagTurnsEverySecondCellRow)
{
    const std::string top0 = "0.0 1.0 2.0 3.0 4.0 5.0 6.0 7.0";
    const std::string top1 = "0.1 1.1 2.1 3.1 4.1 5.1 6.1 7.1";
    const std::string low0 = "8.0 9.0 P.0 P.0 P.0 P.0 P.0 P.0";
    const std::string low1 = "8.1 9.1 P.1 P.1 P.1 P.1 P.1 P.1";
    const std::string topUp0 = "7.0 6.0 5.0 4.0 3.0 2.0 1.0 0.0";
    const std::string topUp1 = "7.1 6.1 5.1 4.1 3.1 2.1 1.1 0.1";
    const std::string lowUp0 = "P.0 P.0 P.0 P.0 P.0 P.0 9.0 8.0";
    const std::string lowUp1 = "P.1 P.1 P.1 P.1 P.1 P.1 9.1 8.1";
    auto join = [](std::initializer_list<std::string> lines) {
        std::string text;
        for (const std::string& line : lines)
            text += (text.empty() ? "" : " | ") + line;
        return text;
    };
    const std::string plain = join({top0, top1, low0, low1});
    const std::string zz = join({top0, top1, low1, low0});
    const std::string rtl = join({top1, top0, low1, low0});
    const std::string rtlZz = join({top1, top0, low0, low1});
    const std::string usd = join({lowUp0, lowUp1, topUp0, topUp1});
    const std::string usdZz = join({lowUp0, lowUp1, topUp1, topUp0});
    const std::string usdRtlZz = join({lowUp1, lowUp0, topUp0, topUp1});
    CheckOrder(EZxOrder::Cells, 2, 10,
               {
                   {"plain", false, false, false, plain.c_str()},
                   {"zz", false, false, true, zz.c_str()},
                   {"rtl", false, true, false, rtl.c_str()},
                   {"rtl zz", false, true, true, rtlZz.c_str()},
                   {"usd", true, false, false, usd.c_str()},
                   {"usd zz", true, false, true, usdZz.c_str()},
                   {"usd rtl zz", true, true, true, usdRtlZz.c_str()},
               });
}

TEST(ZxLineOrder, LineCounts)
{
    const struct {
        EZxOrder order;
        int bytes, height, lines;
        std::size_t positions;
    } cases[] = {
        {EZxOrder::Rows, 2, 3, 3, 2},     {EZxOrder::Cols, 2, 3, 2, 3},   {EZxOrder::Cells, 2, 3, 2, 8},
        {EZxOrder::Cols, 2, 16, 2, 16},  // a 16 by 16 sprite: 2 lines of 16
        {EZxOrder::Cells, 2, 16, 4, 8},   {EZxOrder::Cells, 3, 17, 9, 8}, {EZxOrder::Screen, 32, 192, 192, 32},
        {EZxOrder::Rcs, 32, 192, 96, 64}, {EZxOrder::Rows, 0, 3, 0, 0},   {EZxOrder::Cells, 2, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.order)) + " " + std::to_string(c.bytes) + "x" +
                     std::to_string(c.height));
        const CZxLineOrder order(c.order, c.bytes, c.height, false, false, false);
        EXPECT_EQ(c.lines, order.LineCount());
        if (c.lines > 0) {
            std::vector<SZxPosition> positions;
            order.Positions(c.lines - 1, positions);
            EXPECT_EQ(c.positions, positions.size());
        }
    }
}

// Shapes at the int limits, worked out by hand: INT_MAX rows make
// 268435456 cells (the last holds rows 2147483640..2147483646 and one padding
// row), a 268435456-byte row (a width of INT_MAX pixels) as many columns.
// Only the shape is held, no planes, so the sizes cost nothing.
TEST(ZxLineOrder, ArithmeticAtTheIntLimits)
{
    const int kBytes = 268435456;  // (INT_MAX + 7) / 8, the bytes of an INT_MAX-pixel row
    const int kCells = 268435456;  // INT_MAX rows rounded up to whole cells, by 8
    const struct {
        EZxOrder order;
        int bytes, height;
        bool upsideDown, rightToLeft;
        std::int64_t lines, line;  // the line count, and the line looked at
        SZxLine expected;
    } cases[] = {
        {EZxOrder::Cells, 1, INT_MAX, false, false, kCells, kCells - 1, {{2147483640, 0}, 1, 0, 8}},
        {EZxOrder::Cells, 1, INT_MAX, true, false, kCells, 0, {{INT_MAX, 0}, -1, 0, 8}},
        {EZxOrder::Cells, 1, 2147483641, false, false, kCells, kCells - 1, {{2147483640, 0}, 1, 0, 8}},
        // More cells than an int counts: 2^28 cell rows of 2^28 cells.
        {EZxOrder::Cells,
         kBytes,
         INT_MAX,
         false,
         true,
         std::int64_t{kCells} * kBytes,
         std::int64_t{kCells} * kBytes - 1,
         {{2147483640, 0}, 1, 0, 8}},
        {EZxOrder::Cells,
         kBytes,
         INT_MAX,
         true,
         false,
         std::int64_t{kCells} * kBytes,
         std::int64_t{kBytes} + 5,
         {{2147483639, 5}, -1, 0, 8}},
        {EZxOrder::Rows, kBytes, INT_MAX, true, false, INT_MAX, 0, {{INT_MAX - 1, 0}, 0, 1, kBytes}},
        {EZxOrder::Rows,
         kBytes,
         INT_MAX,
         false,
         true,
         INT_MAX,
         INT_MAX - 1,
         {{INT_MAX - 1, kBytes - 1}, 0, -1, kBytes}},
        {EZxOrder::Cols, INT_MAX, INT_MAX, true, true, INT_MAX, INT_MAX - 1, {{INT_MAX - 1, 0}, -1, 0, INT_MAX}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.order)) + " " + std::to_string(c.bytes) + "x" +
                     std::to_string(c.height) + " line " + std::to_string(c.line));
        const CZxLineOrder order(c.order, c.bytes, c.height, c.upsideDown, c.rightToLeft, false);
        EXPECT_EQ(c.lines, order.LineCount());
        const SZxLine line = order.Line(c.line);
        EXPECT_EQ(c.expected.first.row, line.first.row);
        EXPECT_EQ(c.expected.first.byte, line.first.byte);
        EXPECT_EQ(c.expected.rowStep, line.rowStep);
        EXPECT_EQ(c.expected.byteStep, line.byteStep);
        EXPECT_EQ(c.expected.count, line.count);
    }
    // The last cell's positions: seven rows, then the padding row past INT_MAX - 1.
    std::vector<SZxPosition> positions;
    CZxLineOrder(EZxOrder::Cells, 1, INT_MAX, false, false, false).Positions(kCells - 1, positions);
    ASSERT_EQ(8u, positions.size());
    EXPECT_EQ(2147483646, positions[6].row);
    EXPECT_EQ(-1, positions[7].row);
    CZxLineOrder(EZxOrder::Cells, 1, INT_MAX, true, false, false).Positions(0, positions);
    EXPECT_EQ(-1, positions[0].row) << "upside down, the padding row comes first";
    EXPECT_EQ(2147483646, positions[1].row);
    EXPECT_EQ(2147483640, positions[7].row);
}

// The display file: three thirds of 64 rows; within a third, line n is pixel
// row ((n & 7) << 3) | ((n >> 3) & 7): the top row of each of the eight
// character rows, then the second row of each, and so on.
TEST(ZxLineOrder, ScreenRowFormulaAtItsThirds)
{
    const struct {
        int n, row;
    } cases[] = {
        {0, 0},     {1, 8},     {2, 16},    {7, 56},    {8, 1},     {9, 9},     {15, 57},
        {56, 7},    {63, 63},   {64, 64},   {65, 72},   {71, 120},  {72, 65},   {127, 127},
        {128, 128}, {129, 136}, {135, 184}, {136, 129}, {184, 135}, {191, 191},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(c.row, CZxLineOrder::ScreenRow(c.n));
        std::vector<SZxPosition> positions;
        CZxLineOrder(EZxOrder::Screen, 32, 192, false, false, false).Positions(c.n, positions);
        ASSERT_EQ(32u, positions.size());
        EXPECT_EQ(c.row, positions[0].row);
        EXPECT_EQ(0, positions[0].byte);
        EXPECT_EQ(31, positions[31].byte);
        CZxLineOrder(EZxOrder::Screen, 32, 192, true, false, false).Positions(c.n, positions);
        EXPECT_EQ(191 - c.row, positions[0].row) << "upside down";
    }
}

TEST(ZxLineOrder, ScreenVisitsEveryRowOnceAndTurnsLikeRows)
{
    for (bool usd : {false, true}) {
        const CZxLineOrder order(EZxOrder::Screen, 32, 192, usd, false, false);
        std::set<int> rows;
        std::vector<SZxPosition> positions;
        for (int n = 0; n < order.LineCount(); ++n) {
            order.Positions(n, positions);
            rows.insert(positions[0].row);
        }
        EXPECT_EQ(192u, rows.size());
        EXPECT_EQ(0, *rows.begin());
        EXPECT_EQ(191, *rows.rbegin());
    }
    const struct {
        bool rtl, zz;
        int line, firstByte;
    } cases[] = {
        {false, false, 1, 0}, {true, false, 0, 31}, {true, false, 1, 31}, {false, true, 0, 0},
        {false, true, 1, 31}, {true, true, 1, 0},   {true, true, 2, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rtl) + std::to_string(c.zz) + " line " + std::to_string(c.line));
        std::vector<SZxPosition> positions;
        CZxLineOrder(EZxOrder::Screen, 32, 192, false, c.rtl, c.zz).Positions(c.line, positions);
        EXPECT_EQ(c.firstByte, positions[0].byte);
        EXPECT_EQ(31 - c.firstByte, positions[31].byte);
        EXPECT_EQ(CZxLineOrder::ScreenRow(c.line), positions[31].row);
    }
}

TEST(ZxLineOrder, ScreenNeedsItsHeight)
{
    for (EZxOrder order : {EZxOrder::Screen, EZxOrder::Rcs}) {
        EXPECT_THROW(CZxLineOrder(order, 32, 191, false, false, false), std::invalid_argument);
        EXPECT_THROW(CZxLineOrder(order, 32, 384, false, false, false), std::invalid_argument);
    }
}

// Rcs line n: position n mod 32 of the screen lines 64t + r + 8l (t = n div
// 32), r outer, l inner: pixel rows 64t + 8r + l, so each third's column
// top to bottom. A zigzag turns the odd screen lines, those of odd r.
TEST(ZxLineOrder, RcsLineFormulaAtTheThirds)
{
    const struct {
        const char* name;
        bool usd, rtl, zz;
        int line;
        // position k: row first + k * step; byte `even` for even r, `odd` for odd r
        int firstRow, step, even, odd;
    } cases[] = {
        {"first of the top third", false, false, false, 0, 0, 1, 0, 0},
        {"last column of the top third", false, false, false, 31, 0, 1, 31, 31},
        {"middle third", false, false, false, 32, 64, 1, 0, 0},
        {"middle third, column 5", false, false, false, 37, 64, 1, 5, 5},
        {"bottom third", false, false, false, 64, 128, 1, 0, 0},
        {"last line", false, false, false, 95, 128, 1, 31, 31},
        {"upside down", true, false, false, 0, 191, -1, 0, 0},
        {"upside down, bottom third", true, false, false, 70, 63, -1, 6, 6},
        {"right to left", false, true, false, 33, 64, 1, 30, 30},
        {"zigzag", false, false, true, 2, 0, 1, 2, 29},
        {"zigzag right to left", false, true, true, 2, 0, 1, 29, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SZxPosition> positions;
        CZxLineOrder(EZxOrder::Rcs, 32, 192, c.usd, c.rtl, c.zz).Positions(c.line, positions);
        ASSERT_EQ(64u, positions.size());
        for (int k = 0; k < 64; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(c.firstRow + k * c.step, positions[static_cast<std::size_t>(k)].row);
            EXPECT_EQ((k / 8) % 2 == 0 ? c.even : c.odd, positions[static_cast<std::size_t>(k)].byte);
        }
    }
    // And against the screen lines themselves, with every direction switch.
    for (int flags = 0; flags < 8; ++flags) {
        const bool usd = (flags & 1) != 0, rtl = (flags & 2) != 0, zz = (flags & 4) != 0;
        const CZxLineOrder rcs(EZxOrder::Rcs, 32, 192, usd, rtl, zz);
        const CZxLineOrder screen(EZxOrder::Screen, 32, 192, usd, rtl, zz);
        std::vector<SZxPosition> line, screenLine;
        for (int n = 0; n < 96; ++n) {
            rcs.Positions(n, line);
            for (int r = 0; r < 8; ++r)
                for (int l = 0; l < 8; ++l) {
                    screen.Positions(64 * (n / 32) + r + 8 * l, screenLine);
                    const SZxPosition& want = screenLine[static_cast<std::size_t>(n % 32)];
                    const SZxPosition& got = line[static_cast<std::size_t>(8 * r + l)];
                    ASSERT_TRUE(want.row == got.row && want.byte == got.byte) << flags << " line " << n;
                }
        }
    }
}

// Attribute lines as text: "cellrow.column" cells joined by spaces, lines by " | ".
std::string AttrLines(const CZxLineOrder& order)
{
    std::ostringstream text;
    std::vector<SZxPosition> cells;
    for (int line = 0; line < order.AttrLineCount(); ++line) {
        if (line > 0)
            text << " | ";
        order.AttrPositions(line, cells);
        for (std::size_t t = 0; t < cells.size(); ++t)
            text << (t > 0 ? " " : "") << cells[t].row << '.' << cells[t].byte;
    }
    return text.str();
}

// A copy of 3 byte columns and 20 rows: a grid of 3 cells by 3 cell rows
// (the last cell row half padding), in every order with every switch.
TEST(ZxLineOrder, AttributeLinesInEveryOrder)
{
    const struct {
        EZxOrder order;
        bool usd, rtl, zz;
        const char* lines;
    } cases[] = {
        // Rows: line m is cell row m (from the bottom with usd), turned by
        // rtl XOR (zz and m odd).
        {EZxOrder::Rows, false, false, false, "0.0 0.1 0.2 | 1.0 1.1 1.2 | 2.0 2.1 2.2"},
        {EZxOrder::Rows, true, false, false, "2.0 2.1 2.2 | 1.0 1.1 1.2 | 0.0 0.1 0.2"},
        {EZxOrder::Rows, false, true, false, "0.2 0.1 0.0 | 1.2 1.1 1.0 | 2.2 2.1 2.0"},
        {EZxOrder::Rows, false, false, true, "0.0 0.1 0.2 | 1.2 1.1 1.0 | 2.0 2.1 2.2"},
        {EZxOrder::Rows, false, true, true, "0.2 0.1 0.0 | 1.0 1.1 1.2 | 2.2 2.1 2.0"},
        {EZxOrder::Rows, true, false, true, "2.0 2.1 2.2 | 1.2 1.1 1.0 | 0.0 0.1 0.2"},
        {EZxOrder::Rows, true, true, true, "2.2 2.1 2.0 | 1.0 1.1 1.2 | 0.2 0.1 0.0"},
        // Cols: line m is byte column m (from the right with rtl), turned by
        // usd XOR (zz and m odd).
        {EZxOrder::Cols, false, false, false, "0.0 1.0 2.0 | 0.1 1.1 2.1 | 0.2 1.2 2.2"},
        {EZxOrder::Cols, false, true, false, "0.2 1.2 2.2 | 0.1 1.1 2.1 | 0.0 1.0 2.0"},
        {EZxOrder::Cols, true, false, false, "2.0 1.0 0.0 | 2.1 1.1 0.1 | 2.2 1.2 0.2"},
        {EZxOrder::Cols, false, false, true, "0.0 1.0 2.0 | 2.1 1.1 0.1 | 0.2 1.2 2.2"},
        {EZxOrder::Cols, true, false, true, "2.0 1.0 0.0 | 0.1 1.1 2.1 | 2.2 1.2 0.2"},
        {EZxOrder::Cols, true, true, true, "2.2 1.2 0.2 | 0.1 1.1 2.1 | 2.0 1.0 0.0"},
        // Cells: one line, the cells in the order their bytes were written.
        {EZxOrder::Cells, false, false, false, "0.0 0.1 0.2 1.0 1.1 1.2 2.0 2.1 2.2"},
        {EZxOrder::Cells, true, false, false, "2.0 2.1 2.2 1.0 1.1 1.2 0.0 0.1 0.2"},
        {EZxOrder::Cells, false, true, false, "0.2 0.1 0.0 1.2 1.1 1.0 2.2 2.1 2.0"},
        {EZxOrder::Cells, false, false, true, "0.0 0.1 0.2 1.2 1.1 1.0 2.0 2.1 2.2"},
        {EZxOrder::Cells, true, false, true, "2.0 2.1 2.2 1.2 1.1 1.0 0.0 0.1 0.2"},
        {EZxOrder::Cells, true, true, true, "2.2 2.1 2.0 1.0 1.1 1.2 0.2 0.1 0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.order)) + (c.usd ? " usd" : "") + (c.rtl ? " rtl" : "") +
                     (c.zz ? " zz" : ""));
        EXPECT_EQ(c.lines, AttrLines(CZxLineOrder(c.order, 3, 20, c.usd, c.rtl, c.zz)));
    }
    EXPECT_EQ(0, CZxLineOrder(EZxOrder::Rows, 0, 20, false, false, false).AttrLineCount());
}

// The screen's attributes are the display file's 24 rows of 32 cells, as rows.
TEST(ZxLineOrder, ScreenAttributeLinesAreCellRows)
{
    for (bool usd : {false, true})
        for (bool rtl : {false, true})
            for (bool zz : {false, true}) {
                SCOPED_TRACE(std::to_string(usd) + std::to_string(rtl) + std::to_string(zz));
                const CZxLineOrder screen(EZxOrder::Screen, 32, 192, usd, rtl, zz);
                ASSERT_EQ(24, screen.AttrLineCount());
                std::vector<SZxPosition> cells;
                for (int m : {0, 1, 23}) {
                    screen.AttrPositions(m, cells);
                    ASSERT_EQ(32u, cells.size());
                    EXPECT_EQ(usd ? 23 - m : m, cells[0].row);
                    EXPECT_EQ(rtl != (zz && m % 2 == 1) ? 31 : 0, cells[0].byte);
                    EXPECT_EQ(31 - cells[0].byte, cells[31].byte);
                }
            }
}

// Cell rows of the grid: the rows as written (Cells rounds them up to whole
// character cells) divided into cells of h rows, the last rounded up.
TEST(ZxLineOrder, GridRowsOfEveryCellHeight)
{
    const struct {
        EZxOrder order;
        int height, cellHeight;
        std::int64_t rows;
    } cases[] = {
        {EZxOrder::Rows, 16, 8, 2},    {EZxOrder::Rows, 16, 4, 4},     {EZxOrder::Rows, 16, 2, 8},
        {EZxOrder::Rows, 16, 1, 16},   {EZxOrder::Rows, 10, 8, 2},     {EZxOrder::Rows, 10, 4, 3},
        {EZxOrder::Rows, 10, 2, 5},    {EZxOrder::Rows, 10, 1, 10},    {EZxOrder::Cols, 3, 2, 2},
        {EZxOrder::Cols, 3, 4, 1},     {EZxOrder::Cells, 10, 8, 2},    {EZxOrder::Cells, 10, 4, 4},
        {EZxOrder::Cells, 10, 2, 8},   {EZxOrder::Cells, 10, 1, 16},   {EZxOrder::Cells, 3, 2, 4},
        {EZxOrder::Screen, 64, 1, 64}, {EZxOrder::Screen, 128, 4, 32}, {EZxOrder::Rcs, 192, 2, 96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.order)) + " height " + std::to_string(c.height) + " cells of " +
                     std::to_string(c.cellHeight));
        EXPECT_EQ(c.rows, CZxLineOrder::GridRows(c.order, c.height, c.cellHeight));
        const int bytes = CZxLineOrder::WholeScreen(c.order) ? 32 : 3;
        EXPECT_EQ(c.rows * bytes,
                  CZxLineOrder(c.order, bytes, c.height, false, false, false, c.cellHeight).AttrCells());
    }
}

// Two byte columns and ten rows, cells of 4 rows: a grid of 3 cell rows
// (rows 0..3, 4..7, 8..9) for Rows and Cols, 4 for Cells (rows 8..15, the
// last cell wholly padding). Each attribute order with every direction switch.
TEST(ZxLineOrder, AttributeOrdersOfCellsOfFourRows)
{
    const struct {
        EZxOrder order;
        EZxAttrOrder attrOrder;
        bool usd, rtl, zz;
        const char* lines;
    } cases[] = {
        // Rows: cell row m (from the bottom with usd), turned by rtl XOR (zz and m odd).
        {EZxOrder::Rows, EZxAttrOrder::Rows, false, false, false, "0.0 0.1 | 1.0 1.1 | 2.0 2.1"},
        {EZxOrder::Rows, EZxAttrOrder::Rows, true, false, false, "2.0 2.1 | 1.0 1.1 | 0.0 0.1"},
        {EZxOrder::Rows, EZxAttrOrder::Rows, false, true, false, "0.1 0.0 | 1.1 1.0 | 2.1 2.0"},
        {EZxOrder::Rows, EZxAttrOrder::Rows, false, false, true, "0.0 0.1 | 1.1 1.0 | 2.0 2.1"},
        {EZxOrder::Rows, EZxAttrOrder::Rows, true, true, true, "2.1 2.0 | 1.0 1.1 | 0.1 0.0"},
        {EZxOrder::Cols, EZxAttrOrder::Rows, false, true, false, "0.1 0.0 | 1.1 1.0 | 2.1 2.0"},
        {EZxOrder::Cells, EZxAttrOrder::Rows, false, false, false, "0.0 0.1 | 1.0 1.1 | 2.0 2.1 | 3.0 3.1"},
        {EZxOrder::Cells, EZxAttrOrder::Rows, true, false, true, "3.0 3.1 | 2.1 2.0 | 1.0 1.1 | 0.1 0.0"},
        // Cols: byte column m (from the right with rtl), turned by usd XOR (zz and m odd).
        {EZxOrder::Rows, EZxAttrOrder::Cols, false, false, false, "0.0 1.0 2.0 | 0.1 1.1 2.1"},
        {EZxOrder::Rows, EZxAttrOrder::Cols, true, false, false, "2.0 1.0 0.0 | 2.1 1.1 0.1"},
        {EZxOrder::Rows, EZxAttrOrder::Cols, false, true, false, "0.1 1.1 2.1 | 0.0 1.0 2.0"},
        {EZxOrder::Rows, EZxAttrOrder::Cols, false, false, true, "0.0 1.0 2.0 | 2.1 1.1 0.1"},
        {EZxOrder::Rows, EZxAttrOrder::Cols, true, true, true, "2.1 1.1 0.1 | 0.0 1.0 2.0"},
        {EZxOrder::Cells, EZxAttrOrder::Cols, false, false, false, "0.0 1.0 2.0 3.0 | 0.1 1.1 2.1 3.1"},
        // Cells: the character cells in the Cells walk, each one's two cells
        // top to bottom (bottom to top with usd); cell row 3 lies past the
        // Rows grid and is left out.
        {EZxOrder::Rows, EZxAttrOrder::Cells, false, false, false, "0.0 1.0 0.1 1.1 2.0 2.1"},
        {EZxOrder::Rows, EZxAttrOrder::Cells, true, false, false, "2.0 2.1 1.0 0.0 1.1 0.1"},
        {EZxOrder::Rows, EZxAttrOrder::Cells, false, true, false, "0.1 1.1 0.0 1.0 2.1 2.0"},
        {EZxOrder::Rows, EZxAttrOrder::Cells, false, false, true, "0.0 1.0 0.1 1.1 2.1 2.0"},
        {EZxOrder::Rows, EZxAttrOrder::Cells, true, true, true, "2.1 2.0 1.0 0.0 1.1 0.1"},
        {EZxOrder::Cells, EZxAttrOrder::Cells, false, false, false, "0.0 1.0 0.1 1.1 2.0 3.0 2.1 3.1"},
        {EZxOrder::Cells, EZxAttrOrder::Cells, true, false, false, "3.0 2.0 3.1 2.1 1.0 0.0 1.1 0.1"},
        // Follow: as the bitmap's order.
        {EZxOrder::Rows, EZxAttrOrder::Follow, false, true, false, "0.1 0.0 | 1.1 1.0 | 2.1 2.0"},
        {EZxOrder::Cols, EZxAttrOrder::Follow, false, false, true, "0.0 1.0 2.0 | 2.1 1.1 0.1"},
        {EZxOrder::Cells, EZxAttrOrder::Follow, false, false, true, "0.0 1.0 0.1 1.1 2.1 3.1 2.0 3.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.order)) + " " + std::to_string(static_cast<int>(c.attrOrder)) +
                     (c.usd ? " usd" : "") + (c.rtl ? " rtl" : "") + (c.zz ? " zz" : ""));
        EXPECT_EQ(c.lines, AttrLines(CZxLineOrder(c.order, 2, 10, c.usd, c.rtl, c.zz, 4, c.attrOrder)));
    }
}

// Cells of 2 and 1 rows in a character cell, and eight rows of 2 (a
// NIRVANA+ tile's column) in each of the orders.
TEST(ZxLineOrder, AttributeOrdersOfCellsOfTwoAndOneRows)
{
    const struct {
        EZxOrder order;
        EZxAttrOrder attrOrder;
        int height, cellHeight;
        bool usd;
        const char* lines;
    } cases[] = {
        {EZxOrder::Rows, EZxAttrOrder::Cols, 16, 2, false,
         "0.0 1.0 2.0 3.0 4.0 5.0 6.0 7.0 | 0.1 1.1 2.1 3.1 4.1 5.1 6.1 7.1"},
        {EZxOrder::Rows, EZxAttrOrder::Rows, 4, 2, false, "0.0 0.1 | 1.0 1.1"},
        {EZxOrder::Rows, EZxAttrOrder::Cells, 8, 2, false, "0.0 1.0 2.0 3.0 0.1 1.1 2.1 3.1"},
        {EZxOrder::Rows, EZxAttrOrder::Cells, 8, 2, true, "3.0 2.0 1.0 0.0 3.1 2.1 1.1 0.1"},
        // Five rows in cells of 2: three cells, the last half padding.
        {EZxOrder::Rows, EZxAttrOrder::Cells, 5, 2, false, "0.0 1.0 2.0 0.1 1.1 2.1"},
        {EZxOrder::Cells, EZxAttrOrder::Cells, 5, 2, false, "0.0 1.0 2.0 3.0 0.1 1.1 2.1 3.1"},
        {EZxOrder::Rows, EZxAttrOrder::Cells, 3, 1, true, "2.0 1.0 0.0 2.1 1.1 0.1"},
        {EZxOrder::Cols, EZxAttrOrder::Follow, 3, 1, true, "2.0 1.0 0.0 | 2.1 1.1 0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        EXPECT_EQ(c.lines,
                  AttrLines(CZxLineOrder(c.order, 2, c.height, c.usd, false, false, c.cellHeight, c.attrOrder)));
    }
}

// Whole thirds: the display file of 64, 128 or 192 rows, its Rcs lines, and
// the attribute lines of its rows (H / h lines of 32).
TEST(ZxLineOrder, ScreenAtEachHeight)
{
    const struct {
        int height;
        std::int64_t rcsLines;
        std::int64_t attrLines8, attrLines4, attrLines1;
    } cases[] = {{64, 32, 8, 16, 64}, {128, 64, 16, 32, 128}, {192, 96, 24, 48, 192}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        const CZxLineOrder screen(EZxOrder::Screen, 32, c.height, false, false, false);
        EXPECT_EQ(c.height, screen.LineCount());
        EXPECT_EQ(c.rcsLines, CZxLineOrder(EZxOrder::Rcs, 32, c.height, false, false, false).LineCount());
        EXPECT_EQ(c.attrLines8, screen.AttrLineCount());
        EXPECT_EQ(c.attrLines4, CZxLineOrder(EZxOrder::Screen, 32, c.height, false, false, false, 4).AttrLineCount());
        EXPECT_EQ(c.attrLines1, CZxLineOrder(EZxOrder::Rcs, 32, c.height, false, false, false, 1).AttrLineCount());
        // Every pixel row once; upside down, row 0 is the last one.
        for (bool usd : {false, true}) {
            const CZxLineOrder order(EZxOrder::Screen, 32, c.height, usd, false, false);
            std::set<int> rows;
            std::vector<SZxPosition> positions;
            for (std::int64_t n = 0; n < order.LineCount(); ++n) {
                order.Positions(n, positions);
                rows.insert(positions[0].row);
            }
            EXPECT_EQ(static_cast<std::size_t>(c.height), rows.size());
            EXPECT_EQ(c.height - 1, *rows.rbegin());
        }
    }
    // Hand-worked lines: the second third's first line is pixel row 64, its
    // second row 72; upside down in 128 rows, line 0 is row 127 and line 1 row 119.
    const struct {
        int height;
        bool usd;
        int line, row;
    } lines[] = {{64, false, 1, 8},   {64, false, 63, 63},  {64, true, 0, 63},
                 {64, true, 1, 55},   {128, false, 64, 64}, {128, false, 65, 72},
                 {128, true, 0, 127}, {128, true, 1, 119},  {128, true, 64, 63}};
    for (const auto& c : lines) {
        SCOPED_TRACE(std::to_string(c.height) + (c.usd ? " usd line " : " line ") + std::to_string(c.line));
        std::vector<SZxPosition> positions;
        CZxLineOrder(EZxOrder::Screen, 32, c.height, c.usd, false, false).Positions(c.line, positions);
        EXPECT_EQ(c.row, positions[0].row);
    }
    // Rcs in one third: line 31 is column 31 of rows 0..63, top to bottom.
    std::vector<SZxPosition> positions;
    CZxLineOrder(EZxOrder::Rcs, 32, 64, false, false, false).Positions(31, positions);
    ASSERT_EQ(64u, positions.size());
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(k, positions[static_cast<std::size_t>(k)].row);
        EXPECT_EQ(31, positions[static_cast<std::size_t>(k)].byte);
    }
    CZxLineOrder(EZxOrder::Rcs, 32, 128, true, false, false).Positions(32, positions);
    EXPECT_EQ(63, positions[0].row) << "upside down, the second third starts at row 63";
    EXPECT_EQ(0, positions[63].row);
}

// The screen's attribute order: one line per bitmap line, the cells of its
// pixel row in its byte order.
TEST(ZxLineOrder, ScreenAttributeOrderMirrorsTheBitmapLines)
{
    const struct {
        int height;
        bool usd, rtl, zz;
        int line, row, firstByte;
    } cases[] = {
        {192, false, false, false, 0, 0, 0}, {192, false, false, false, 1, 8, 0},
        {192, false, false, false, 8, 1, 0}, {192, false, false, false, 191, 191, 0},
        {64, true, false, false, 1, 55, 0},  {128, false, true, false, 65, 72, 31},
        {64, false, false, true, 1, 8, 31},  {64, false, false, true, 2, 16, 0},
        {64, true, true, true, 2, 47, 31},   {64, true, true, true, 3, 39, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + (c.usd ? " usd" : "") + (c.rtl ? " rtl" : "") + (c.zz ? " zz" : "") +
                     " line " + std::to_string(c.line));
        const CZxLineOrder order(EZxOrder::Screen, 32, c.height, c.usd, c.rtl, c.zz, 1, EZxAttrOrder::Screen);
        EXPECT_EQ(c.height, order.AttrLineCount());
        std::vector<SZxPosition> cells;
        order.AttrPositions(c.line, cells);
        ASSERT_EQ(32u, cells.size());
        EXPECT_EQ(c.row, cells[0].row);
        EXPECT_EQ(c.row, cells[31].row);
        EXPECT_EQ(c.firstByte, cells[0].byte);
        EXPECT_EQ(31 - c.firstByte, cells[31].byte);
    }
    // The rows order of the same cells: line m is pixel row m.
    const CZxLineOrder rows(EZxOrder::Screen, 32, 64, false, false, false, 1);
    std::vector<SZxPosition> cells;
    rows.AttrPositions(1, cells);
    EXPECT_EQ(1, cells[0].row);
}

TEST(ZxLineOrder, RefusedShapes)
{
    EXPECT_THROW(CZxLineOrder(EZxOrder::Rows, 2, 8, false, false, false, 3), std::invalid_argument);
    EXPECT_THROW(CZxLineOrder(EZxOrder::Rows, 2, 8, false, false, false, 0), std::invalid_argument);
    EXPECT_THROW(CZxLineOrder(EZxOrder::Rows, 2, 8, false, false, false, 16), std::invalid_argument);
    EXPECT_THROW(CZxLineOrder(EZxOrder::Rows, 32, 64, false, false, false, 1, EZxAttrOrder::Screen),
                 std::invalid_argument);
    EXPECT_THROW(CZxLineOrder(EZxOrder::Rcs, 32, 64, false, false, false, 1, EZxAttrOrder::Screen),
                 std::invalid_argument);
    EXPECT_THROW(CZxLineOrder(EZxOrder::Screen, 32, 64, false, false, false, 2, EZxAttrOrder::Screen),
                 std::invalid_argument);
    for (EZxOrder order : {EZxOrder::Screen, EZxOrder::Rcs})
        for (int height : {64, 128, 192})
            EXPECT_NO_THROW(CZxLineOrder(order, 32, height, false, false, false));
}

}  // namespace
