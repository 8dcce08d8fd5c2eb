#include "common/PageBuffer.h"

#include <cstdlib>
#include <new>

#include "common/Platform.h"

namespace {

// Below this a block comes from the heap: a mapping of its own would cost two
// system calls and a page fault for a few bytes (a sprite's raster), and
// clearing that little is nothing. Kept under the heap's own mapping
// threshold, so such a block shares pages the heap already has.
const std::size_t kHeapBytes = std::size_t{32} << 10;

}  // namespace

bool CPageBuffer::FromHeap(std::size_t bytes)
{
    return bytes < kHeapBytes;
}

CPageBuffer::CPageBuffer(std::size_t bytes) : m_size(bytes)
{
    if (bytes == 0)
        return;
    m_data = FromHeap(bytes) ? std::calloc(bytes, 1) : CPlatform::AllocatePages(bytes);
    if (m_data == nullptr)
        throw std::bad_alloc();
}

CPageBuffer::~CPageBuffer()
{
    if (FromHeap(m_size))
        std::free(m_data);
    else
        CPlatform::FreePages(m_data, m_size);
}
