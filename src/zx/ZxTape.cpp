#include "zx/ZxTape.h"

#include <algorithm>

namespace {

const std::uint8_t kHeaderFlag = 0x00;
const std::uint8_t kDataFlag = 0xFF;
const std::uint8_t kProgramType = 0;
const std::uint8_t kCodeType = 3;
const std::size_t kNameBytes = 10;
// The loader's one line, which its header names as the line to start at.
const int kLoaderLine = 10;
// BASIC's memory reaches past 23,755; code that loads lower than this leaves
// RAMTOP where it is.
const int kLowestClearOrigin = 24001;
const int kScreenOrigin = 16384;
const std::uint32_t kScreenBitmap = 6144;
const std::uint32_t kScreenWithAttributes = 6912;

// BASIC's tokens and the characters around them.
const std::uint8_t kLoad = 0xEF;
const std::uint8_t kClear = 0xFD;
const std::uint8_t kCode = 0xAF;
const std::uint8_t kScreen = 0xAA;
const std::uint8_t kQuote = 0x22;
const std::uint8_t kColon = 0x3A;
const std::uint8_t kNumber = 0x0E;  // the five bytes of the number's value follow
const std::uint8_t kEnter = 0x0D;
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

// The header block of a file: flag, type, the name padded with spaces, the
// data's length and the two parameters, each low byte first.
std::vector<std::uint8_t> Header(std::uint8_t type, const std::string& name, std::uint32_t length, std::uint32_t first,
                                 std::uint32_t second)
{
    std::vector<std::uint8_t> header = {kHeaderFlag, type};
    std::string padded = name.substr(0, kNameBytes);
    padded.resize(kNameBytes, ' ');
    header.insert(header.end(), padded.begin(), padded.end());
    PutWord(header, length);
    PutWord(header, first);
    PutWord(header, second);
    return header;
}

void PutData(std::ostream& out, const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint8_t> data;
    data.reserve(bytes.size() + 2);
    data.push_back(kDataFlag);
    data.insert(data.end(), bytes.begin(), bytes.end());
    PutBlock(out, data);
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

void CZxTape::SetLoader(bool screen)
{
    m_loader = true;
    m_screen = screen;
}

std::vector<std::uint8_t> CZxTape::LoaderProgram(bool screenLoad, int origin)
{
    std::vector<std::uint8_t> tokens;
    if (!screenLoad && origin >= kLowestClearOrigin) {
        // CLEAR n: the number's digits as typed, then its value in the
        // five-byte form of a small integer (0, sign 0, low, high, 0).
        const int n = origin - 1;
        const std::string digits = std::to_string(n);
        tokens.push_back(kClear);
        tokens.insert(tokens.end(), digits.begin(), digits.end());
        tokens.insert(tokens.end(), {kNumber, 0x00, 0x00, static_cast<std::uint8_t>(n & 0xFF),
                                     static_cast<std::uint8_t>((n >> 8) & 0xFF), 0x00, kColon});
    }
    tokens.insert(tokens.end(), {kLoad, kQuote, kQuote, screenLoad ? kScreen : kCode, kEnter});

    std::vector<std::uint8_t> line = {static_cast<std::uint8_t>(kLoaderLine >> 8),
                                      static_cast<std::uint8_t>(kLoaderLine & 0xFF)};
    PutWord(line, static_cast<std::uint32_t>(tokens.size()));
    line.insert(line.end(), tokens.begin(), tokens.end());
    return line;
}

void CZxTape::Write(std::ostream& out) const
{
    if (m_size > kMaxData)
        throw CExTooLarge(std::to_string(m_size) + " bytes do not fit one tape block");
    // A block that runs past the last address wraps round to address 0 on
    // loading, over the system's own memory.
    if (static_cast<std::uint64_t>(m_origin) + m_size > kMemoryTop)
        throw CExTooLarge(std::to_string(m_size) + " bytes at " + std::to_string(m_origin) + " pass the top of memory");

    if (m_loader) {
        const bool screenLoad =
            m_screen && m_origin == kScreenOrigin && (m_size == kScreenBitmap || m_size == kScreenWithAttributes);
        const std::vector<std::uint8_t> program = LoaderProgram(screenLoad, m_origin);
        const std::uint32_t length = static_cast<std::uint32_t>(program.size());
        // No variables: the program's length is also where they would start.
        std::vector<std::uint8_t> header = Header(kProgramType, m_name, length, kLoaderLine, length);
        PutBlock(out, header);
        PutData(out, program);
    }

    std::vector<std::uint8_t> header = Header(kCodeType, m_name, static_cast<std::uint32_t>(m_size),
                                              static_cast<std::uint32_t>(m_origin), kCodeParameter);
    PutBlock(out, header);
    PutData(out, m_data);
}
