// The numbering of frames into tiles: repeats take the number of the written
// frame they equal, new frames the next number, also when every hash collides.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "zx/TileSet.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint64_t SameHash(const std::uint8_t*, std::size_t)
{
    return 42;
}

struct SExpected {
    std::vector<std::uint32_t> tiles;
    std::vector<bool> repeats;
};

SExpected PlaceAll(CTileSet& set, const std::vector<Bytes>& frames)
{
    SExpected got;
    for (const Bytes& frame : frames) {
        const CTileSet::SPlacement placed = set.Place(frame);
        got.tiles.push_back(placed.tile);
        got.repeats.push_back(placed.repeat);
    }
    return got;
}

// Frames A B A C B C', where C' holds C's bytes and one more, and the empty
// frame twice: A=0 B=1 C=2 C'=3 empty=4.
const std::vector<Bytes> kFrames = {
    {1, 2}, {2, 1}, {1, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 9}, {2, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 9, 0}, {}, {}};

TEST(TileSet, RepeatsTakeTheNumberOfTheFrameTheyEqual)
{
    for (const bool collide : {false, true}) {
        SCOPED_TRACE(collide ? "every hash the same" : "the real hash");
        CTileSet set(true, kFrames.size(), collide ? &SameHash : &CTileSet::Hash);
        const SExpected got = PlaceAll(set, kFrames);
        EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 0, 2, 1, 3, 4, 4}), got.tiles);
        EXPECT_EQ((std::vector<bool>{false, false, true, false, true, false, false, true}), got.repeats);
        EXPECT_EQ(5u, set.TileCount());
        EXPECT_EQ(got.tiles, set.Map());
    }
}

TEST(TileSet, WithoutComparisonEveryFrameIsATileOfItsOwn)
{
    CTileSet set(false, kFrames.size());
    EXPECT_FALSE(set.Compares());
    const SExpected got = PlaceAll(set, kFrames);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}), got.tiles);
    EXPECT_EQ(std::vector<bool>(8, false), got.repeats);
    EXPECT_EQ(got.tiles, set.Map());

    // Without a map none is kept, and the numbering is the same.
    CTileSet noMap(true, 0);
    EXPECT_TRUE(noMap.Compares());
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 0, 2, 1, 3, 4, 4}), PlaceAll(noMap, kFrames).tiles);
    EXPECT_TRUE(noMap.Map().empty());
}

TEST(TileSet, ManyFramesGrowTheStoreAndKeepEveryNumber)
{
    // 3000 frames of 5 bytes, frame k equal to frame k mod 1000: the store
    // grows past its first room several times.
    CTileSet set(true, 3000);
    for (std::uint32_t k = 0; k < 3000; ++k) {
        const std::uint32_t v = k % 1000;
        const CTileSet::SPlacement placed =
            set.Place({static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), 7, 7, 7});
        ASSERT_EQ(v, placed.tile) << k;
        ASSERT_EQ(k >= 1000, placed.repeat) << k;
    }
    EXPECT_EQ(1000u, set.TileCount());
}

TEST(TileSet, HashTellsBytesAndLengthsApart)
{
    const std::uint8_t zeros[16] = {};
    const std::uint8_t one[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_NE(CTileSet::Hash(zeros, 15), CTileSet::Hash(zeros, 16));
    EXPECT_NE(CTileSet::Hash(zeros, 0), CTileSet::Hash(zeros, 1));
    EXPECT_NE(CTileSet::Hash(zeros, 16), CTileSet::Hash(one, 16));
    EXPECT_NE(CTileSet::Hash(zeros, 8), CTileSet::Hash(one + 8, 8));
    EXPECT_EQ(CTileSet::Hash(one, 16), CTileSet::Hash(one, 16));
}

}  // namespace
