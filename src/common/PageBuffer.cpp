#include "common/PageBuffer.h"

#include <sys/mman.h>

#include <new>

namespace {

const std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

CPageBuffer::CPageBuffer(std::size_t bytes) : m_size(bytes)
{
    if (bytes == 0)
        return;
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    m_data = block;
#ifdef MADV_HUGEPAGE
    if (bytes >= kHugePage)
        madvise(block, bytes, MADV_HUGEPAGE);  // advice only: without it, normal pages serve
#endif
}

CPageBuffer::~CPageBuffer()
{
    if (m_data != nullptr)
        munmap(m_data, m_size);
}
