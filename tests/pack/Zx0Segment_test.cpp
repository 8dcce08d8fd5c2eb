#include "pack/Zx0Segment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

int Elias(int v)
{
    int bits = 1;
    for (; v > 1; v >>= 1)
        bits += 2;
    return bits;
}

// The cheapest literals and repeats of `offset` from a state ending in a copy
// at `from` to one ending in a repeat at `to`, over every literal and every
// repeat: the plain search the folded rows must equal.
int PlainCost(const Bytes& d, int from, int to, int offset)
{
    const int inf = INT_MAX / 4;
    std::vector<int> match(static_cast<std::size_t>(to + 1), inf);
    std::vector<int> literal(static_cast<std::size_t>(to + 1), inf);
    match[static_cast<std::size_t>(from)] = 0;
    for (int p = from; p <= to; ++p) {
        const int m = match[static_cast<std::size_t>(p)];
        if (m < inf)
            for (int l = 1; p + l <= to; ++l)
                literal[static_cast<std::size_t>(p + l)] =
                    std::min(literal[static_cast<std::size_t>(p + l)], m + 1 + Elias(l) + 8 * l);
        const int lit = literal[static_cast<std::size_t>(p)];
        if (lit < inf)
            for (int l = 1; p + l <= to &&
                            d[static_cast<std::size_t>(p + l - 1)] == d[static_cast<std::size_t>(p + l - 1 - offset)];
                 ++l)
                match[static_cast<std::size_t>(p + l)] =
                    std::min(match[static_cast<std::size_t>(p + l)], lit + 1 + Elias(l));
    }
    return match[static_cast<std::size_t>(to)];
}

TEST(Zx0Segment, FindsTheCheapestLiteralsAndRepeatsOfItsOffset)
{
    std::mt19937 rng(25);
    int checked = 0;
    for (int round = 0; round < 3000; ++round) {
        const int size = 8 + static_cast<int>(rng() % 120);
        Bytes d(static_cast<std::size_t>(size));
        const unsigned symbols = 2 + rng() % 3;
        for (auto& b : d)
            b = static_cast<std::uint8_t>(rng() % symbols);
        const int offset = 1 + static_cast<int>(rng() % 6);
        const int from = offset + static_cast<int>(rng() % static_cast<unsigned>(size / 2));
        if (from + 2 > size)
            continue;
        const int to = from + 2 + static_cast<int>(rng() % static_cast<unsigned>(size - from - 1));
        const int cost = PlainCost(d, from, to, offset);
        if (cost == INT_MAX / 4)
            continue;  // no repeat ends at `to`
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<SZx0Block> blocks;
        CZx0Segment(d.data()).Blocks(from, to, offset, blocks);
        std::reverse(blocks.begin(), blocks.end());
        // The blocks cover from..to, literal and repeat in turn, each repeat
        // copying what the offset holds, at the plain search's cost.
        int at = from;
        int bits = 0;
        ASSERT_FALSE(blocks.empty());
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const SZx0Block& b = blocks[i];
            ASSERT_EQ(i % 2 == 0 ? EZx0Block::Literal : EZx0Block::Repeat, b.kind);
            ASSERT_GE(b.length, 1);
            if (b.kind == EZx0Block::Repeat) {
                for (int k = 0; k < b.length; ++k)
                    ASSERT_EQ(d[static_cast<std::size_t>(at + k)], d[static_cast<std::size_t>(at + k - offset)]);
            }
            bits += 1 + Elias(b.length) + (b.kind == EZx0Block::Literal ? 8 * b.length : 0);
            at += b.length;
        }
        EXPECT_EQ(to, at);
        EXPECT_EQ(blocks.back().kind, EZx0Block::Repeat);
        EXPECT_EQ(cost, bits);
        ++checked;
    }
    EXPECT_GT(checked, 1000);
}

}  // namespace
