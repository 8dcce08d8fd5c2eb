/*
 * Collects the names and sizes of the arrays a run defines and turns them into the text of a C
 * header. The constructor fixes the include guard, the add and set calls only store what they are
 * given, and Write does all the formatting. Sections come out in a fixed order, whatever order the
 * calls were made in.
 */
#include "zx/ZxHeader.h"

#include "common/Platform.h"
#include "zx/ZxWriter.h"

CZxHeader::CZxHeader(const std::string& fileName) : m_guard(Guard(fileName)), m_tableEntries(0) {}

namespace {

// The file name without its folder.
std::string LastPart(const std::string& fileName)
{
    // "gfx/walk.h" has its separator at 3, so the part from 4 on, "walk.h", is returned. A name
    // ending in a separator gives an empty string.
    const std::string::size_type slash = fileName.find_last_of(CPlatform::PathSeparators());
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

}  // namespace

std::string CZxHeader::Guard(const std::string& fileName)
{
    std::string guard = LastPart(fileName);
    for (char& c : guard) {
        // Plain range test instead of toupper, so the result doesn't depend on the locale.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return CIdentifier(guard);
}

std::string CZxHeader::IncludeLine(const std::string& fileName)
{
    return "#include \"" + LastPart(fileName) + "\"\n";
}

void CZxHeader::AddArray(const std::string& name, std::uint64_t size)
{
    m_arrays.emplace_back(name, size);
}

void CZxHeader::SetTable(const std::string& name, std::size_t entries)
{
    // Unlike the arrays and constants, a second call replaces the first.
    m_table = name;
    m_tableEntries = entries;
}

void CZxHeader::AddConstant(const std::string& name, std::uint64_t value)
{
    m_constants.emplace_back(name, value);
}

void CZxHeader::SetMap(const std::string& array, const std::string& prefix, std::uint64_t columns, std::uint64_t rows,
                       bool words)
{
    m_map = array;
    m_mapPrefix = prefix;
    m_mapColumns = columns;
    m_mapRows = rows;
    m_mapWords = words;
}

void CZxHeader::Write(std::ostream& out) const
{
    std::string text = "#ifndef " + m_guard + "\n#define " + m_guard + "\n";
    for (const auto& array : m_arrays)
        text += "extern const unsigned char " + array.first + "[" + std::to_string(array.second) + "];\n";
    if (!m_table.empty())
        text += "extern const unsigned char * const " + m_table + "[" + std::to_string(m_tableEntries) + "];\n";
    // The map is declared with no extent, which C allows for an extern array; its dimensions reach
    // the user through the two defines below.
    if (!m_map.empty())
        text +=
            std::string(m_mapWords ? "extern const unsigned short " : "extern const unsigned char ") + m_map + "[];\n";
    for (const auto& constant : m_constants)
        text += "#define " + constant.first + " " + std::to_string(constant.second) + "\n";
    if (!m_map.empty()) {
        text += "#define " + m_mapPrefix + "_MAP_WIDTH " + std::to_string(m_mapColumns) + "\n";
        text += "#define " + m_mapPrefix + "_MAP_HEIGHT " + std::to_string(m_mapRows) + "\n";
    }
    text += "#endif\n";
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}
