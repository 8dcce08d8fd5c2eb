// Writes the map of a tile set (for every frame of the grid, the number of the
// tile it shows) to a stream as raw bytes, assembler text or a C array, in the
// settings of the run's other output. The numbers are one byte each when there
// are at most 256 tiles, else two (raw: low byte first; text: words; C:
// unsigned short). The writer owns nothing; the stream stays the caller's.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "zx/ZxNumberForm.h"
#include "zx/ZxWriter.h"

class CZxMapWriter {
public:
    explicit CZxMapWriter(std::ostream& out);

    /// Writes `map` (frame order) as lines of `columns` numbers, the frame
    /// rows of the grid; `tiles` is the number of tiles, which chooses the
    /// width of the numbers. Throws as RequireNumbers() does, writing
    /// nothing.
    void Write(const std::vector<std::uint32_t>& map, int columns, std::uint64_t tiles);

    EZxForm m_form = EZxForm::Raw;
    /// Text: a line "NAME_map:" first (empty: none). C: the array is "NAME_map".
    std::string m_name;
    /// C: the header (-oh=) that the file includes first (empty: none).
    std::string m_header;
    /// Text: the start of every line, as the tile output's lines have it
    /// (numbers past a byte take "dw" in place of its directive word).
    SZxNumberForm m_numberForm;

    /// The C array's name for `name`: "NAME_map" ("__map" for no name).
    static std::string ArrayName(const std::string& name);
    /// Whether the numbers of `tiles` tiles take two bytes.
    static bool Words(std::uint64_t tiles);
    /// Throws std::length_error when `tiles` is more than two bytes can
    /// number (65536): "the map cannot number N tiles in two bytes".
    static void RequireNumbers(std::uint64_t tiles);

    /// The lead text for lines of word values: the first word of `lead`
    /// (the byte directive) replaced with "dw", the blanks around it kept.
    static std::string WordLead(const std::string& lead);

private:
    /// Puts one number in the line text: decimal, or the prefix and 2 or 4
    /// lower-case hex digits.
    void PutValue(std::string& line, std::uint32_t value, bool words, const std::string& prefix) const;

    std::ostream& m_out;
};
