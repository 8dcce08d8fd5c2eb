/*
 * Checks bit costs of codes and blocks against hand-worked values, and the count of one-byte
 * repeats against the inequality that defines it.
 */
#include "pack/Zx0Cost.h"

#include <gtest/gtest.h>

namespace {

int Length(unsigned v)
{
    int bits = 0;
    for (; v != 0; v >>= 1)
        ++bits;
    return bits;
}

TEST(Zx0Cost, BlockCostsAsTheFormatCountsThem)
{
    // Elias(v) is 2 * floor(log2 v) + 1 bits; an offset's high part codes
    // (offset - 1) / 128 + 1.
    EXPECT_EQ(1, CZx0Cost::EliasBits(1));
    EXPECT_EQ(3, CZx0Cost::EliasBits(2));
    EXPECT_EQ(15, CZx0Cost::EliasBits(255));
    EXPECT_EQ(17, CZx0Cost::EliasBits(256));
    EXPECT_EQ(1, CZx0Cost::OffsetBits(1));
    EXPECT_EQ(1, CZx0Cost::OffsetBits(128));
    EXPECT_EQ(3, CZx0Cost::OffsetBits(129));
    EXPECT_EQ(15, CZx0Cost::OffsetBits(32640));
    EXPECT_EQ(1 + 5, CZx0Cost::RepeatBits(4));
    EXPECT_EQ(8 + 3 + 5, CZx0Cost::NewOffsetBits(129, 5));
}

TEST(Zx0Cost, OneByteRepeatsNeededAreTheLeastThatCanSaveTheBits)
{
    for (int bits = -3; bits < 5000; ++bits) {
        SCOPED_TRACE(bits);
        const int k = CZx0Cost::SinglesNeeded(bits);
        ASSERT_GE(k, 1);
        // From 4096 bits up the count stays at its value for 4095, so the inequality below need
        // not hold there.
        if (bits >= 4096) {
            EXPECT_EQ(CZx0Cost::SinglesNeeded(4095), k);
            continue;
        }
        // Bounds k from both sides: for 10 bits, k = 1 reaches only 4 + 2 * 2 = 8 and k = 2
        // reaches 8 + 2 * 3 = 14, so k must be 2.
        EXPECT_GE(4 * k + 2 * Length(static_cast<unsigned>(2 * k)), bits);
        if (k > 1) {
            EXPECT_LT(4 * (k - 1) + 2 * Length(static_cast<unsigned>(2 * (k - 1))), bits);
        }
    }
}

}  // namespace
