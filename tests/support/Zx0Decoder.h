// A ZX0 decoder for the tests, written from the stream format alone: checks
// the packer's streams by unpacking them. Throws std::runtime_error on a
// stream that breaks the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/Zx0Format.h"

class CZx0Decoder {
public:
    explicit CZx0Decoder(EZx0Format format) : m_format(format) {}

    /// The bytes `stream` unpacks to. The stream must end exactly with its
    /// end marker's byte.
    std::vector<std::uint8_t> Decode(const std::vector<std::uint8_t>& stream);

    /// The value of one interlaced Elias code read from `stream` (for the
    /// tests of the codes themselves); `invert` as for an offset's high part.
    static unsigned ReadElias(const std::vector<std::uint8_t>& stream, bool backwards, bool invert);

private:
    bool Bit();
    std::uint8_t Byte();
    unsigned Elias(bool invert, int firstBit = -1);

    EZx0Format m_format;
    const std::vector<std::uint8_t>* m_in = nullptr;
    std::size_t m_at = 0;
    std::uint8_t m_bits = 0;
    unsigned m_mask = 0;
};
