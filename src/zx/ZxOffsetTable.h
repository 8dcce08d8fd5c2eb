// The index of raw output (-table with raw or tape output): the copies'
// bytes are kept as they are written through the table's stream buffer, each
// copy begun with StartCopy(); Write() puts one 2-byte word per copy, low
// byte first, its offset from the table's first byte, and then the bytes.
// The table owns the bytes it keeps; the stream it writes to stays the
// caller's.
#pragma once

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <vector>

#include "common/MemoryGuard.h"

class CZxOffsetTable : public std::streambuf {
public:
    /// The largest offset a word holds.
    static const std::uint64_t kMaxOffset = 65535;

    CZxOffsetTable();
    ~CZxOffsetTable() override;

    /// The bytes written from now on are the next copy.
    void StartCopy();
    std::size_t Copies() const { return m_starts.size(); }
    /// Writes the table and the bytes to `out`; throws COutputSizeException,
    /// writing nothing, when an offset exceeds kMaxOffset: "copy N starts at
    /// offset X, more than a 2-byte table entry holds (65535)", copies
    /// counted from 0 in the order written.
    void Write(std::ostream& out) const;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    std::vector<std::uint8_t> m_data;
    std::vector<std::uint64_t> m_starts;  ///< of each copy in m_data
    CMemoryGuard m_guard;
};
