// The cheapest way from a copy of one offset at one position to a repeat of
// it at a later one through literals and repeats of that offset alone: what
// a long chain of such steps in the parse stands for once it has been
// folded into one node (doc/zx0-parse.md).
#pragma once

#include <cstdint>
#include <vector>

#include "pack/Zx0Block.h"

class CZx0Segment {
public:
    explicit CZx0Segment(const std::uint8_t* data) : m_data(data) {}

    /// Appends to `blocks`, last first, the cheapest literals and repeats of
    /// `offset` that go from a state ending in a copy at `from` to one
    /// ending in a repeat at `to`.
    void Blocks(int from, int to, int offset, std::vector<SZx0Block>& blocks);

private:
    const std::uint8_t* m_data;
    std::vector<int> m_match;    ///< per position: cheapest state ending in a repeat
    std::vector<int> m_literal;  ///< and in a literal
    std::vector<int> m_matchFrom;
    std::vector<int> m_literalFrom;
};
