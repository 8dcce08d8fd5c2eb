// Records of the parse in chunks of fixed size, numbered from 0: growing
// never moves or copies the ones made, and shrinking gives the chunks past
// the end back, so that the memory held follows the records held.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

template <class T>
class CZx0Pool {
public:
    std::size_t size() const { return m_size; }

    /// A new record at the end, numbered size() - 1, for the caller to fill
    /// in place: a record built aside and copied in would be read back
    /// whole before its fields are all stored, which stalls the copy.
    T& grow()
    {
        if ((m_size & kMask) == 0 && (m_size >> kShift) == m_chunks.size())
            m_chunks.emplace_back(new T[kChunk]);
        T& record = m_chunks[m_size >> kShift][m_size & kMask];
        ++m_size;
        return record;
    }
    T& operator[](std::size_t i) { return m_chunks[i >> kShift][i & kMask]; }
    const T& operator[](std::size_t i) const { return m_chunks[i >> kShift][i & kMask]; }

    /// Keeps the first `size` records.
    void shrink(std::size_t size)
    {
        m_size = size;
        m_chunks.resize((size + kMask) >> kShift);
    }

private:
    static constexpr std::size_t kShift = 16;
    static constexpr std::size_t kChunk = std::size_t{1} << kShift;
    static constexpr std::size_t kMask = kChunk - 1;

    std::vector<std::unique_ptr<T[]>> m_chunks;
    std::size_t m_size = 0;
};
