#include "pack/Zx0Greedy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pack/Zx0Packer.h"
#include "support/Zx0Decoder.h"
#include "support/Zx0Reference.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes of the kinds the parse meets: noise of a few values, runs of 0 and
// 255, short patterns repeated, and copies from further back.
Bytes Mixed(std::mt19937& rng, int size)
{
    Bytes d;
    while (static_cast<int>(d.size()) < size) {
        switch (rng() % 4) {
        case 0:
            for (unsigned l = 1 + rng() % 12; l > 0; --l)
                d.push_back(static_cast<std::uint8_t>(rng() % 2 != 0 ? 0xFF : 0));
            break;
        case 1:
            d.insert(d.end(), 1 + rng() % 30, static_cast<std::uint8_t>(rng() % 3 == 0 ? 0xFF : 0));
            break;
        case 2:
            if (!d.empty()) {
                const std::size_t offset = rng() % d.size() + 1;
                for (unsigned l = 1 + rng() % 16; l > 0; --l)
                    d.push_back(d[d.size() - offset]);
            }
            break;
        default:
            for (unsigned l = 1 + rng() % 6; l > 0; --l)
                d.push_back(static_cast<std::uint8_t>(rng() % 5));
            break;
        }
    }
    d.resize(static_cast<std::size_t>(size));
    return d;
}

// The parse leaves out states by the quick parse's bits: they must be a
// stream of the bytes, and between any two positions the cheapest state of
// the plain search must rise by no more than they say.
TEST(Zx0Greedy, WritesTheBytesAndBoundsHowFarTheCheapestStateRises)
{
    std::mt19937 rng(2027);
    int bounded = 0;
    for (int round = 0; round < 120; ++round) {
        const Bytes data = Mixed(rng, 2 + static_cast<int>(rng() % 150));
        SCOPED_TRACE("round " + std::to_string(round));
        const int n = static_cast<int>(data.size());
        const CZx0Greedy greedy(data.data(), n);
        Bytes stream;
        CZx0Packer(EZx0Format::Current).Write(data.data(), greedy.Blocks(), stream);
        EXPECT_EQ(data, CZx0Decoder(EZx0Format::Current).Decode(stream));
        EXPECT_EQ(static_cast<std::size_t>(greedy.After(n) + 18 + 7) / 8, stream.size());
        const std::vector<int> cheapest = Zx0CheapestStates(data);
        for (int q = 1; q <= n; ++q) {
            if (greedy.Before(q) < 0)
                continue;
            for (int t = q; t <= n; ++t) {
                ASSERT_LE(cheapest[static_cast<std::size_t>(t)] - cheapest[static_cast<std::size_t>(q)],
                          greedy.After(t) - greedy.Before(q))
                    << "from " << q << " to " << t;
                ++bounded;
            }
            for (int e = q; e <= n; ++e)
                ASSERT_LE(greedy.After(e) - 6 * e, greedy.Rise(q));
        }
    }
    EXPECT_GT(bounded, 100000) << "few positions after a new offset of the quick parse";
}

}  // namespace
