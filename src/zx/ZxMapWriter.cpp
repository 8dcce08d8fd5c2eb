/*
 * Turns a list of tile numbers into one block of bytes or into rows of text. Write() checks the
 * tile count before any output, then picks one number width from that count and uses it for the
 * whole map. Raw form ends there with a single write; the text forms settle a line lead and hex
 * prefix, then build and send one row at a time through PutValue().
 */
#include "zx/ZxMapWriter.h"

#include <stdexcept>

#include "zx/ZxHeader.h"

namespace {

// Numbers start at 0, so 256 tiles end at 255 and still fit one byte; a 257th needs two.
const std::uint64_t kByteTiles = 256;
const std::uint64_t kWordTiles = 65536;

bool Blank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

CZxMapWriter::CZxMapWriter(std::ostream& out) : m_out(out) {}

std::string CZxMapWriter::ArrayName(const std::string& name)
{
    return (name.empty() ? std::string("_") : name) + "_map";
}

bool CZxMapWriter::Words(std::uint64_t tiles)
{
    return tiles > kByteTiles;
}

std::string CZxMapWriter::WordLead(const std::string& lead)
{
    // Only the directive word is swapped: "\tdb " gives "\tdw ".
    std::string::size_type begin = 0;
    while (begin < lead.size() && Blank(lead[begin]))
        ++begin;
    if (begin == lead.size())
        return lead;  // no directive to change
    std::string::size_type end = begin;
    while (end < lead.size() && !Blank(lead[end]))
        ++end;
    return lead.substr(0, begin) + "dw" + lead.substr(end);
}

void CZxMapWriter::PutValue(std::string& line, std::uint32_t value, bool words, const std::string& prefix) const
{
    if (!m_numberForm.hex) {
        line += std::to_string(value);
        return;
    }
    static const char kHex[] = "0123456789abcdef";
    line += prefix;
    // Digits go highest first, zeros kept: 419 as a word gives 01a3, 10 as a byte gives 0a.
    for (int shift = words ? 12 : 4; shift >= 0; shift -= 4)
        line += kHex[(value >> shift) & 15];
}

void CZxMapWriter::RequireNumbers(std::uint64_t tiles)
{
    if (tiles > kWordTiles)
        throw std::length_error("the map cannot number " + std::to_string(tiles) + " tiles in two bytes");
}

void CZxMapWriter::Write(const std::vector<std::uint32_t>& map, int columns, std::uint64_t tiles)
{
    RequireNumbers(tiles);
    const bool words = Words(tiles);
    if (m_form == EZxForm::Raw) {
        std::string bytes;
        bytes.reserve(map.size() * (words ? 2 : 1));
        // Width follows `tiles`, not the values, so each entry must be below `tiles`. As a word,
        // 300 becomes 2C 01.
        for (const std::uint32_t t : map) {
            bytes += static_cast<char>(t & 0xFF);
            if (words)
                bytes += static_cast<char>(t >> 8);
        }
        m_out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return;
    }

    const bool cForm = m_form == EZxForm::C;
    static const std::string kCLead("  ");
    static const std::string kCHexPrefix("0x");
    // C form replaces the lead and prefix, but m_numberForm.hex still chooses the base.
    const std::string lead = cForm ? kCLead : (words ? WordLead(m_numberForm.leadText) : m_numberForm.leadText);
    const std::string& prefix = cForm ? kCHexPrefix : m_numberForm.hexPrefix;
    std::string line;
    if (cForm) {
        if (!m_header.empty())
            line = CZxHeader::IncludeLine(m_header);
        line += std::string(words ? "const unsigned short " : "const unsigned char ") + ArrayName(m_name) + "[" +
                std::to_string(map.size()) + "] = {\n";
    } else if (!m_name.empty()) {
        line = m_name + "_map:\n";
    }
    const std::size_t width = columns >= 1 ? static_cast<std::size_t>(columns) : 1;
    // The last row may be short: 10 entries in 4 columns give 4, 4 and 2.
    for (std::size_t row = 0; row * width < map.size(); ++row) {
        // The comma waits for the next row, so none follows the last. On row 0 `line` still holds
        // the opening text.
        if (cForm && row > 0)
            line += ",\n";
        line += lead;
        for (std::size_t i = row * width; i < map.size() && i < (row + 1) * width; ++i) {
            if (i > row * width)
                line += ',';
            PutValue(line, map[i], words, prefix);
        }
        if (!cForm)
            line += '\n';
        m_out.write(line.data(), static_cast<std::streamsize>(line.size()));
        line.clear();
    }
    if (cForm)
        m_out << "\n};\n";
}
