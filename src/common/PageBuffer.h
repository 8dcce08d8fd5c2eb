// A block of zero-filled memory. A large one is taken straight from the
// kernel: a large raster costs no clearing pass, blocks below a huge page
// (2 MiB) have their pages made present at once where the system can, and
// very large blocks ask for transparent huge pages to cut page faults; a
// small one comes from the heap. The object owns the block and returns it on
// destruction.
#pragma once

#include <cstddef>

class CPageBuffer {
public:
    CPageBuffer() = default;
    /// Throws std::bad_alloc when the block cannot be had.
    explicit CPageBuffer(std::size_t bytes);
    ~CPageBuffer();
    CPageBuffer(const CPageBuffer&) = delete;
    CPageBuffer& operator=(const CPageBuffer&) = delete;

    void* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

private:
    /// Whether a block of `bytes` comes from the heap rather than the kernel.
    static bool FromHeap(std::size_t bytes);

    void* m_data = nullptr;
    std::size_t m_size = 0;
};
