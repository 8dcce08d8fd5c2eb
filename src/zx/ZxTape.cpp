#include "zx/ZxTape.h"

#include <algorithm>

namespace {

const std::uint8_t kHeaderFlag = 0x00;
const std::uint8_t kDataFlag = 0xFF;
const std::uint8_t kCodeType = 3;
const std::size_t kNameBytes = 10;
// The second parameter of a CODE header, which the ROM does not read for
// CODE but every tape of CODE carries.
const int kCodeParameter = 32768;

void PutWord(std::vector<std::uint8_t>& block, std::uint32_t value)
{
    block.push_back(static_cast<std::uint8_t>(value & 0xFF));
    block.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// The block's length, then the block with the XOR of all its bytes after it.
void PutBlock(std::ostream& out, std::vector<std::uint8_t>& block)
{
    std::uint8_t check = 0;
    for (const std::uint8_t b : block)
        check ^= b;
    block.push_back(check);
    std::vector<std::uint8_t> length;
    PutWord(length, static_cast<std::uint32_t>(block.size()));
    out.write(reinterpret_cast<const char*>(length.data()), 2);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
}

}  // namespace

CZxTape::CZxTape(const std::string& name, int origin) : m_name(name), m_origin(origin), m_size(0) {}

CZxTape::~CZxTape() = default;

CZxTape::int_type CZxTape::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    xsputn(&byte, 1);
    return c;
}

std::streamsize CZxTape::xsputn(const char* s, std::streamsize n)
{
    // Past one block's worth only the count goes on: the run fails anyway,
    // and needs no memory for a picture that was never going to fit.
    const std::uint64_t room = m_size < kMaxData ? kMaxData - m_size : 0;
    const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(room, static_cast<std::uint64_t>(n)));
    m_data.insert(m_data.end(), reinterpret_cast<const std::uint8_t*>(s),
                  reinterpret_cast<const std::uint8_t*>(s) + kept);
    m_size += static_cast<std::uint64_t>(n);
    return n;
}

void CZxTape::Write(std::ostream& out) const
{
    if (m_size > kMaxData)
        throw CExTooLarge(std::to_string(m_size) + " bytes do not fit one tape block");

    std::vector<std::uint8_t> header = {kHeaderFlag, kCodeType};
    std::string name = m_name.substr(0, kNameBytes);
    name.resize(kNameBytes, ' ');
    header.insert(header.end(), name.begin(), name.end());
    PutWord(header, static_cast<std::uint32_t>(m_size));
    PutWord(header, static_cast<std::uint32_t>(m_origin));
    PutWord(header, kCodeParameter);
    PutBlock(out, header);

    std::vector<std::uint8_t> data;
    data.reserve(m_data.size() + 2);
    data.push_back(kDataFlag);
    data.insert(data.end(), m_data.begin(), m_data.end());
    PutBlock(out, data);
}
