// The order in which a copy's bytes are written: a sequence of lines, each a
// sequence of byte positions (plane row and byte column), then the lines of
// its attribute grid. The writer follows it for raw, text and C output alike;
// it holds only the shape, the cell height and the flags.
#pragma once

#include <cstdint>
#include <vector>

enum class EZxOrder {
    Rows,   ///< line n is pixel row n
    Cols,   ///< line n is byte column n, its rows top to bottom
    Cells,  ///< line n is one 8 by 8 character cell, its 8 rows
    /// line n is the display file's row n of a picture 256 wide and one,
    /// two or three thirds (64, 128 or 192 rows) high
    Screen,
    /// Screen reordered for compression: line n holds position n mod 32 of
    /// the screen lines 64t + r + 8l (t = n div 32; r = 0..7, inside it
    /// l = 0..7), so each third goes column by column, top to bottom.
    Rcs,
};

/// The order of a copy's attribute lines (the first four in the order of
/// their -aorder= words).
enum class EZxAttrOrder {
    Rows,   ///< line m is cell row m, its cells left to right
    Cols,   ///< line m is byte column m, its cells top to bottom
    Cells,  ///< one line: each 8 by 8 character cell's cells in the Cells walk
    /// Screen with cells of one row only: line n holds the cells of the pixel
    /// row that bitmap line n holds, in that line's byte order
    Screen,
    Follow,  ///< as the bitmap: Rows for Rows, Screen and Rcs, Cols for Cols, Cells for Cells
};

/// One byte position; row -1 is a padding row (the rows that fill cells up).
struct SZxPosition {
    int row;
    int byte;
};

/// One line as a straight walk over the planes: `count` positions, the first
/// at `first`, each next one `rowStep` rows and `byteStep` byte columns on.
/// In this form a padding row is any row at or past the copy's height.
struct SZxLine {
    SZxPosition first;
    int rowStep;
    int byteStep;
    int count;
};

class CZxLineOrder {
public:
    /// Screen and Rcs need a height of 64, 128 or 192; `cellHeight`, the
    /// rows of an attribute cell, is 8, 4, 2 or 1; EZxAttrOrder::Screen needs
    /// the Screen order and cells of one row (std::invalid_argument otherwise).
    CZxLineOrder(EZxOrder order, int bytesPerRow, int height, bool upsideDown, bool rightToLeft, bool zigZag,
                 int cellHeight = 8, EZxAttrOrder attrOrder = EZxAttrOrder::Follow);

    /// Bitmap lines only (no attribute lines); 0 for an empty shape. 64 bits:
    /// the cells of a shape near the int limits outnumber an int.
    std::int64_t LineCount() const;
    /// Line `line` (0..LineCount()-1) in writing order. An Rcs line is no
    /// straight walk (a zigzag turns its columns): it is the kRcsParts walks
    /// of RcsPart() one after the other; Line() gives the first.
    SZxLine Line(std::int64_t line) const;
    /// Part `part` (0..kRcsParts-1) of Rcs line `line` (0..95): the 8
    /// positions of the screen lines 64t + part + 8l, l = 0..7.
    SZxLine RcsPart(std::int64_t line, int part) const;
    static constexpr int kRcsParts = 8;
    /// Screen and Rcs: orders of whole thirds of the screen, with their
    /// attribute lines.
    static bool WholeScreen(EZxOrder order) { return order == EZxOrder::Screen || order == EZxOrder::Rcs; }
    /// The heights of whole thirds: 64, 128 and 192 rows.
    static bool ScreenHeight(int height) { return height == 64 || height == 128 || height == 192; }
    /// Replaces `out` with the positions of line `line` (0..LineCount()-1) in
    /// writing order, padding rows as row -1.
    void Positions(std::int64_t line, std::vector<SZxPosition>& out) const;

    /// Rows rounded up to whole 8-row cells, without overflowing at INT_MAX.
    static std::int64_t CellRows(int height) { return height / 8 + (height % 8 != 0 ? 1 : 0); }

    /// Cell rows of the attribute grid: the copy's rows as written (for
    /// Cells rounded up to whole 8-row cells, its padding rows) divided into
    /// cells of `cellHeight` rows, the last one rounded up.
    static std::int64_t GridRows(EZxOrder order, int height, int cellHeight)
    {
        const std::int64_t rows = order == EZxOrder::Cells ? 8 * CellRows(height) : height;
        return rows / cellHeight + (rows % cellHeight != 0 ? 1 : 0);
    }
    /// The cells of the attribute grid: bytesPerRow by GridRows().
    std::int64_t AttrCells() const { return m_gridRows * m_bytesPerRow; }

