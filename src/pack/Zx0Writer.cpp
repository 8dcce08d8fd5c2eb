#include "pack/Zx0Writer.h"

#include <cstddef>

#include "pack/Zx0Cost.h"

namespace {

// Bits most significant first into bytes taken from the stream when the
// last one is full; whole bytes go to the stream in between.
class CBitSink {
public:
    explicit CBitSink(std::vector<std::uint8_t>& out) : m_out(out) {}

    void Bit(bool bit)
    {
        if (m_mask == 0) {
            m_mask = 0x80;
            m_at = m_out.size();
            m_out.push_back(0);
        }
        if (bit)
            m_out[m_at] = static_cast<std::uint8_t>(m_out[m_at] | m_mask);
        m_mask >>= 1;
    }
    void Byte(std::uint8_t byte) { m_out.push_back(byte); }

private:
    std::vector<std::uint8_t>& m_out;
    std::size_t m_at = 0;
    unsigned m_mask = 0;
};

// The interlaced Elias code of `value` as bits: a marker before each value
// bit below the leading 1, a closing marker at the end. `backwards` swaps
// the markers, `invert` the value bits.
void EliasCode(unsigned value, bool backwards, bool invert, std::vector<bool>& bits)
{
    bits.clear();
    for (int bit = CZx0Cost::BitLength(value) - 2; bit >= 0; --bit) {
        bits.push_back(backwards);
        bits.push_back((((value >> bit) & 1U) != 0) != invert);
    }
    bits.push_back(!backwards);
}

}  // namespace

void CZx0Writer::Write(const std::uint8_t* data, const std::vector<SZx0Block>& blocks,
                       std::vector<std::uint8_t>& out) const
{
    const bool backwards = m_format == EZx0Format::Backwards;
    const bool invert = m_format == EZx0Format::Current;
    CBitSink sink(out);
    std::vector<bool> bits;
    auto elias = [&](unsigned value, bool inverted) {
        EliasCode(value, backwards, inverted, bits);
        for (bool b : bits)
            sink.Bit(b);
    };
    std::size_t at = 0;
    bool first = true;
    for (const SZx0Block& block : blocks) {
        switch (block.kind) {
        case EZx0Block::Literal:
            if (!first)
                sink.Bit(false);
            elias(static_cast<unsigned>(block.length), false);
            for (int i = 0; i < block.length; ++i)
                sink.Byte(data[at + static_cast<std::size_t>(i)]);
            break;
        case EZx0Block::Repeat:
            sink.Bit(false);
            elias(static_cast<unsigned>(block.length), false);
            break;
        case EZx0Block::NewOffset: {
            sink.Bit(true);
            const unsigned low = static_cast<unsigned>(block.offset - 1) % 128;
            elias(static_cast<unsigned>(block.offset - 1) / 128 + 1, invert);
            // The offset's low byte carries the first bit of the length code.
            EliasCode(static_cast<unsigned>(block.length - 1), backwards, false, bits);
            const unsigned lsb = backwards ? low : 127 - low;
            sink.Byte(static_cast<std::uint8_t>(lsb << 1 | (bits[0] ? 1U : 0U)));
            for (std::size_t i = 1; i < bits.size(); ++i)
                sink.Bit(bits[i]);
            break;
        }
        }
        first = false;
        at += static_cast<std::size_t>(block.length);
    }
    sink.Bit(true);
    elias(256, invert);
}
