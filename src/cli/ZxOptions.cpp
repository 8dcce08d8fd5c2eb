#include "cli/ZxOptions.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>

#include "cli/OutputFile.h"
#include "common/Platform.h"

namespace {

struct SSwitch {
    const char* name;
    bool isPrefix;  // "name=" followed by a value, else the whole text
    // `value` is lowercased like the whole switch; `typed` is the same value
    // as it was typed, for the values that are names.
    void (*apply)(CZxOptions& o, const std::string& value, const std::string& typed);
};

// A name for a label or a C array: [A-Za-z_][A-Za-z0-9_]*, 1 to 64 characters.
bool IsLabelName(const std::string& name)
{
    if (name.empty() || name.size() > 64 || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!word)
            return false;
    }
    return true;
}

// Matched in this order; the first matching row wins.
const SSwitch kSwitches[] = {
    {"help", false, [](CZxOptions& o, const std::string&, const std::string&) { o.m_help = true; }},
    {"h", false, [](CZxOptions& o, const std::string&, const std::string&) { o.m_help = true; }},
    {"ss", false, [](CZxOptions& o, const std::string&, const std::string&) { o.m_silent = true; }},
    {"ver", false, [](CZxOptions& o, const std::string&, const std::string&) { o.m_version = true; }},
    {"pos=", true,
     [](CZxOptions& o, const std::string& v, const std::string&) {
         std::pair<int, int> xy = o.ParseXY(v);
         o.m_posX = xy.first;
         o.m_posY = xy.second;
     }},
    {"size=", true,
     [](CZxOptions& o, const std::string& v, const std::string&) {
         std::pair<int, int> xy = o.ParseXY(v);
         o.m_sizeX = xy.first;
         o.m_sizeY = xy.second;
     }},
    {"imask", false, [](CZxOptions& o, const std::string&, const std::string&) { o.m_invertMask = true; }},
    {"mask=", true,
     [](CZxOptions& o, const std::string& v, const std::string&) { o.m_maskFormat = o.ParseMaskFormat(v); }},
    {"ostd", false,
     [](CZxOptions& o, const std::string&, const std::string&) {
         o.m_silent = true;
         o.m_toStdout = true;
     }},
    {"otxt", false,
     [](CZxOptions& o, const std::string&, const std::string&) {
         o.m_textOutput = true;
         o.m_cOutput = false;
         o.m_tapeOutput = false;
     }},
    {"obin", false,
     [](CZxOptions& o, const std::string&, const std::string&) {
         o.m_textOutput = false;
         o.m_cOutput = false;
         o.m_tapeOutput = false;
     }},
    {"zz", false, [](CZxOptions& o, const std::string&, const std::string&) { o.m_zigZag = true; }},
    {"rtl", false, [](CZxOptions& o, const std::string&, const std::string&) { o.m_rightToLeft = true; }},
    {"ltr", false, [](CZxOptions& o, const std::string&, const std::string&) { o.m_rightToLeft = false; }},
    {"usd", false, [](CZxOptions& o, const std::string&, const std::string&) { o.m_upsideDown = true; }},
    {"mc=", true,
     [](CZxOptions& o, const std::string& v, const std::string&) { o.m_useMaskColour = o.ParseMaskColour(v); }},
    {"iimg", false, [](CZxOptions& o, const std::string&, const std::string&) { o.m_invertImage = true; }},
    {"odb=", true, [](CZxOptions& o, const std::string& v, const std::string&) { o.m_numberForm.leadText = v; }},
    {"oapp", false, [](CZxOptions& o, const std::string&, const std::string&) { o.m_append = true; }},
    {"ohex", false, [](CZxOptions& o, const std::string&, const std::string&) { o.m_numberForm.hex = true; }},
    {"ohex=", true,
     [](CZxOptions& o, const std::string& v, const std::string&) {
         o.m_numberForm.hex = true;
         o.m_numberForm.hexPrefix = v;
     }},
    // "--help" and "--version" arrive here as "-help" and "-version".
    {"-help", false,
     [](CZxOptions& o, const std::string&, const std::string&) {
         o.m_help = true;
         o.m_extendedHelp = true;
     }},
    {"-version", false, [](CZxOptions& o, const std::string&, const std::string&) { o.m_version = true; }},
    {"frames=", true,
     [](CZxOptions& o, const std::string& v, const std::string&) {
         const std::string::size_type comma = v.find(',');
         if (comma == std::string::npos) {
             o.m_rejected = true;
             return;
         }
         o.m_framesX = o.ParseNumber(v.substr(0, comma), 1, 4096);
         o.m_framesY = o.ParseNumber(v.substr(comma + 1), 1, 4096);
         o.m_framesIndex = o.m_argIndex;
     }},
    {"shift=", true,
     [](CZxOptions& o, const std::string& v, const std::string&) {
         o.m_shift = o.ParseNumber(v, 2, 8);
         if (o.m_shift != 2 && o.m_shift != 4 && o.m_shift != 8)
             o.m_rejected = true;
         o.m_shiftIndex = o.m_argIndex;
     }},
    {"order=", true,
     [](CZxOptions& o, const std::string& v, const std::string&) {
         if (v == "rows")
             o.m_order = EZxOrder::Rows;
         else if (v == "cols")
             o.m_order = EZxOrder::Cols;
         else if (v == "cells")
             o.m_order = EZxOrder::Cells;
         else if (v == "screen")
             o.m_order = EZxOrder::Screen;
         else if (v == "rcs")
             o.m_order = EZxOrder::Rcs;
         else
             o.m_rejected = true;
         o.m_orderIndex = o.m_argIndex;
     }},
    {"attr=", true,
     [](CZxOptions& o, const std::string& v, const std::string&) {
         o.m_attr = o.ParseNumber(v, 0, 255);
         o.m_attrIndex = o.m_argIndex;
     }},
    {"label=", true,
     [](CZxOptions& o, const std::string&, const std::string& typed) {
         if (!IsLabelName(typed))
             o.m_rejected = true;
         o.m_label = typed;
         o.m_labelIndex = o.m_argIndex;
     }},
    {"oc", false,
     [](CZxOptions& o, const std::string&, const std::string&) {
         o.m_cOutput = true;
         o.m_tapeOutput = false;
     }},
    {"bright=", true,
     [](CZxOptions& o, const std::string& v, const std::string&) {
         o.m_brightThreshold = o.ParseNumber(v, 0, 256);
         o.m_brightIndex = o.m_argIndex;
     }},
    {"alpha=", true,
     [](CZxOptions& o, const std::string& v, const std::string&) { o.m_alphaThreshold = o.ParseNumber(v, 0, 255); }},
    {"preview=", true,
     [](CZxOptions& o, const std::string&, const std::string& typed) {
         if (typed.empty())
             o.m_rejected = true;
         o.m_previewFile = typed;
         o.m_previewIndex = o.m_argIndex;
     }},
    {"clear", false, [](CZxOptions& o, const std::string&, const std::string&) { o.m_clearMasked = true; }},
    {"mirror", false, [](CZxOptions& o, const std::string&, const std::string&) { o.m_mirror = true; }},
    {"colour", false, [](CZxOptions& o, const std::string&, const std::string&) { o.SetColour(); }},
    {"color", false, [](CZxOptions& o, const std::string&, const std::string&) { o.SetColour(); }},
    {"paper=", true,
     [](CZxOptions& o, const std::string& v, const std::string&) {
         o.m_paper = o.ParseNumber(v, 0, 7);
         o.m_paperIndex = o.m_argIndex;
     }},
    {"clash=", true,
     [](CZxOptions& o, const std::string& v, const std::string&) {
         if (v == "warn")
             o.m_clash = EZxClash::Warn;
         else if (v == "error")
             o.m_clash = EZxClash::Error;
         else if (v == "ignore")
             o.m_clash = EZxClash::Ignore;
         else
             o.m_rejected = true;
         o.m_clashIndex = o.m_argIndex;
     }},
    {"unique", false,
     [](CZxOptions& o, const std::string&, const std::string&) {
         o.m_unique = true;
         o.m_uniqueIndex = o.m_argIndex;
     }},
    {"map=", true,
     [](CZxOptions& o, const std::string&, const std::string& typed) {
         if (typed.empty())
             o.m_rejected = true;
         o.m_mapFile = typed;
         o.m_mapIndex = o.m_argIndex;
     }},
    {"zx0", false, [](CZxOptions& o, const std::string&, const std::string&) { o.SetZx0(EZx0Format::Current); }},
    {"zx0=", true,
     [](CZxOptions& o, const std::string& v, const std::string&) {
         if (v == "v1")
             o.SetZx0(EZx0Format::Classic);
         else if (v == "back")
             o.SetZx0(EZx0Format::Backwards);
         else
             o.m_rejected = true;
     }},
    {"table", false,
     [](CZxOptions& o, const std::string&, const std::string&) {
         o.m_table = true;
         o.m_tableIndex = o.m_argIndex;
     }},
    {"oh=", true,
     [](CZxOptions& o, const std::string&, const std::string& typed) {
         if (typed.empty())
             o.m_rejected = true;
         o.m_headerFile = typed;
         o.m_headerIndex = o.m_argIndex;
     }},
    {"otap=", true,
     [](CZxOptions& o, const std::string&, const std::string& typed) {
         // A tape header holds a name of 1 to 10 printable ASCII characters.
         const bool printable = std::all_of(typed.begin(), typed.end(), [](char c) { return c >= 32 && c <= 126; });
         if (typed.empty() || typed.size() > 10 || !printable)
             o.m_rejected = true;
         o.m_tapName = typed;
         o.m_tapeOutput = true;
         o.m_textOutput = false;
         o.m_cOutput = false;
         o.m_tapIndex = o.m_argIndex;
     }},
    {"org=", true,
     [](CZxOptions& o, const std::string& v, const std::string&) {
         o.m_org = o.ParseNumber(v, 0, 65535);
         o.m_orgIndex = o.m_argIndex;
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

// The folder part of a file name and the name within it. The folder keeps
// its last separator only where it is a root ("/", "C:\"), since a folder
// name that ends in one cannot be looked up everywhere.
std::pair<std::string, std::string> SplitName(const std::string& name)
{
    const std::string::size_type slash = name.find_last_of(CPlatform::PathSeparators());
    if (slash == std::string::npos)
        return {".", name};
    std::string folder = name.substr(0, slash);
    if (folder.empty() || folder.back() == ':')
        folder = name.substr(0, slash + 1);
    return {folder, name.substr(slash + 1)};
}

// Whether two names reach one file: the same name, the same existing file, or
// (for files that do not exist yet, such as an output this run creates) the
// same name in the same folder, each after following its links to where they
// end (a dangling link names the file it would create). A link loop reaches
// no file; writing it fails on its own.
bool NamesSameFile(const std::string& a, const std::string& b)
{
    if (a == b || CPlatform::SameFile(a, b))
        return true;
    std::string endA, endB;
    if (!CPlatform::ResolveLinks(a, endA) || !CPlatform::ResolveLinks(b, endB))
        return false;
    if (endA == endB || CPlatform::SameFile(endA, endB))
        return true;
    const std::pair<std::string, std::string> first = SplitName(endA);
    const std::pair<std::string, std::string> second = SplitName(endB);
    return first.second == second.second && CPlatform::SameFile(first.first, second.first);
}

}  // namespace

CZxOptions::CZxOptions()
    : m_posX(0),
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
      m_maskFormat(EZxMaskFormat::ImageOnly),
      m_framesX(0),
      m_framesY(0),
      m_shift(0),
      m_order(EZxOrder::Rows),
      m_attr(-1),
      m_cOutput(false),
      m_brightThreshold(128),
      m_alphaThreshold(128),
      m_clearMasked(false),
      m_mirror(false),
      m_extendedHelp(false),
      m_colour(false),
      m_paper(-1),
      m_clash(EZxClash::Warn),
      m_unique(false),
      m_zx0(false),
      m_zx0Format(EZx0Format::Current),
      m_table(false),
      m_tapeOutput(false),
      m_org(-1),
      m_framesIndex(0),
      m_shiftIndex(0),
      m_orderIndex(0),
      m_attrIndex(0),
      m_labelIndex(0),
      m_previewIndex(0),
      m_inputIndex(0),
      m_outputIndex(0),
      m_brightIndex(0),
      m_colourIndex(0),
      m_paperIndex(0),
      m_clashIndex(0),
      m_uniqueIndex(0),
      m_mapIndex(0),
      m_zx0Index(0),
      m_tableIndex(0),
      m_headerIndex(0),
      m_tapIndex(0),
      m_orgIndex(0)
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
    if (HandleSwitch(text, typed))
        return;
    // A lone "-" as the input name reads standard input; anywhere else it is
    // no argument of ours.
    if (text.empty() && m_argPrefix == '-' && m_inputFile.empty()) {
        HandlePlain("-");
        return;
    }
    // An absolute path such as /home/me/pic.png is no switch of ours.
    if (m_argPrefix == '/') {
        HandlePlain("/" + typed);
        return;
    }
    m_rejected = true;
}

void CZxOptions::HandlePlain(const std::string& text)
{
    if (m_inputFile.empty()) {
        m_inputFile = text;
        m_inputIndex = m_argIndex;
    } else if (m_outputFile.empty()) {
        m_outputFile = text;
        m_outputIndex = m_argIndex;
    } else
        m_rejected = true;
}

bool CZxOptions::HandleSwitch(const std::string& text, const std::string& typed)
{
    for (const SSwitch& row : kSwitches) {
        if (row.isPrefix) {
            const std::size_t length = std::strlen(row.name);
            if (text.compare(0, length, row.name) == 0) {
                row.apply(*this, text.substr(length), typed.substr(length));
                return true;
            }
        } else if (text == row.name) {
            row.apply(*this, std::string(), std::string());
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

EZxMaskFormat CZxOptions::ParseMaskFormat(const std::string& value)
{
    static const char* const kKeywords[] = {"b", "m", "mb", "bm", "mmbb", "bbmm"};
    for (int code = 0; code < 6; ++code) {
        if (value == kKeywords[code])
            return static_cast<EZxMaskFormat>(code);
    }
    m_rejected = true;
    return EZxMaskFormat::ImageOnly;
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

int CZxOptions::ParseNumber(const std::string& value, int low, int high)
{
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) {
        m_rejected = true;
        return low;
    }
    long long number = 0;
    for (char c : value) {
        number = number * 10 + (c - '0');
        if (number > high)
            break;  // out of range already; also keeps long digit strings from overflowing
    }
    if (number < low || number > high) {
        m_rejected = true;
        return low;
    }
    return static_cast<int>(number);
}

void CZxOptions::SetColour()
{
    m_colour = true;
    m_colourIndex = m_argIndex;
}

void CZxOptions::SetZx0(EZx0Format format)
{
    m_zx0 = true;
    m_zx0Format = format;
    m_zx0Index = m_argIndex;
}

EZxForm CZxOptions::Form() const
{
    if (m_cOutput)
        return EZxForm::C;
    if (m_tapeOutput)
        return EZxForm::Tape;
    return m_textOutput ? EZxForm::Text : EZxForm::Raw;
}

std::string CZxOptions::OutputName() const
{
    if (m_toStdout)
        return std::string();
    return COutputFile::ChooseName(m_inputFile, m_outputFile);
}

int CZxOptions::CheckCombinations(std::string& reason) const
{
    // Each rule gives the argument to name and why it cannot stand.
    auto reject = [&reason](int index, const char* why) {
        reason = why;
        return index;
    };
    reason.clear();
    if (m_paperIndex != 0 && !m_colour)
        return reject(m_paperIndex, "-paper= needs -colour");
    if (m_clashIndex != 0 && !m_colour)
        return reject(m_clashIndex, "-clash= needs -colour");
    if (m_colour) {
        // The line went wrong at the later argument of the first pair.
        if (m_attrIndex != 0)
            return reject(std::max(m_colourIndex, m_attrIndex),
                          "-colour takes the attributes from the picture, not -attr=");
        if (m_shiftIndex != 0)
            return reject(std::max(m_colourIndex, m_shiftIndex),
                          "pre-shifted copies straddle colour cells: -colour takes no -shift=");
        if (m_brightIndex != 0)
            return reject(std::max(m_colourIndex, m_brightIndex), "-colour sets bits by colour: it takes no -bright=");
    }
    if (CZxLineOrder::WholeScreen(m_order) && (m_framesIndex != 0 || m_shiftIndex != 0)) {
        // The line went wrong at the later of -order= and the first of the two.
        int other = m_framesIndex;
        if (other == 0 || (m_shiftIndex != 0 && m_shiftIndex < other))
            other = m_shiftIndex;
        return reject(std::max(m_orderIndex, other), m_order == EZxOrder::Rcs
                                                         ? "-order=rcs is one whole screen: no -frames= or -shift="
                                                         : "-order=screen is one whole screen: no -frames= or -shift=");
    }
    const EZxForm form = Form();
    if (m_labelIndex != 0 && (form == EZxForm::Raw || form == EZxForm::Tape))
        return reject(m_labelIndex, "labels need -otxt or -oc");
    if (m_inputFile == "-" && m_outputFile.empty() && !m_toStdout)
        return reject(m_inputIndex, "standard input needs an output name or -ostd");

    // The files a run writes besides its output must each be a file of their
    // own: neither the input, nor the output, nor one another.
    const bool stdinInput = m_inputFile == "-";  // compared with what descriptor 0 reads
    const std::string output = OutputName();
    // A default output name comes from the input name.
    const int outputIndex = m_outputIndex != 0 ? m_outputIndex : m_inputIndex;
    struct SOtherFile {
        const std::string* name;
        int index;
    };
    auto clashIndex = [&](const std::string& name, int index, std::initializer_list<SOtherFile> others) {
        if (name == m_inputFile ||
            (stdinInput ? CPlatform::IsStandardInput(name) : CPlatform::SameFile(name, m_inputFile)))
            return std::max(index, m_inputIndex);
        if (!output.empty() && NamesSameFile(name, output))
            return std::max(index, outputIndex);
        for (const SOtherFile& other : others) {
            if (other.index != 0 && NamesSameFile(name, *other.name))
                return std::max(index, other.index);
        }
        return 0;
    };
    if (m_previewIndex != 0) {
        if (const int index = clashIndex(m_previewFile, m_previewIndex, {}))
            return reject(index, "the preview needs a file of its own");
    }
    if (m_mapIndex != 0) {
        // The map is named itself, wherever the file it clashes with stands.
        if (clashIndex(m_mapFile, m_mapIndex, {{&m_previewFile, m_previewIndex}}) != 0)
            return reject(m_mapIndex, "the map needs a file of its own");
    }
    if (m_headerIndex != 0) {
        if (const int index =
                clashIndex(m_headerFile, m_headerIndex, {{&m_previewFile, m_previewIndex}, {&m_mapFile, m_mapIndex}}))
            return reject(index, "the header needs a file of its own");
    }
    if (m_tableIndex != 0 && (form == EZxForm::Raw || form == EZxForm::Tape))
        return reject(m_tableIndex, "a table needs -otxt or -oc");
    if (m_tableIndex != 0 && form == EZxForm::Text && m_labelIndex == 0)
        return reject(m_tableIndex, "a table in text needs -label=");
    if (m_headerIndex != 0 && form != EZxForm::C)
        return reject(m_headerIndex, "a header needs -oc");
    if (m_orgIndex != 0 && form != EZxForm::Tape)
        return reject(m_orgIndex, "-org= needs -otap=");
    return 0;
}

std::string CZxOptions::ExtendedHelp() const
{
    static const char* const kExamples[] = {
        " -frames=4,1 -shift=8 -mask=mb -otxt -label=walk walk.png walk.asm",
        " -preview=check.png -frames=8,2 -mirror -mask=mb sheet.png",
        " -oc -oh=ship.h -order=cols -clear -mask=mb ship.png ship.c",
        " -order=cells -bright=100 -alpha=0 font.png font.bin",
        " -order=screen -colour title.png title.scr",
        " -order=cells -colour -paper=0 -clash=error font.png font.bin",
        " -frames=32,24 -colour -unique -map=level.map -otxt -label=tile level.png tiles.asm",
        " -order=rcs -colour -zx0 title.png title.zx0",
        " -oc -oh=walk.h -table -frames=4,1 -mask=mb walk.png walk.c",
        " -order=screen -colour -otap=title -org=16384 title.png title.tap",
        " -order=screen -attr=7 mono.png mono.scr",
    };
    std::string help =
        "Sheet, order and output flags:\n"
        "  -frames=c,r     Convert a grid of c by r frames (1..4096 each), row by row\n"
        "  -shift=n        Write n pre-shifted copies of every frame (2, 4 or 8)\n"
        "  -order=<order>  Byte order: rows (default), cols, cells, screen or rcs\n"
        "  -attr=n         Attribute lines of value n (0..255) after every copy\n"
        "  -label=NAME     Label line before each copy (text), or the C array name\n"
        "  -oc             Output as C source: one const unsigned char array per copy\n"
        "  -bright=n       Bitmap bit 1 when brightness >= n (0..256, default 128)\n"
        "  -alpha=n        Mask bit 1 when alpha <= n (0..255, default 128)\n"
        "  -preview=FILE   Also write a PNG picture of the converted planes\n"
        "  -clear          Bitmap bit 0 wherever the mask bit is 1\n"
        "  -mirror         Mirror every frame left to right before converting it\n"
        "  -colour         Bitmap and attributes from the picture's colours (or -color)\n"
        "  -paper=n        With -colour: a cell holding colour n (0..7) takes it as paper\n"
        "  -clash=<mode>   With -colour, a cell one attribute cannot show: warn\n"
        "                  (default), error (nothing is written) or ignore\n"
        "  -unique         Write a frame that repeats an earlier frame only once\n"
        "  -map=FILE       Also write the map: every frame's number among those written\n"
        "  -zx0[=v1|back]  Every copy as one ZX0 stream (v1: classic, back: backwards)\n"
        "  -table          After the copies, a table of their addresses and sizes\n"
        "  -oh=FILE        With -oc: also write a C header declaring the arrays\n"
        "  -otap=NAME      Output as a tape file of one CODE block NAME (1..10 chars)\n"
        "  -org=n          With -otap=: load address (default 32768, 16384 for screens)\n"
        "  --help          Display Help with this list\n"
        "  --version       Display Version information only, as -ver\n"
        "  -               As input name: read the PNG from standard input\n"
        "\n"
        "Examples:\n";
    for (const char* example : kExamples)
        help += "  " + m_programName + example + "\n";
    return help + "  convert art.gif png:- | " + m_programName + " -ostd -otxt -";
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
