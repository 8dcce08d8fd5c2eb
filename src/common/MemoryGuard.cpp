#include "common/MemoryGuard.h"

#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

#include "common/CheckedMath.h"
#include "common/Platform.h"

namespace {

// Single-threaded program: plain counters are enough.
std::uint64_t g_held = 0;
bool g_limitKnown = false;
std::uint64_t g_limit = 0;

// The memory available as the platform tells it. For the tests, the variable
// BITLOOM_TEST_AVAILABLE_BYTES (a decimal number of bytes) stands for it, so
// that a limit that comes from available memory can be tried on any machine.
std::uint64_t AvailableBytes()
{
    const char* test = std::getenv("BITLOOM_TEST_AVAILABLE_BYTES");
    if (test != nullptr && *test != '\0') {
        std::uint64_t bytes = 0;
        const char* c = test;
        for (; *c >= '0' && *c <= '9' && bytes <= (std::numeric_limits<std::uint64_t>::max() - 9) / 10; ++c)
            bytes = bytes * 10 + static_cast<std::uint64_t>(*c - '0');
        if (*c == '\0')
            return bytes;
    }
    return CPlatform::AvailableBytes();
}

}  // namespace

std::uint64_t CMemoryGuard::PhysicalBytes()
{
    return CPlatform::PhysicalBytes();
}

std::uint64_t CMemoryGuard::LimitBytes()
{
    // What the run holds is already gone from what is available.
    const std::uint64_t available = AvailableBytes();
    std::uint64_t limit = available == 0 ? 0 : available + g_held;
    const std::uint64_t asLimit = CPlatform::AddressSpaceLimit();
    if (asLimit != 0 && (limit == 0 || asLimit < limit))
        limit = asLimit;
    return limit;
}

std::uint64_t CMemoryGuard::HeldBytes()
{
    return g_held;
}

void CMemoryGuard::Require(std::uint64_t count, std::uint64_t itemSize)
{
    // Measured once: the run's own pages, touched later, must not shrink it.
    if (!g_limitKnown) {
        g_limit = LimitBytes();
        g_limitKnown = true;
    }
    const std::uint64_t limit = g_limit;
    if (limit == 0)
        return;  // nothing to compare with; let the allocator decide
    std::uint64_t bytes = 0;
    if (!CheckedMul(count, itemSize, bytes))
        throw std::bad_alloc();
    if (bytes > limit || g_held > limit - bytes)
        throw std::bad_alloc();
}

std::uint64_t CMemoryGuard::SetLimit(std::uint64_t limit)
{
    const std::uint64_t before = g_limitKnown ? g_limit : LimitBytes();
    g_limit = limit;
    g_limitKnown = true;
    return before;
}

CMemoryGuard::CMemoryGuard(std::uint64_t count, std::uint64_t itemSize)
{
    // Throws before the tally changes, so a refused guard leaves nothing to undo.
    Require(count, itemSize);
    m_bytes = count * itemSize;
    g_held += m_bytes;
}

CMemoryGuard::~CMemoryGuard()
{
    Release();
}

// The bytes change owner and the tally stays as it was.
CMemoryGuard::CMemoryGuard(CMemoryGuard&& other) noexcept : m_bytes(std::exchange(other.m_bytes, 0)) {}

CMemoryGuard& CMemoryGuard::operator=(CMemoryGuard&& other) noexcept
{
    if (this != &other) {
        Release();
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

void CMemoryGuard::Release()
{
    g_held -= m_bytes;
    // A second Release, or the destructor afterwards, then subtracts nothing.
    m_bytes = 0;
}
