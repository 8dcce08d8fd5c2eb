// Compresses bytes into one ZX0 stream, the shortest the format allows for
// them (an exact optimal parse, not a greedy or pruned one). Knows bytes, not
// pictures. The packer owns only scratch memory, kept between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/Zx0Block.h"
#include "pack/Zx0Format.h"

class CZx0Packer {
public:
    explicit CZx0Packer(EZx0Format format) : m_format(format) {}

    /// Appends the stream of `size` bytes to `out`. An empty input has no
    /// stream (its first block would be an empty literal):
    /// std::invalid_argument.
    void Pack(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out);

    /// How many nodes and copies the parse may make before it collects and
    /// folds what it holds (0, the default: its own choice). Small rooms
    /// make short inputs take the paths that long ones take.
    void SetRoom(std::size_t room) { m_room = room; }

    /// The most memory the packer takes for a stream of `size` bytes (its
    /// parse and scratch; the input and the stream not counted).
    static std::uint64_t MemoryNeed(std::uint64_t size);

    /// The length in bits of the last stream before its last byte was padded.
    std::size_t Bits() const { return m_bits; }

    using EBlock = EZx0Block;
    using SBlock = SZx0Block;

    /// The cheapest block sequence for `size` bytes (at least 1), in order,
    /// and its length in bits with the end marker.
    std::size_t Parse(const std::uint8_t* data, std::size_t size, std::vector<SBlock>& blocks);

    /// Appends the stream of `blocks` over `data` (the bytes they cover, in
    /// that order) to `out`, in the packer's form, but for Backwards not yet
    /// reversed (Pack reverses the input before and the stream after it).
    void Write(const std::uint8_t* data, const std::vector<SBlock>& blocks, std::vector<std::uint8_t>& out) const;

private:
    EZx0Format m_format;
    std::size_t m_bits = 0;
    std::size_t m_room = 0;
    std::vector<std::uint8_t> m_reversed;
    std::vector<SBlock> m_blocks;
};