    /// Attribute lines of the copy's cell grid, by the attribute order: one a
    /// cell row for Rows, one a byte column for Cols, one line of every cell
    /// for Cells, one a bitmap line for Screen; 0 for an empty shape.
    std::int64_t AttrLineCount() const;
    /// Replaces `out` with the cells of attribute line `line` in writing
    /// order, each as its cell row (`row`) and byte column (`byte`).
    void AttrPositions(std::int64_t line, std::vector<SZxPosition>& out) const;

    /// The pixel row of display-file line n (0..191) of the screen, or of its
    /// first thirds.
    static int ScreenRow(int n) { return (n & 0xC0) | ((n & 0x07) << 3) | ((n >> 3) & 0x07); }

private:
    /// Display-file line n (0..height-1) of the screen with the direction flags.
    SZxLine ScreenLine(int n) const;
    /// Character cell `cell` of the Cells walk: its cell row (of 8 rows) and
    /// byte column.
    SZxPosition CharacterCell(std::int64_t cell) const;

    EZxOrder m_order;
    int m_bytesPerRow;
    int m_height;
    bool m_upsideDown;
    bool m_rightToLeft;
    bool m_zigZag;
    int m_cellHeight;
    EZxAttrOrder m_attrOrder;  ///< never Follow: the order it stands for
    std::int64_t m_gridRows;
};

// In the header, so that the writer's walk over the lines can take it in.
inline SZxLine CZxLineOrder::Line(std::int64_t line) const
{
    const bool odd = line % 2 == 1;
    switch (m_order) {
    case EZxOrder::Cols: {
        const int byte = static_cast<int>(m_rightToLeft ? m_bytesPerRow - 1 - line : line);
        if (m_upsideDown != (m_zigZag && odd))
            return {{m_height - 1, byte}, -1, 0, m_height};
        return {{0, byte}, 1, 0, m_height};
    }
    case EZxOrder::Cells: {
        // 8 * cellRow + 7 is at most INT_MAX: the cells cover at most 7 rows
        // past an int height.
        const SZxPosition cell = CharacterCell(line);
        if (m_upsideDown)
            return {{8 * cell.row + 7, cell.byte}, -1, 0, 8};
        return {{8 * cell.row, cell.byte}, 1, 0, 8};
    }
    case EZxOrder::Rcs:
        return RcsPart(line, 0);
    case EZxOrder::Screen:
        return ScreenLine(static_cast<int>(line));
    case EZxOrder::Rows:
        break;
    }
    const int row = static_cast<int>(m_upsideDown ? m_height - 1 - line : line);
    if (m_rightToLeft != (m_zigZag && odd))
        return {{row, m_bytesPerRow - 1}, 0, -1, m_bytesPerRow};
    return {{row, 0}, 0, 1, m_bytesPerRow};
}

inline SZxPosition CZxLineOrder::CharacterCell(std::int64_t cell) const
{
    // Cell rows in writing order; the zigzag counts them, not the cells.
    const std::int64_t cellRows = CellRows(m_height);
    const std::int64_t written = cell / m_bytesPerRow;
    const int cellRow = static_cast<int>(m_upsideDown ? cellRows - 1 - written : written);
    const int t = static_cast<int>(cell % m_bytesPerRow);
    const bool reversed = m_rightToLeft != (m_zigZag && written % 2 == 1);
    return {cellRow, reversed ? m_bytesPerRow - 1 - t : t};
}

inline SZxLine CZxLineOrder::ScreenLine(int n) const
{
    const int row = m_upsideDown ? m_height - 1 - ScreenRow(n) : ScreenRow(n);
    if (m_rightToLeft != (m_zigZag && n % 2 == 1))
        return {{row, m_bytesPerRow - 1}, 0, -1, m_bytesPerRow};
    return {{row, 0}, 0, 1, m_bytesPerRow};
}

inline SZxLine CZxLineOrder::RcsPart(std::int64_t line, int part) const
{
    // The screen lines 64t + part + 8l lie on consecutive pixel rows, and
    // share their direction (the parity of part).
    const SZxLine first = ScreenLine(static_cast<int>(64 * (line / 32) + part));
    const int position = static_cast<int>(line % 32);
    return {{first.first.row, first.first.byte + position * first.byteStep}, m_upsideDown ? -1 : 1, 0, 8};
}
