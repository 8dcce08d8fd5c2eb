#include "pack/Zx0Packer.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "pack/Zx0Parse.h"
#include "pack/Zx0Writer.h"

std::size_t CZx0Packer::Parse(const std::uint8_t* data, std::size_t size, std::vector<SBlock>& blocks)
{
    if (size == 0)
        throw std::invalid_argument("a ZX0 stream needs at least one byte");
    if (size > static_cast<std::size_t>(INT_MAX / 16))
        throw std::length_error("too many bytes for one ZX0 stream");
    CZx0Parse parse(data, static_cast<int>(size));
    return static_cast<std::size_t>(parse.Run(blocks));
}

void CZx0Packer::Write(const std::uint8_t* data, const std::vector<SBlock>& blocks,
                       std::vector<std::uint8_t>& out) const
{
    CZx0Writer(m_format).Write(data, blocks, out);
}

void CZx0Packer::Pack(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out)
{
    const std::uint8_t* input = data;
    if (m_format == EZx0Format::Backwards) {
        m_reversed.assign(data, data + size);
        std::reverse(m_reversed.begin(), m_reversed.end());
        input = m_reversed.data();
    }
    m_bits = Parse(input, size, m_blocks);
    const std::size_t start = out.size();
    Write(input, m_blocks, out);
    if (m_format == EZx0Format::Backwards)
        std::reverse(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
}
