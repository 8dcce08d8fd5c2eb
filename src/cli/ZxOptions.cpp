#include "cli/ZxOptions.h"

#include <climits>
#include <cstring>

namespace {

struct SSwitch {
    const char* name;
    bool isPrefix;  // "name=" followed by a value, else the whole text
    void (*apply)(CZxOptions& o, const std::string& value);
};

// Matched in this order; the first matching row wins.
const SSwitch kSwitches[] = {
    {"help", false, [](CZxOptions& o, const std::string&) { o.m_help = true; }},
    {"h", false, [](CZxOptions& o, const std::string&) { o.m_help = true; }},
    {"ss", false, [](CZxOptions& o, const std::string&) { o.m_silent = true; }},
    {"ver", false, [](CZxOptions& o, const std::string&) { o.m_version = true; }},
    {"pos=", true,
     [](CZxOptions& o, const std::string& v) {
         std::pair<int, int> xy = o.ParseXY(v);
         o.m_posX = xy.first;
         o.m_posY = xy.second;
     }},
    {"size=", true,
     [](CZxOptions& o, const std::string& v) {
         std::pair<int, int> xy = o.ParseXY(v);
         o.m_sizeX = xy.first;
         o.m_sizeY = xy.second;
     }},
    {"imask", false, [](CZxOptions& o, const std::string&) { o.m_invertMask = true; }},
    {"mask=", true, [](CZxOptions& o, const std::string& v) { o.m_maskFormat = o.ParseMaskFormat(v); }},
    {"ostd", false,
     [](CZxOptions& o, const std::string&) {
         o.m_silent = true;
         o.m_toStdout = true;
     }},
    {"otxt", false, [](CZxOptions& o, const std::string&) { o.m_textOutput = true; }},
    {"obin", false, [](CZxOptions& o, const std::string&) { o.m_textOutput = false; }},
    {"zz", false, [](CZxOptions& o, const std::string&) { o.m_zigZag = true; }},
    {"rtl", false, [](CZxOptions& o, const std::string&) { o.m_rightToLeft = true; }},
    {"ltr", false, [](CZxOptions& o, const std::string&) { o.m_rightToLeft = false; }},
    {"usd", false, [](CZxOptions& o, const std::string&) { o.m_upsideDown = true; }},
    {"mc=", true, [](CZxOptions& o, const std::string& v) { o.m_useMaskColour = o.ParseMaskColour(v); }},
    {"iimg", false, [](CZxOptions& o, const std::string&) { o.m_invertImage = true; }},
    {"odb=", true, [](CZxOptions& o, const std::string& v) { o.m_leadText = v; }},
    {"oapp", false, [](CZxOptions& o, const std::string&) { o.m_append = true; }},
    {"ohex", false, [](CZxOptions& o, const std::string&) { o.m_hexOutput = true; }},
    {"ohex=", true,
     [](CZxOptions& o, const std::string& v) {
         o.m_hexOutput = true;
         o.m_hexPrefix = v;
     }},
};

// Reads what atoi would read: an optional "-", then digits up to the first
// non-digit (none give 0). False when the number does not fit in an int.
bool ReadInt(const std::string& text, int& result)
{
    std::string::size_type i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        i = 1;
    long long value = 0;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > limit)
            return false;
    }
    result = static_cast<int>(negative ? -value : value);
    return true;
}

}  // namespace

CZxOptions::CZxOptions()
    : m_leadText("db "),
      m_hexPrefix("$"),
      m_posX(0),
      m_posY(0),
      m_sizeX(-1),
      m_sizeY(-1),
      m_maskColour{0, 0, 0, 0},
      m_useMaskColour(false),
      m_upsideDown(false),
      m_rightToLeft(false),
      m_zigZag(false),
      m_toStdout(false),
      m_textOutput(false),
      m_silent(false),
      m_version(false),
      m_invertImage(false),
      m_invertMask(false),
      m_append(false),
      m_hexOutput(false),
      m_maskFormat(ImageOnly)
{
}

CZxOptions::~CZxOptions() = default;

void CZxOptions::HandleArg(std::string text, bool hadPrefix)
{
    if (!hadPrefix) {
        HandlePlain(text);
        return;
    }
    const std::string typed = text;
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (HandleSwitch(text))
        return;
    // An absolute path such as /home/me/pic.png is no switch of ours.
    if (m_argPrefix == '/') {
        HandlePlain("/" + typed);
        return;
    }
    m_rejected = true;
}

