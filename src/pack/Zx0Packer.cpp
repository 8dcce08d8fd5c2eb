#include "pack/Zx0Packer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>

#include "pack/Zx0Parse.h"
#include "pack/Zx0Writer.h"

std::size_t CZx0Packer::Parse(const std::uint8_t* data, std::size_t size, std::vector<SBlock>& blocks)
{
    if (size == 0)
        throw std::invalid_argument("a ZX0 stream needs at least one byte");
    if (size > static_cast<std::size_t>(INT_MAX / 16))
        throw std::length_error("too many bytes for one ZX0 stream");
    CZx0Parse parse(data, static_cast<int>(size), m_room);
    return static_cast<std::size_t>(parse.Run(blocks));
}

std::uint64_t CZx0Packer::MemoryNeed(std::uint64_t size)
{
    // The parse keeps about 100 bytes a position, a few dozen per offset
    // and what it holds of its paths, which collecting and folding keep to
    // a few hundred bytes a position at most; the rooms it makes paths in
    // between are at most 24 MiB. Measured peaks stay below half of this.
    constexpr std::uint64_t kFixed = std::uint64_t{40} << 20;
    constexpr std::uint64_t kPerByte = 640;
    if (size > (UINT64_MAX - kFixed) / kPerByte)
        return UINT64_MAX;
    return kFixed + kPerByte * size;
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
