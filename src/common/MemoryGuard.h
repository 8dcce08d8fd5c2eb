// Refuses allocations that cannot fit in the machine's memory. On Linux a huge
// allocation usually "succeeds" and the process is killed later when its pages
// are touched; asking first turns that into a clean std::bad_alloc that the
// driver reports.
//
// The guard counts what the run holds at once: an object of this class holds
// its bytes in a process-wide tally from construction to destruction, and a
// new request is refused when it plus the tally exceeds the limit: the memory
// available when the run first asked plus what it held then (or the
// address-space limit when that is lower).
#pragma once

#include <cstdint>

class CMemoryGuard {
public:
    /// Bytes of physical memory on this machine (0 when it cannot be told).
    static std::uint64_t PhysicalBytes();
    /// The most the run may hold: the memory available now plus what live
    /// guards hold, or the address-space limit of the process when that is
    /// lower (0 when neither can be told). The environment variable
    /// BITLOOM_TEST_AVAILABLE_BYTES, a decimal number, is a test hook that
    /// stands for the memory available.
    static std::uint64_t LimitBytes();
    /// Makes `limit` the limit that Require compares with from now on (0: none),
    /// instead of the one LimitBytes gave at the first request; returns the
    /// one before. For tests of the tally.
    static std::uint64_t SetLimit(std::uint64_t limit);
    /// Bytes held by live guards.
    static std::uint64_t HeldBytes();

    /// Throws std::bad_alloc when `count` items of `itemSize` bytes (checked
    /// for overflow), added to what live guards hold, exceed the limit.
    static void Require(std::uint64_t count, std::uint64_t itemSize);

    /// Holds nothing.
    CMemoryGuard() = default;
    /// Require(), then holds those bytes until destroyed or Release()d.
    CMemoryGuard(std::uint64_t count, std::uint64_t itemSize);
    ~CMemoryGuard();
    CMemoryGuard(CMemoryGuard&& other) noexcept;
    CMemoryGuard& operator=(CMemoryGuard&& other) noexcept;
    CMemoryGuard(const CMemoryGuard&) = delete;
    CMemoryGuard& operator=(const CMemoryGuard&) = delete;

    /// Gives the bytes back to the tally.
    void Release();
    std::uint64_t Bytes() const { return m_bytes; }

private:
    std::uint64_t m_bytes = 0;
};
