// A tape image (.tap) of one CODE block that holds a run's raw output: the
// bytes written through the tape's stream buffer are kept, and Write() puts
// them on the tape as a header block and a data block, each a 2-byte length
// (low byte first) and its bytes; with a loader, a BASIC program that loads
// them goes first. The tape owns the bytes it keeps; the stream it writes to
// stays the caller's.
#pragma once

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "common/Exceptions.h"

class CZxTape : public std::streambuf {
public:
    /// The output does not fit one data block, or not below the top of
    /// memory from its origin; the message says how many bytes it holds:
    /// "N bytes do not fit one tape block", "N bytes at ORG pass the top of
    /// memory".
    class CExTooLarge : public COutputSizeException {
    public:
        explicit CExTooLarge(const std::string& message) : COutputSizeException(message) {}
    };

    /// The most bytes one block holds: its length, a 16-bit number, also
    /// counts the flag byte and the checksum.
    static const std::uint32_t kMaxData = 65533;
    /// The first address past the machine's 64 KiB: a block loaded at an
    /// origin ends at most here.
    static const std::uint32_t kMemoryTop = 65536;

    /// `name`: 1 to 10 characters, padded with spaces to 10 on the tape;
    /// `origin`: the load address, 0..65535.
    CZxTape(const std::string& name, int origin);
    ~CZxTape() override;

    /// Puts a BASIC program named as the CODE block before it, which LOAD ""
    /// loads and starts at its line 10: LOAD ""SCREEN$ where `screen` says the
    /// data are a display file, the origin is 16384 and the data are 6,144 or
    /// 6,912 bytes (the most SCREEN$ takes); otherwise LOAD ""CODE, after
    /// CLEAR origin - 1 for an origin of 24001 or more, so that BASIC's own
    /// memory stays below the data.
    void SetLoader(bool screen);

    /// The loader's program for `origin`: the one line 10, its number high
    /// byte first, then the length of the rest low byte first, the tokens and
    /// the line end 0x0D.
    static std::vector<std::uint8_t> LoaderProgram(bool screenLoad, int origin);

    /// Bytes written so far; only the first kMaxData are kept.
    std::uint64_t Size() const { return m_size; }
    /// Writes the blocks to `out`; throws CExTooLarge, writing nothing,
    /// when more than kMaxData bytes were written, or the origin and their
    /// length pass kMemoryTop.
    void Write(std::ostream& out) const;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    std::string m_name;
    int m_origin;
    bool m_loader = false;
    bool m_screen = false;
    std::vector<std::uint8_t> m_data;
    std::uint64_t m_size;
};
