// Writes blocks as the bits and bytes of one ZX0 stream in one of its three
// forms (doc/zx0-format.md).
#pragma once

#include <cstdint>
#include <vector>

#include "pack/Zx0Block.h"
#include "pack/Zx0Format.h"

class CZx0Writer {
public:
    explicit CZx0Writer(EZx0Format format) : m_format(format) {}

    /// Appends the stream of `blocks` over `data` (the bytes they cover, in
    /// that order) to `out`; for Backwards, `data` is the input reversed and
    /// the stream is not yet reversed.
    void Write(const std::uint8_t* data, const std::vector<SZx0Block>& blocks, std::vector<std::uint8_t>& out) const;

private:
    EZx0Format m_format;
};
