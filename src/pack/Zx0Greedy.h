// A quick parse that takes the longest copy it finds at each step: a stream
// no shorter than the exact one, whose costs bound from above how much the
// cheapest state can grow between two positions (doc/zx0-parse.md, F8).
#pragma once

#include <cstdint>
#include <vector>

#include "pack/Zx0Block.h"

class CZx0Greedy {
public:
    /// For `size` bytes (at least 1) at `data`.
    CZx0Greedy(const std::uint8_t* data, int size);

    /// Its blocks, in order: a valid stream of the bytes.
    const std::vector<SZx0Block>& Blocks() const { return m_blocks; }
    /// The bits before the last new offset that starts at or before q
    /// (after the first byte), or -1. For q <= t, After(t) - Before(q) is
    /// at least the cheapest state at t less the cheapest at q.
    int Before(int q) const { return m_bound[static_cast<std::size_t>(q)]; }
    /// The bits up to the first block end at or after t.
    int After(int t) const { return m_boundAfter[static_cast<std::size_t>(t)]; }
    /// The most After(e) - 6 e for e from `from` on.
    int Rise(int from) const { return m_rise[static_cast<std::size_t>(from)]; }

private:
    void Parse(const std::uint8_t* data, int size);

    std::vector<SZx0Block> m_blocks;
    /// Per position: the bits before the last new offset starting there or
    /// before (-1: none yet), and the bits up to the first block end there
    /// or after.
    std::vector<int> m_bound;
    std::vector<int> m_boundAfter;
    std::vector<int> m_rise;
};
