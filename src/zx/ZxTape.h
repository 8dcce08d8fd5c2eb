// A tape image (.tap) of one CODE block that holds a run's raw output: the
// bytes written through Buffer() are kept, and Write() puts them on the tape
// as a header block and a data block, each a 2-byte length (low byte first)
// and its bytes. The tape owns the bytes it keeps; the stream it writes to
// stays the caller's.
#pragma once

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

class CZxTape : public std::streambuf {
public:
    /// The output does not fit one data block; the message says how many
    /// bytes it holds: "N bytes do not fit one tape block".
    class CExTooLarge : public std::runtime_error {
    public:
        explicit CExTooLarge(const std::string& message) : std::runtime_error(message) {}
    };

    /// The most bytes one block holds: its length, a 16-bit number, also
    /// counts the flag byte and the checksum.
    static const std::uint32_t kMaxData = 65533;

    /// `name`: 1 to 10 characters, padded with spaces to 10 on the tape;
    /// `origin`: the load address, 0..65535.
    CZxTape(const std::string& name, int origin);
    ~CZxTape() override;

    /// Bytes written so far; only the first kMaxData are kept.
    std::uint64_t Size() const { return m_size; }
    /// Writes both blocks to `out`; throws CExTooLarge, writing nothing,
    /// when more than kMaxData bytes were written.
    void Write(std::ostream& out) const;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    std::string m_name;
    int m_origin;
    std::vector<std::uint8_t> m_data;
    std::uint64_t m_size;
};
