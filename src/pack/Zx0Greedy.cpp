#include "pack/Zx0Greedy.h"

#include <algorithm>
#include <climits>

#include "pack/Zx0Cost.h"

namespace {

/// How many earlier places of the same three bytes each step looks at.
constexpr int kTries = 32;
constexpr int kHashBits = 16;

int Hash(const std::uint8_t* at)
{
    const std::uint32_t key = static_cast<std::uint32_t>(at[0]) << 16 | static_cast<std::uint32_t>(at[1]) << 8 | at[2];
    return static_cast<int>((key * 2654435761U) >> (32 - kHashBits));
}

int BlockBits(const SZx0Block& block, bool first)
{
    switch (block.kind) {
    case EZx0Block::Literal:
        return (first ? 0 : 1) + CZx0Cost::EliasBits(static_cast<unsigned>(block.length)) + 8 * block.length;
    case EZx0Block::Repeat:
        return CZx0Cost::RepeatBits(block.length);
    case EZx0Block::NewOffset:
        break;
    }
    return CZx0Cost::NewOffsetBits(block.offset, block.length);
}

}  // namespace

CZx0Greedy::CZx0Greedy(const std::uint8_t* data, int size)
{
    Parse(data, size);
    // The bits before each block and after it, spread over the positions.
    const std::size_t ends = static_cast<std::size_t>(size) + 1;
    m_bound.assign(ends, -1);
    m_boundAfter.assign(ends, 0);
    int pos = 0;
    int bits = 0;
    int lastNew = -1;
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
        const SZx0Block& block = m_blocks[i];
        if (block.kind == EZx0Block::NewOffset)
            lastNew = bits;
        const int end = pos + block.length;
        const int after = bits + BlockBits(block, i == 0);
        // Positions after the block's first up to its end: the new offset
        // (if it is one) starts before them; the block ends at or after them.
        m_bound[static_cast<std::size_t>(pos)] = block.kind == EZx0Block::NewOffset ? bits : lastNew;
        for (int p = pos + 1; p < end; ++p)
            m_bound[static_cast<std::size_t>(p)] = lastNew;
        for (int p = pos + 1; p <= end; ++p)
            m_boundAfter[static_cast<std::size_t>(p)] = after;
        pos = end;
        bits = after;
    }
    m_bound[ends - 1] = lastNew;
    m_rise.assign(ends, 0);
    int most = INT_MIN;
    for (std::size_t e = ends; e-- > 0;) {
        most = std::max(most, m_boundAfter[e] - 6 * static_cast<int>(e));
        m_rise[e] = most;
    }
}

void CZx0Greedy::Parse(const std::uint8_t* data, int size)
{
    // Each step: a repeat of the last offset right after a literal where it
    // copies about as far as the longest new offset, else the longest new
    // offset where it costs less than its bytes as a literal, else one more
    // literal byte.
    std::vector<int> head(std::size_t{1} << kHashBits, -1);
    std::vector<int> chain(static_cast<std::size_t>(size), -1);
    const auto add = [&](int p) {
        if (p + 2 < size) {
            int& first = head[static_cast<std::size_t>(Hash(data + p))];
            chain[static_cast<std::size_t>(p)] = first;
            first = p;
        }
    };
    const auto matchLength = [&](int p, int from) {
        int length = 0;
        while (p + length < size && data[p + length] == data[from + length])
            ++length;
        return length;
    };
    int literal = 0;
    int lastOffset = 1;
    const auto endLiteral = [&]() {
        if (literal > 0)
            m_blocks.push_back({EZx0Block::Literal, literal, 0});
        literal = 0;
    };
    for (int p = 0; p < size;) {
        int best = 0;
        int bestOffset = 0;
        if (p > 0 && p + 2 < size) {
            int tries = 0;
            for (int x = head[static_cast<std::size_t>(Hash(data + p))];
                 x >= 0 && p - x <= CZx0Cost::kMaxOffset && tries < kTries;
                 x = chain[static_cast<std::size_t>(x)], ++tries) {
                const int length = matchLength(p, x);
                if (length > best) {
                    best = length;
                    bestOffset = p - x;
                }
            }
        }
        const int repeat = literal > 0 && p >= lastOffset ? matchLength(p, p - lastOffset) : 0;
        int step = 0;
        if (repeat > 0 && (repeat + 2 >= best || repeat >= 8)) {
            endLiteral();
            m_blocks.push_back({EZx0Block::Repeat, repeat, 0});
            step = repeat;
        } else if (best >= 2 && CZx0Cost::NewOffsetBits(bestOffset, best) <= 8 * best) {
            endLiteral();
            m_blocks.push_back({EZx0Block::NewOffset, best, bestOffset});
            lastOffset = bestOffset;
            step = best;
        } else {
            ++literal;
            step = 1;
        }
        for (int i = 0; i < step; ++i)
            add(p + i);
        p += step;
    }
    endLiteral();
}
