/*
 * Unpacks a ZX0 stream by reading single bits, whole bytes and Elias codes from one shared
 * position. Decode resets that position, then alternates literal runs and copies from earlier
 * output until the end marker. For the backwards format it reverses the input first and the output
 * last, so the loop in between runs forwards in all formats.
 */
#include "support/Zx0Decoder.h"

#include <algorithm>
#include <stdexcept>

bool CZx0Decoder::Bit()
{
    // A new byte of bits is fetched only when a bit is needed, so literal and offset bytes can lie
    // between two groups of bits.
    if (m_mask == 0) {
        m_bits = Byte();
        m_mask = 0x80;
    }
    const bool bit = (m_bits & m_mask) != 0;
    m_mask >>= 1;
    return bit;
}

std::uint8_t CZx0Decoder::Byte()
{
    if (m_at >= m_in->size())
        throw std::runtime_error("stream ends early");
    return (*m_in)[m_at++];
}

// Reads marker and data bits in turn, starting from value 1. In the forward formats marker 1 ends
// the code, so bits 0 1 1 give 3; backwards, marker 0 ends it. A firstBit of 0 or 1 replaces the
// first marker only.
unsigned CZx0Decoder::Elias(bool invert, int firstBit)
{
    const bool backwards = m_format == EZx0Format::Backwards;
    unsigned value = 1;
    for (;;) {
        const bool marker = firstBit >= 0 ? firstBit != 0 : Bit();
        firstBit = -1;
        if (marker != backwards)
            return value;
        // Stops the value before a further shift could overflow 32 bits.
        if (value > 0xFFFFFF)
            throw std::runtime_error("Elias code too long");
        value = value << 1 | ((Bit() != invert) ? 1U : 0U);
    }
}

// Reads from the first byte as given: unlike Decode, it does not reverse a backwards stream.
unsigned CZx0Decoder::ReadElias(const std::vector<std::uint8_t>& stream, bool backwards, bool invert)
{
    CZx0Decoder d(backwards ? EZx0Format::Backwards : EZx0Format::Classic);
    d.m_in = &stream;
    return d.Elias(invert);
}

std::vector<std::uint8_t> CZx0Decoder::Decode(const std::vector<std::uint8_t>& stream)
{
    const bool backwards = m_format == EZx0Format::Backwards;
    std::vector<std::uint8_t> input(stream);
    if (backwards)
        std::reverse(input.begin(), input.end());
    m_in = &input;
    m_at = 0;
    m_mask = 0;
    std::vector<std::uint8_t> out;
    std::size_t offset = 1;
    auto copy = [&](unsigned length) {
        if (offset > out.size())
            throw std::runtime_error("copy from before the start");
        // Reading byte by byte lets a copy overlap its own output: offset 1 repeats the last byte.
        for (unsigned i = 0; i < length; ++i)
            out.push_back(out[out.size() - offset]);
    };
    auto literal = [&]() {
        const unsigned length = Elias(false);
        for (unsigned i = 0; i < length; ++i)
            out.push_back(Byte());
    };
    literal();
    bool afterLiteral = true;
    for (;;) {
        if (!Bit()) {
            if (afterLiteral) {
                copy(Elias(false));
                afterLiteral = false;
            } else {
                literal();
                afterLiteral = true;
            }
            continue;
        }
        const unsigned high = Elias(m_format == EZx0Format::Current);
        // A high part of 256 is the end marker, and no offset byte follows it.
        if (high == 256)
            break;
        if (high > 256)
            throw std::runtime_error("offset out of range");
        const std::uint8_t lsb = Byte();
        // Seven bits of the byte are the offset's low part, stored complemented in the forward
        // formats: high 1 with byte 0xFE gives low 0 and offset 1. Bit 0 is already the first
        // marker of the length, which is why it goes to Elias below.
        const unsigned low = backwards ? lsb >> 1 : 127U - (lsb >> 1);
        offset = (high - 1) * 128 + low + 1;
        copy(Elias(false, lsb & 1) + 1);
        afterLiteral = false;
    }
    if (m_at != input.size())
        throw std::runtime_error("bytes after the end marker");
    if (backwards)
        std::reverse(out.begin(), out.end());
    return out;
}
