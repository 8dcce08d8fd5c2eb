// Refuses allocations that cannot fit in the machine's physical memory.
// On Linux a huge allocation usually "succeeds" and the process is killed
// later when its pages are touched; asking first turns that into a clean
// std::bad_alloc that the driver reports.
#pragma once

#include <cstdint>

class CMemoryGuard {
public:
    /// Bytes of physical memory on this machine (0 when it cannot be told).
    static std::uint64_t PhysicalBytes();

    /// Throws std::bad_alloc when `count` items of `itemSize` bytes (checked
    /// for overflow) exceed the physical memory.
    static void Require(std::uint64_t count, std::uint64_t itemSize);
};