void CZxOptions::HandlePlain(const std::string& text)
{
    if (m_inputFile.empty())
        m_inputFile = text;
    else if (m_outputFile.empty())
        m_outputFile = text;
    else
        m_rejected = true;
}

bool CZxOptions::HandleSwitch(const std::string& text)
{
    for (const SSwitch& row : kSwitches) {
        if (row.isPrefix) {
            const std::size_t length = std::strlen(row.name);
            if (text.compare(0, length, row.name) == 0) {
                row.apply(*this, text.substr(length));
                return true;
            }
        } else if (text == row.name) {
            row.apply(*this, std::string());
            return true;
        }
    }
    return false;
}

std::pair<int, int> CZxOptions::ParseXY(const std::string& value)
{
    if (value.find_first_not_of("0123456789,-") != std::string::npos)
        m_rejected = true;
    const std::string::size_type comma = value.find(',');
    if (comma == std::string::npos || comma != value.rfind(',')) {
        m_rejected = true;
        return {0, 0};
    }
    int x = 0;
    int y = 0;
    if (!ReadInt(value.substr(0, comma), x) || !ReadInt(value.substr(comma + 1), y))
        m_rejected = true;
    return {x, y};
}

MaskFormat CZxOptions::ParseMaskFormat(const std::string& value)
{
    static const char* const kKeywords[] = {"b", "m", "mb", "bm", "mmbb", "bbmm"};
    for (int code = 0; code < 6; ++code) {
        if (value == kKeywords[code])
            return static_cast<MaskFormat>(code);
    }
    m_rejected = true;
    return ImageOnly;
}

bool CZxOptions::ParseMaskColour(const std::string& value)
{
    static const char kDigits[] = "0123456789abcdef";
    if (value.size() != 3 || value.find_first_not_of(kDigits) != std::string::npos) {
        m_rejected = true;
        return false;
    }
    for (int channel = 0; channel < 3; ++channel) {
        const int digit = static_cast<int>(std::strchr(kDigits, value[channel]) - kDigits);
        m_maskColour[channel] = static_cast<std::uint8_t>(digit * 16);
    }
    return true;
}

std::string CZxOptions::Usage()
{
    return "Usage:\n  " + m_programName +
           " [-h|-help] [-ver] [-ss] [-pos=x,y] [-size=x,y] [-imask] [-mask=<mask>] [-ostd] [-otxt|-obin] "
           "[-ltr|rtl] [-zz] [-usd] [-ohex[=<$>]] [-oapp] input <output>\n"
           "\n"
           "Flags:\n"
           "  -h / -help      Display Help\n"
           "  -ver            Display Version information only\n"
           "  -ss             Silent operation\n"
           "  -pos=x,y        Origin of conversion image, may be negative 0,0 = top left\n"
           "  -size=x,y       Size of conversion image in pixels\n"
           "  -mask=<mask>    Mask format - one of:\n"
           "                    b    : Output only Image (default)\n"
           "                    m    : Output only Mask\n"
           "                    mb   : Alternate Mask and Image bytes\n"
           "                    bm   : Alternate Image and Mask bytes\n"
           "                    mmbb : Alternate Mask and Image lines\n"
           "                    bbmm : Alternate Image and Mask lines\n"
           "  -mc=rgb         Take mask from 3-char RGB value rather than alpha channel\n"
           "  -imask          Inverse mask. Default is Pixel On\n"
           "  -iimg           Inverse image. Default is White = On\n"
           "  -ostd           Send output to stdout rather than a file\n"
           "                  This option implies -ss to remove junk from output\n"
           "  -otxt           Output as text\n"
           "  -odb=<db>       Leading text when -otxt option used. Default is \"db \".\n"
           "                  \"-odb=\" will give no leading text in output.\n"
           "  -ohex[=<$>]     Set text output to Hex format, with optional leading char.\n"
           "                  Default output is decimal. Default leading hex char is \"$\".\n"
           "  -obin           Output as binary (default)\n"
           "  -oapp           Append output (default erases original output file)\n"
           "  -ltr|rtl        Set output left-to-right (default) or right-to-left\n"
           "  -zz             ZigZag Output (alternate ltr, rtl)\n"
           "  -usd            Upside down (output bottom line first)\n"
           "  input           Input PNG File\n"
           "  output          Output File. Defaults to \"input.out\" if not given.";
}
