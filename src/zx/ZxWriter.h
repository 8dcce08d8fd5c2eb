// Writes converted copies (CZxImage) to a stream as raw bytes, assembler text
// or C arrays, line by line in the order CZxLineOrder gives. The text settings
// (lead text, hex form), the mask format and the direction flags come from
// each copy; the form, order, attribute lines and label are the writer's.
// The writer owns nothing but scratch space; the stream stays the caller's.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "zx/ZxLineOrder.h"

class CZxImage;

enum class EZxForm { Raw, Text, C };

class CZxWriter {
public:
    explicit CZxWriter(std::ostream& out);

    /// Writes one copy. Throws CZxImage::CExUnknownMask for a bad mask format
    /// (text: after the label line and the first line's lead text; raw and
    /// C: before anything), std::invalid_argument for a screen copy that is
    /// not 192 rows high.
    void Write(const CZxImage& copy);

    EZxForm m_form = EZxForm::Raw;
    EZxOrder m_order = EZxOrder::Rows;
    /// -1: none; 0..255 with Screen: 24 lines of 32 items of that value after
    /// all bitmap lines, never inverted, one item per position.
    int m_attr = -1;
    /// Text: the line "NAME:" before the copy's data (empty: none).
    /// C: the array name (empty: "_").
    std::string m_label;
    /// Flush the stream after every text or C line (the stream operator of
    /// CZxImage does; a run that writes many copies flushes once at its end).
    bool m_flushLines = false;

private:
    std::ostream& m_out;
    std::vector<SZxPosition> m_positions;  ///< of the line being written
    std::vector<std::uint8_t> m_items;     ///< the items of the line being written
    std::string m_line;                    ///< the text of the line being written
};
