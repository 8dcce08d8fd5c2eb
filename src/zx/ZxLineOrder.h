// The order in which a copy's bytes are written: a sequence of lines, each a
// sequence of byte positions (plane row and byte column). The writer follows
// it for raw, text and C output alike; it holds only the shape and the flags.
#pragma once

#include <vector>

enum class EZxOrder {
    Rows,    ///< line n is pixel row n
    Cols,    ///< line n is byte column n, its rows top to bottom
    Cells,   ///< line n is one 8 by 8 character cell, its 8 rows
    Screen,  ///< line n is the display file's row n of a 256 by 192 picture
};

/// One byte position; row -1 is a padding row (the rows that fill cells up).
struct SZxPosition {
    int row;
    int byte;
};

class CZxLineOrder {
public:
    /// Screen needs a height of 192 (std::invalid_argument otherwise).
    CZxLineOrder(EZxOrder order, int bytesPerRow, int height, bool upsideDown, bool rightToLeft, bool zigZag);

    /// Bitmap lines only (no attribute lines); 0 for an empty shape.
    int LineCount() const;
    /// Replaces `out` with the positions of line `line` (0..LineCount()-1) in writing order.
    void Positions(int line, std::vector<SZxPosition>& out) const;

    /// The pixel row of display-file line n (0..191) of the screen.
    static int ScreenRow(int n) { return (n & 0xC0) | ((n & 0x07) << 3) | ((n >> 3) & 0x07); }

private:
    EZxOrder m_order;
    int m_bytesPerRow;
    int m_height;
    bool m_upsideDown;
    bool m_rightToLeft;
    bool m_zigZag;
};
