/*
 * Turns a line number into the byte positions, or attribute cells, to write for that line. The
 * constructor checks the shape and settles the attribute order and grid height, which the other
 * methods then rely on without checking again. Callers take a count from LineCount or
 * AttrLineCount and ask for each line below it through Positions or AttrPositions. Nothing changes
 * after construction, so lines can be asked for in whatever order suits.
 */
#include "zx/ZxLineOrder.h"

#include <stdexcept>
#include <string>

namespace {

// An explicit order wins; otherwise it is derived from the bitmap order. The result is never
// Follow, so the Follow cases in the switches below only complete the enum.
EZxAttrOrder AttrOrderOf(EZxOrder order, EZxAttrOrder attrOrder)
{
    if (attrOrder != EZxAttrOrder::Follow)
        return attrOrder;
    switch (order) {
    case EZxOrder::Cols:
        return EZxAttrOrder::Cols;
    case EZxOrder::Cells:
        return EZxAttrOrder::Cells;
    case EZxOrder::Rows:
    case EZxOrder::Screen:
    case EZxOrder::Rcs:
        break;
    }
    return EZxAttrOrder::Rows;
}

}  // namespace

// Negative sizes become 0. The cell height must be checked before GridRows, which divides by it.
// With no byte columns the grid keeps 0 rows.
CZxLineOrder::CZxLineOrder(EZxOrder order, int bytesPerRow, int height, bool upsideDown, bool rightToLeft, bool zigZag,
                           int cellHeight, EZxAttrOrder attrOrder)
    : m_order(order),
      m_bytesPerRow(bytesPerRow > 0 ? bytesPerRow : 0),
      m_height(height > 0 ? height : 0),
      m_upsideDown(upsideDown),
      m_rightToLeft(rightToLeft),
      m_zigZag(zigZag),
      m_cellHeight(cellHeight),
      m_attrOrder(AttrOrderOf(order, attrOrder)),
      m_gridRows(0)
{
    // The display file's row order is a permutation of whole thirds.
    if (WholeScreen(order) && m_bytesPerRow > 0 && !ScreenHeight(m_height))
        throw std::invalid_argument("the screen order needs 64, 128 or 192 rows, not " + std::to_string(height));
    // A character cell holds whole attribute cells.
    if (cellHeight != 8 && cellHeight != 4 && cellHeight != 2 && cellHeight != 1)
        throw std::invalid_argument("attribute cells of " + std::to_string(cellHeight) + " rows");
    // Attribute lines that mirror the display file's lines hold one pixel row each.
    if (m_attrOrder == EZxAttrOrder::Screen && (order != EZxOrder::Screen || cellHeight != 1))
        throw std::invalid_argument("the screen's attribute order needs the screen order and cells of one row");
    if (m_bytesPerRow > 0)
        m_gridRows = GridRows(order, m_height, cellHeight);
}

std::int64_t CZxLineOrder::LineCount() const
{
    if (m_bytesPerRow == 0 || m_height == 0)
        return 0;
    switch (m_order) {
    case EZxOrder::Cols:
        return m_bytesPerRow;
    case EZxOrder::Cells:
        return CellRows(m_height) * m_bytesPerRow;
    case EZxOrder::Rcs:
        // Each 64-row third gives 32 lines of 8 parts with 8 positions, so 192 rows give 96 lines.
        return m_height / 2;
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
            // Only the Cells walk can pass the height: with 20 rows, the third cell row covers
            // rows 16 to 23, and 20 to 23 become -1. Upside down, those padding rows come first.
            out.push_back({row < m_height ? row : -1, byte});
        }
    }
}

std::int64_t CZxLineOrder::AttrLineCount() const
{
    if (m_bytesPerRow == 0 || m_height == 0)
        return 0;
    switch (m_attrOrder) {
    case EZxAttrOrder::Cols:
        return m_bytesPerRow;
    case EZxAttrOrder::Cells:
        return 1;
    case EZxAttrOrder::Screen:
        return m_height;
    case EZxAttrOrder::Rows:
    case EZxAttrOrder::Follow:
        break;
    }
    return m_gridRows;
}

void CZxLineOrder::AttrPositions(std::int64_t line, std::vector<SZxPosition>& out) const
{
    const int gridRows = static_cast<int>(m_gridRows);
    const bool odd = line % 2 == 1;
    out.clear();
    switch (m_attrOrder) {
    case EZxAttrOrder::Cells: {
        // Each character cell's attribute cells, in the order the Cells walk
        // takes the character cells, those of its last row that lie within
        // the grid only.
        const int perCell = 8 / m_cellHeight;
        const std::int64_t cells = CellRows(m_height) * m_bytesPerRow;
        out.reserve(static_cast<std::size_t>(m_gridRows * m_bytesPerRow));
        for (std::int64_t k = 0; k < cells; ++k) {
            const SZxPosition cell = CharacterCell(k);
            for (int t = 0; t < perCell; ++t) {
                const int row = cell.row * perCell + (m_upsideDown ? perCell - 1 - t : t);
                // The grid may end inside a character cell when the bitmap isn't written in Cells
                // order. With 20 rows and cells of 4, the grid has 5 rows; character row 2 asks
                // for rows 4 and 5, and 5 is dropped.
                if (row < gridRows)
                    out.push_back({row, cell.byte});
            }
        }
        return;
    }
    case EZxAttrOrder::Screen: {
        // The cells under bitmap line `line`, one a byte, in its byte order.
        const SZxLine walk = ScreenLine(static_cast<int>(line));
        // With cells of one row, which the constructor demands here, a pixel row number is also a
        // cell row number. The walk stays on one row, so only the byte moves.
        for (int t = 0; t < walk.count; ++t)
            out.push_back({walk.first.row, walk.first.byte + t * walk.byteStep});
        return;
    }
    case EZxAttrOrder::Cols: {
        const int byte = static_cast<int>(m_rightToLeft ? m_bytesPerRow - 1 - line : line);
        // Comparing with != flips the direction on odd zigzag lines, so upside down and zigzag
        // cancel out there and the column runs downwards.
        const bool upwards = m_upsideDown != (m_zigZag && odd);
        for (int t = 0; t < gridRows; ++t)
            out.push_back({upwards ? gridRows - 1 - t : t, byte});
        return;
    }
    case EZxAttrOrder::Rows:
    case EZxAttrOrder::Follow:
        break;
    }
    const int row = static_cast<int>(m_upsideDown ? gridRows - 1 - line : line);
    const bool leftwards = m_rightToLeft != (m_zigZag && odd);
    for (int t = 0; t < m_bytesPerRow; ++t)
        out.push_back({row, leftwards ? m_bytesPerRow - 1 - t : t});
}
