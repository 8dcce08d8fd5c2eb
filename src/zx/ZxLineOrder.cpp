#include "zx/ZxLineOrder.h"

#include <stdexcept>

namespace {

const int kScreenHeight = 192;

}  // namespace

CZxLineOrder::CZxLineOrder(EZxOrder order, int bytesPerRow, int height, bool upsideDown, bool rightToLeft, bool zigZag)
    : m_order(order),
      m_bytesPerRow(bytesPerRow > 0 ? bytesPerRow : 0),
      m_height(height > 0 ? height : 0),
      m_upsideDown(upsideDown),
      m_rightToLeft(rightToLeft),
      m_zigZag(zigZag)
{
    // The display file's row order is a permutation of exactly 192 rows.
    if (order == EZxOrder::Screen && m_bytesPerRow > 0 && m_height != kScreenHeight)
        throw std::invalid_argument("the screen order needs 192 rows, not " + std::to_string(height));
}

int CZxLineOrder::LineCount() const
{
    if (m_bytesPerRow == 0 || m_height == 0)
        return 0;
    switch (m_order) {
    case EZxOrder::Cols:
        return m_bytesPerRow;
    case EZxOrder::Cells:
        return (m_height + 7) / 8 * m_bytesPerRow;
    case EZxOrder::Rows:
    case EZxOrder::Screen:
        break;
    }
    return m_height;
}

void CZxLineOrder::Positions(int line, std::vector<SZxPosition>& out) const
{
    const bool odd = line % 2 == 1;
    switch (m_order) {
    case EZxOrder::Rows:
    case EZxOrder::Screen: {
        int row;
        if (m_order == EZxOrder::Rows)
            row = m_upsideDown ? m_height - 1 - line : line;
        else
            row = m_upsideDown ? kScreenHeight - 1 - ScreenRow(line) : ScreenRow(line);
        const bool reversed = m_rightToLeft != (m_zigZag && odd);
        out.resize(static_cast<std::size_t>(m_bytesPerRow));
        SZxPosition* o = out.data();
        for (int t = 0; t < m_bytesPerRow; ++t)
            o[t] = {row, reversed ? m_bytesPerRow - 1 - t : t};
        break;
    }
    case EZxOrder::Cols: {
        const int byte = m_rightToLeft ? m_bytesPerRow - 1 - line : line;
        const bool reversed = m_upsideDown != (m_zigZag && odd);
        out.resize(static_cast<std::size_t>(m_height));
        SZxPosition* o = out.data();
        for (int t = 0; t < m_height; ++t)
            o[t] = {reversed ? m_height - 1 - t : t, byte};
        break;
    }
    case EZxOrder::Cells: {
        // Cell rows in writing order; the zigzag counts them, not the cells.
        const int cellRows = (m_height + 7) / 8;
        const int written = line / m_bytesPerRow;
        const int cellRow = m_upsideDown ? cellRows - 1 - written : written;
        const int t = line % m_bytesPerRow;
        const bool reversed = m_rightToLeft != (m_zigZag && written % 2 == 1);
        const int byte = reversed ? m_bytesPerRow - 1 - t : t;
        out.resize(8);
        for (int k = 0; k < 8; ++k) {
            const int row = 8 * cellRow + (m_upsideDown ? 7 - k : k);
            out[static_cast<std::size_t>(k)] = {row < m_height ? row : -1, byte};
        }
        break;
    }
    }
}
