/*
 * Turns a line number into the byte positions to write, for bitmap and attribute lines alike. A
 * caller takes the count from LineCount() or AttrLineCount() and asks for lines below it.
 * Positions() expands the straight walks of Line() or RcsPart(), while AttrPositions() works out
 * its cells itself, using Line() only for Cells. No method changes the object, so lines may be
 * asked for in any order.
 */
#include "zx/ZxLineOrder.h"

#include <stdexcept>

CZxLineOrder::CZxLineOrder(EZxOrder order, int bytesPerRow, int height, bool upsideDown, bool rightToLeft, bool zigZag)
    : m_order(order),
      m_bytesPerRow(bytesPerRow > 0 ? bytesPerRow : 0),
      m_height(height > 0 ? height : 0),
      m_upsideDown(upsideDown),
      m_rightToLeft(rightToLeft),
      m_zigZag(zigZag)
{
    // The display file's row order is a permutation of exactly 192 rows.
    if (WholeScreen(order) && m_bytesPerRow > 0 && m_height != kScreenHeight)
        throw std::invalid_argument("the screen order needs 192 rows, not " + std::to_string(height));
}

std::int64_t CZxLineOrder::LineCount() const
{
    // An empty shape has no valid line, which also keeps Line() from dividing by a zero
    // m_bytesPerRow.
    if (m_bytesPerRow == 0 || m_height == 0)
        return 0;
    switch (m_order) {
    case EZxOrder::Cols:
        return m_bytesPerRow;
    case EZxOrder::Cells:
        return CellRows(m_height) * m_bytesPerRow;
    case EZxOrder::Rcs:
        // Each Rcs line has 8 parts of 8 rows, 64 bytes, so 96 lines cover the 6144 bytes of a
        // screen 32 bytes wide.
        return kScreenHeight / 2;
    case EZxOrder::Rows:
    case EZxOrder::Screen:
        break;
    }
    return m_height;
}

void CZxLineOrder::Positions(std::int64_t line, std::vector<SZxPosition>& out) const
{
    out.clear();
    const int parts = m_order == EZxOrder::Rcs ? kRcsParts : 1;
    for (int part = 0; part < parts; ++part) {
        const SZxLine walk = m_order == EZxOrder::Rcs ? RcsPart(line, part) : Line(line);
        for (int t = 0; t < walk.count; ++t) {
            // Every position lies within the shape (or its last cell): an int.
            const int row = static_cast<int>(walk.first.row + static_cast<std::int64_t>(t) * walk.rowStep);
            const int byte = static_cast<int>(walk.first.byte + static_cast<std::int64_t>(t) * walk.byteStep);
            // With height 12, the second cell row walks rows 8..15 and rows 12..15 become -1;
            // upside down, those four come first.
            out.push_back({row < m_height ? row : -1, byte});
        }
    }
}

int CZxLineOrder::AttrLineCount() const
{
    if (m_bytesPerRow == 0 || m_height == 0)
        return 0;
    switch (m_order) {
    case EZxOrder::Cols:
        return m_bytesPerRow;
    case EZxOrder::Cells:
        return 1;
    case EZxOrder::Rows:
    case EZxOrder::Screen:
    case EZxOrder::Rcs:  // the screen's attribute lines
        break;
    }
    return (m_height + 7) / 8;
}

void CZxLineOrder::AttrPositions(int line, std::vector<SZxPosition>& out) const
{
    const int cellRows = (m_height + 7) / 8;
    const bool odd = line % 2 == 1;
    out.clear();
    switch (m_order) {
    case EZxOrder::Cells: {
        // Each cell's attribute in the order its cell's bytes were written.
        const int cells = LineCount();
        out.reserve(static_cast<std::size_t>(cells));
        for (int k = 0; k < cells; ++k) {
            const SZxLine cell = Line(k);
            // Upside down the walk starts on the cell's last row, and the division still finds the
            // cell: 15 / 8 is 1.
            out.push_back({cell.first.row / 8, cell.first.byte});
        }
        return;
    }
    case EZxOrder::Cols: {
        const int byte = m_rightToLeft ? m_bytesPerRow - 1 - line : line;
        // The inequality acts as exclusive or: a zigzag reverses the base direction on odd lines.
        const bool upwards = m_upsideDown != (m_zigZag && odd);
        for (int t = 0; t < cellRows; ++t)
            out.push_back({upwards ? cellRows - 1 - t : t, byte});
        return;
    }
    case EZxOrder::Rows:
    case EZxOrder::Screen:
    case EZxOrder::Rcs:  // the screen's attribute lines
        break;
    }
    const int row = m_upsideDown ? cellRows - 1 - line : line;
    const bool leftwards = m_rightToLeft != (m_zigZag && odd);
    for (int t = 0; t < m_bytesPerRow; ++t)
        out.push_back({row, leftwards ? m_bytesPerRow - 1 - t : t});
}
