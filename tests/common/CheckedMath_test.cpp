// Sizes at the edge of 64 bits: the last product and sum that fit, and the
// first that do not.
#include <gtest/gtest.h>

#include <cstdint>

#include "common/CheckedMath.h"

namespace {

// Each row of one table drives the checked product, the saturating product and the saturating sum,
// so all three are held to the same operands.
TEST(CheckedMath, ProductsAndSumsAtTheEdgeOf64Bits)
{
    // 2^32, so (half - 1) * (half + 1) is 2^64 - 1, which just fits, while half * half is 2^64,
    // one too many.
    const std::uint64_t half = std::uint64_t(1) << 32;
    const struct {
        std::uint64_t a, b;
        // Needed beside product, since kMaxSize there can be exact (1 * kMaxSize) or clamped (half
        // * half).
        bool productFits;
        std::uint64_t product, sum;
    } cases[] = {
        {0, kMaxSize, true, 0, kMaxSize},
        {kMaxSize, 0, true, 0, kMaxSize},
        {1, kMaxSize, true, kMaxSize, kMaxSize},
        {half - 1, half + 1, true, kMaxSize, 2 * half},
        {half, half, false, kMaxSize, 2 * half},
        {2, kMaxSize / 2, true, kMaxSize - 1, kMaxSize / 2 + 2},
        {2, kMaxSize / 2 + 1, false, kMaxSize, kMaxSize / 2 + 3},
        {kMaxSize - 5, 5, false, kMaxSize, kMaxSize},
        {kMaxSize - 5, 6, false, kMaxSize, kMaxSize},
        {kMaxSize - 6, 6, false, kMaxSize, kMaxSize},
        {kMaxSize - 7, 6, false, kMaxSize, kMaxSize - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " and " + std::to_string(c.b));
        // A marker no row expects as a product: a refused CheckedMul must leave it untouched.
        std::uint64_t product = 12345;
        EXPECT_EQ(c.productFits, CheckedMul(c.a, c.b, product));
        EXPECT_EQ(c.productFits ? c.product : 12345, product);
        EXPECT_EQ(c.product, SaturatingMul(c.a, c.b));
        EXPECT_EQ(c.sum, SaturatingAdd(c.a, c.b));
        EXPECT_EQ(c.sum, SaturatingAdd(c.b, c.a));
    }
}

}  // namespace
