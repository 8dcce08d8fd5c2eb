// The memory tally: a request is refused when it, added to what the live
// guards already hold, passes the limit; held bytes go back when a guard
// goes. The limit is set by the test, so the sums are exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "common/MemoryGuard.h"

namespace {

class MemoryGuard : public ::testing::Test {
protected:
    void SetUp() override { m_before = CMemoryGuard::SetLimit(CMemoryGuard::HeldBytes() + 1000); }
    void TearDown() override { CMemoryGuard::SetLimit(m_before); }
    std::uint64_t m_before = 0;
};

TEST_F(MemoryGuard, RequestCountsWhatIsAlreadyHeld)
{
    EXPECT_NO_THROW(CMemoryGuard::Require(1000, 1)) << "exactly the limit fits";
    EXPECT_THROW(CMemoryGuard::Require(1001, 1), std::bad_alloc);
    {
        CMemoryGuard held(600, 1);
        EXPECT_NO_THROW(CMemoryGuard::Require(400, 1));
        EXPECT_THROW(CMemoryGuard::Require(401, 1), std::bad_alloc) << "600 held + 401 > 1000";
        EXPECT_THROW(CMemoryGuard(2, 201), std::bad_alloc);
        CMemoryGuard more(4, 100);
        EXPECT_THROW(CMemoryGuard::Require(1, 1), std::bad_alloc) << "all 1000 are held";
    }
    EXPECT_NO_THROW(CMemoryGuard::Require(1000, 1)) << "the bytes went back with the guards";
    // count * size past 64 bits is refused, not wrapped to a small request.
    EXPECT_THROW(CMemoryGuard::Require(std::uint64_t{1} << 33, std::uint64_t{1} << 31), std::bad_alloc);
}

TEST(MemoryGuardLimit, IsTheMemoryAvailableNotTheMachinesTotal)
{
    const std::uint64_t limit = CMemoryGuard::LimitBytes();
    EXPECT_GT(limit, 0u);
    EXPECT_LE(limit, CMemoryGuard::PhysicalBytes() + CMemoryGuard::HeldBytes());
}

#ifndef _WIN32
// The test hook stands for the memory available; what is not a decimal
// number leaves the machine's own figure.
TEST(MemoryGuardLimit, TestHookSetsTheMemoryAvailable)
{
    ASSERT_EQ(0, setenv("BITLOOM_TEST_AVAILABLE_BYTES", "123456789", 1));
    const std::uint64_t hooked = CMemoryGuard::LimitBytes();
    ASSERT_EQ(0, setenv("BITLOOM_TEST_AVAILABLE_BYTES", "12x", 1));
    const std::uint64_t notANumber = CMemoryGuard::LimitBytes();
    ASSERT_EQ(0, unsetenv("BITLOOM_TEST_AVAILABLE_BYTES"));
    const std::uint64_t machine = CMemoryGuard::LimitBytes();
    // An address-space limit below it wins, as it does over the machine's.
    EXPECT_EQ(std::min<std::uint64_t>(123456789 + CMemoryGuard::HeldBytes(), machine), hooked);
    // The machine's figure moves while other programs run: the two
    // readings need only be near each other, and far from the hook's 12.
    const std::uint64_t apart = machine > notANumber ? machine - notANumber : notANumber - machine;
    EXPECT_LT(apart, machine / 8 + (std::uint64_t{64} << 20));
    EXPECT_GT(notANumber, std::uint64_t{1} << 20);
}
#endif

}  // namespace
