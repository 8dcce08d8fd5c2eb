#include "common/PageBuffer.h"

#include <new>

#include "common/Platform.h"

CPageBuffer::CPageBuffer(std::size_t bytes) : m_size(bytes)
{
    if (bytes == 0)
        return;
    m_data = CPlatform::AllocatePages(bytes);
    if (m_data == nullptr)
        throw std::bad_alloc();
}

CPageBuffer::~CPageBuffer()
{
    CPlatform::FreePages(m_data, m_size);
}
