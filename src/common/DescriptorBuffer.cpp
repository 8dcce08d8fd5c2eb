/*
 * Gathers output in one buffer and writes it out when that fills, on sync, or before a long run;
 * destruction flushes nothing, so Flush or a sync must come last.
 */
#include "common/DescriptorBuffer.h"

#include "common/Platform.h"

namespace {

const std::size_t kBufferBytes = 64 * 1024;

}  // namespace

CDescriptorBuffer::CDescriptorBuffer() : m_descriptor(-1), m_failed(false) {}

void CDescriptorBuffer::Attach(int descriptor)
{
    m_descriptor = descriptor;
    m_buffer.resize(kBufferBytes);
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
}

bool CDescriptorBuffer::Flush()
{
    const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
    // After a failed write no other is tried, and setp below drops the pending bytes.
    if (pending > 0 && !m_failed && !CPlatform::WriteToDescriptor(m_descriptor, pbase(), pending))
        m_failed = true;
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    return !m_failed && m_descriptor >= 0;
}

CDescriptorBuffer::int_type CDescriptorBuffer::overflow(int_type c)
{
    if (!Flush())
        return traits_type::eof();
    // An eof argument asks only for the flush; otherwise the emptied buffer has room for c.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize CDescriptorBuffer::xsputn(const char* data, std::streamsize count)
{
    // Into an empty buffer, 65535 bytes are copied; 65536 go straight out.
    if (count < epptr() - pptr())
        return std::streambuf::xsputn(data, count);
    // Long runs go straight out, after what is buffered.
    if (!Flush() || !CPlatform::WriteToDescriptor(m_descriptor, data, static_cast<std::size_t>(count))) {
        m_failed = true;
        return 0;
    }
    return count;
}

int CDescriptorBuffer::sync()
{
    return Flush() ? 0 : -1;
}
