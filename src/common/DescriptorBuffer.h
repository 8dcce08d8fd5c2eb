// A stream buffer that writes to a descriptor the program was given, such as
// the one behind an output named /dev/stdout or /dev/fd/3: at the descriptor's
// own position and in its own mode (appending when it was opened so), the way
// standard output is written, never opened, emptied or replaced.
#pragma once

#include <streambuf>
#include <vector>

class CDescriptorBuffer : public std::streambuf {
public:
    CDescriptorBuffer();
    /// Writes through `descriptor` from now on.
    void Attach(int descriptor);
    /// Writes out what is buffered; false when this or an earlier write failed.
    bool Flush();

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;
    int sync() override;

private:
    int m_descriptor;
    std::vector<char> m_buffer;
    bool m_failed;
};
