#include "common/MemoryGuard.h"

#include <unistd.h>

#include <limits>
#include <new>

std::uint64_t CMemoryGuard::PhysicalBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

void CMemoryGuard::Require(std::uint64_t count, std::uint64_t itemSize)
{
    static const std::uint64_t physical = PhysicalBytes();
    if (physical == 0)
        return;  // nothing to compare with; let the allocator decide
    if (itemSize != 0 && count > std::numeric_limits<std::uint64_t>::max() / itemSize)
        throw std::bad_alloc();
    if (count * itemSize > physical)
        throw std::bad_alloc();
}
