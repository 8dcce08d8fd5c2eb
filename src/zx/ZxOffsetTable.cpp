#include "zx/ZxOffsetTable.h"

#include <algorithm>
#include <string>

#include "common/Exceptions.h"

namespace {

// The guard grows in steps, not with every byte.
const std::uint64_t kGuardStep = 1 << 16;

}  // namespace

CZxOffsetTable::CZxOffsetTable() = default;

CZxOffsetTable::~CZxOffsetTable() = default;

void CZxOffsetTable::StartCopy()
{
    m_starts.push_back(m_data.size());
}

CZxOffsetTable::int_type CZxOffsetTable::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    xsputn(&byte, 1);
    return c;
}

std::streamsize CZxOffsetTable::xsputn(const char* s, std::streamsize n)
{
    // A copy that starts past any offset a word holds fails the run: its
    // bytes are not needed, nor those of the copies after it, which start
    // there too.
    if (!m_starts.empty() && m_starts.back() > kMaxOffset)
        return n;
    const std::uint64_t size = m_data.size() + static_cast<std::uint64_t>(n);
    if (size > m_guard.Bytes())
        m_guard = CMemoryGuard(size + kGuardStep, 1);
    m_data.insert(m_data.end(), reinterpret_cast<const std::uint8_t*>(s), reinterpret_cast<const std::uint8_t*>(s) + n);
    return n;
}

void CZxOffsetTable::Write(std::ostream& out) const
{
    const std::uint64_t tableBytes = 2 * static_cast<std::uint64_t>(m_starts.size());
    std::vector<std::uint8_t> table;
    table.reserve(static_cast<std::size_t>(tableBytes));
    for (std::size_t i = 0; i < m_starts.size(); ++i) {
        const std::uint64_t offset = tableBytes + m_starts[i];
        if (offset > kMaxOffset)
            throw COutputSizeException("copy " + std::to_string(i) + " starts at offset " + std::to_string(offset) +
                                       ", more than a 2-byte table entry holds (65535)");
        table.push_back(static_cast<std::uint8_t>(offset & 0xFF));
        table.push_back(static_cast<std::uint8_t>(offset >> 8));
    }
    out.write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()));
    out.write(reinterpret_cast<const char*>(m_data.data()), static_cast<std::streamsize>(m_data.size()));
}
