/*
 * Turns command-line arguments, handed one at a time to HandleArg(), into the settings of a
 * conversion run, and builds the help texts. An argument with a prefix is matched against the
 * switch table; the matching row says how ReadValue() checks the value and supplies the function
 * that stores it. A plain argument becomes the input name, then the output name. What is accepted
 * is also remembered by name with its argv index, which the combination rules use to pick the
 * argument to report. Failures travel through m_rejected, which the Parse functions set and
 * ReadValue() inspects.
 */
#include "cli/ZxOptions.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "cli/OutputFile.h"
#include "cli/ZxRules.h"

namespace {

// A name for a label or a C array: [A-Za-z_][A-Za-z0-9_]*, 1 to 64 characters.
bool IsLabelName(const std::string& name)
{
    if (name.empty() || name.size() > 64 || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name) {
        // Plain ASCII ranges give the same answer in every locale, and for negative chars, for
        // which isalnum is not defined.
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!word)
            return false;
    }
    return true;
}

// Reads what atoi would read: an optional "-", then digits up to the first
// non-digit (none give 0). False when the number does not fit in an int.
bool ReadInt(const std::string& text, int& result)
{
    std::string::size_type i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        i = 1;
    long long value = 0;
    // INT_MIN is widened before it is negated, since 2147483648 does not fit in an int. So
    // "-2147483648" is accepted and "2147483648" is not.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so value stays far below the range of long long however many
        // digits follow. On failure result keeps what the caller put there.
        if (value > limit)
            return false;
    }
    result = static_cast<int>(negative ? -value : value);
    return true;
}

}  // namespace

// These are the settings of a run without switches. Several start outside the range their switch
// accepts, so "not given" stays recognisable: m_attr, m_paper and m_org at -1, the frame counts
// and m_shift at 0. The help texts quote defaults such as 128 for both thresholds and must change
// with them.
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
      m_cellHeight(8),
      m_attrOrder(EZxAttrOrder::Follow),
      m_attrPlace(EZxAttrPlace::Copy),
      m_cOutput(false),
      m_brightThreshold(128),
      m_alphaThreshold(128),
      m_clearMasked(false),
      m_mirror(false),
      m_extendedHelp(false),
      m_colour(false),
      m_paper(-1),
      m_clash(EZxClash::Warn),
      m_fit(EZxFit::Count),
      m_dither(EZxDither::None),
      m_serpentine(false),
      m_diffuse(100),
      m_unique(false),
      m_zx0(false),
      m_zx0Format(EZx0Format::Current),
      m_table(false),
      m_tapeOutput(false),
      m_org(-1),
      m_loader(false)
{
}

CZxOptions::~CZxOptions() = default;

// Switches are tried before paths, so "/h" asks for help and is not taken as a file in the root
// folder.
void CZxOptions::HandleArg(std::string text, bool hadPrefix)
{
    if (!hadPrefix) {
        HandlePlain(text);
        return;
    }
    // Names and labels need the case the user typed, while matching needs lower case. Lowering
    // changes no positions, so an offset found in text also fits typed.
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

// A slot counts as free while its string is empty. The third name finds both taken and is
// rejected.
void CZxOptions::HandlePlain(const std::string& text)
{
    if (m_inputFile.empty()) {
        m_inputFile = text;
        Remember("input", text);
    } else if (m_outputFile.empty()) {
        m_outputFile = text;
        Remember("output", text);
    } else
        m_rejected = true;
}

// True means that a row matched, not that its value was good. A bad value shows in m_rejected, and
// HandleArg() then does not go on to try the argument as a path.
bool CZxOptions::HandleSwitch(const std::string& text, const std::string& typed)
{
    const SZxSwitch* row = CZxSwitches::Match(text);
    if (row == nullptr)
        return false;
    // A flag consumes the whole text, which leaves both substrings below empty.
    const std::size_t length = row->TakesValue() ? std::strlen(row->name) : text.size();
    SZxValue value;
    if (ReadValue(*row, text.substr(length), typed.substr(length), value)) {
        // Runs only on an accepted value, so store functions need no checks of their own, and a
        // rejected repeat leaves the earlier setting and its remembered index in place.
        row->store(*this, value);
        Remember(CZxSwitches::IndexKey(*row), typed.substr(length));
    }
    return true;
}

bool CZxOptions::ReadValue(const SZxSwitch& row, const std::string& value, const std::string& typed, SZxValue& read)
{
    // The Parse functions report failure only by setting m_rejected. It is cleared here so that
    // afterwards it speaks for this value alone, and the earlier state is merged back at the end.
    const bool wasRejected = m_rejected;
    m_rejected = false;
    switch (row.kind) {
    case EZxValue::None:
        break;
    case EZxValue::XY: {
        const std::pair<int, int> xy = ParseXY(value);
        read.first = xy.first;
        read.second = xy.second;
        break;
    }
    case EZxValue::Number: {
        read.first = ParseNumber(value, row.low, row.high);
        // On a number row the words narrow the range. For -shift= the range 2 to 8 lets 3 through,
        // but "3" is not among "2 4 8", so it is rejected. The parsed number is compared, so "04"
        // counts as 4.
        const std::vector<std::string> only = row.WordList();
        if (!only.empty() && std::find(only.begin(), only.end(), std::to_string(read.first)) == only.end())
            m_rejected = true;
        break;
    }
    case EZxValue::NumberPair: {
        // Splits at the first comma. With "4,1,2" the second half is "1,2", which ParseNumber()
        // rejects for its comma.
        const std::string::size_type comma = value.find(',');
        if (comma == std::string::npos) {
            m_rejected = true;
            break;
        }
        read.first = ParseNumber(value.substr(0, comma), row.low, row.high);
        read.second = ParseNumber(value.substr(comma + 1), row.low, row.high);
        break;
    }
    case EZxValue::Word: {
        const std::vector<std::string> words = row.WordList();
        const auto word = std::find(words.begin(), words.end(), value);
        if (word == words.end())
            m_rejected = true;
        // The position in the list is the value: "cells" in "rows cols cells" gives 2. An unknown
        // word gives the list's length, which is never stored because the value was rejected.
        read.first = static_cast<int>(word - words.begin());
        break;
    }
    case EZxValue::Label:
        if (!IsLabelName(typed))
            m_rejected = true;
        read.text = typed;
        break;
    case EZxValue::File:
        if (typed.empty())
            m_rejected = true;
        read.text = typed;
        break;
    // Bytes above 126 fail the test below whether char is signed or not: they are either negative
    // or too large.
    case EZxValue::TapeName: {
        // A tape header holds a name of 1 to 10 printable ASCII characters.
        const bool printable = std::all_of(typed.begin(), typed.end(), [](char c) { return c >= 32 && c <= 126; });
        if (typed.empty() || typed.size() > 10 || !printable)
            m_rejected = true;
        read.text = typed;
        break;
    }
    case EZxValue::Text:
        read.text = value;
        break;
    case EZxValue::Colour:
        // Writes m_maskColour directly instead of filling read, so the row's store function only
        // has to switch the mask colour on.
        ParseMaskColour(value);
        break;
    }
    const bool accepted = !m_rejected;
    // Recorded only when nothing was rejected before, so a later bad value cannot replace the
    // reason for an earlier one.
    if (!accepted && !wasRejected && row.valid != nullptr)
        m_rejectedValueReason = row.valid;
    m_rejected = m_rejected || wasRejected;
    return accepted;
}

void CZxOptions::Remember(const std::string& name, const std::string& typed)
{
    // A repeated switch overwrites its entry, which makes the last occurrence the one reported.
    SLast& last = m_last[name];
    last.index = m_argIndex;
    last.value = typed;
}

int CZxOptions::LastIndex(const std::string& name) const
{
    // Uses find, not operator[], so asking about a switch never adds an entry. Index 0 can mean
    // "not given" because argv[0] is the program's own name.
    const auto last = m_last.find(name);
    return last == m_last.end() ? 0 : last->second.index;
}

const std::string& CZxOptions::LastValue(const std::string& name) const
{
    // Static, because the function returns a reference that must outlive the call.
    static const std::string kNone;
    const auto last = m_last.find(name);
    return last == m_last.end() ? kNone : last->second.value;
}

// An empty half reads as 0, so ",5" gives 0 and 5. Callers must look at m_rejected, since a pair
// is returned on failure too.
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
    // Takes its words from the switch table, so a "-mask=" row must exist there, with its words in
    // the order of the enumerators.
    const std::vector<std::string> words = CZxSwitches::Find("-mask=")->WordList();
    const auto word = std::find(words.begin(), words.end(), value);
    if (word != words.end())
        return static_cast<EZxMaskFormat>(word - words.begin());
    m_rejected = true;
    return EZxMaskFormat::ImageOnly;
}

bool CZxOptions::ParseMaskColour(const std::string& value)
{
    static const char kDigits[] = "0123456789abcdef";
    // The whole value is checked before the first channel is written, so a bad digit cannot leave
    // a half-changed colour.
    if (value.size() != 3 || value.find_first_not_of(kDigits) != std::string::npos) {
        m_rejected = true;
        return false;
    }
    for (int channel = 0; channel < 3; ++channel) {
        const int digit = static_cast<int>(std::strchr(kDigits, value[channel]) - kDigits);
        // Each digit becomes the high nibble: "f80" gives 240, 128 and 0.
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

EZxForm CZxOptions::Form() const
{
    // The switches set at most one of these flags at a time, so the order of the tests does not
    // matter.
    if (m_cOutput)
        return EZxForm::C;
    if (m_tapeOutput)
        return EZxForm::Tape;
    return m_textOutput ? EZxForm::Text : EZxForm::Raw;
}

std::string CZxOptions::OutputName() const
{
    // The file rules take the empty name to mean that there is no output file to clash with.
    if (m_toStdout)
        return std::string();
    return COutputFile::ChooseName(m_inputFile, m_outputFile);
}

int CZxOptions::CheckCombinations(std::string& reason) const
{
    return CZxRules::Check(*this, reason);
}

std::string CZxOptions::ExtendedHelp() const
{
    const char* const kIndent = "\n                  ";
    std::string help = "Sheet, order and output flags:\n";
    std::vector<const SZxSwitch*> examples;
    for (const SZxSwitch& row : CZxSwitches::Rows()) {
        // Tested before the help text, so a row without help can still contribute an example.
        if (row.example)
            examples.push_back(&row);
        if (!row.help)
            continue;
        std::string label = row.label;
        // Pads short labels to 16 columns without cutting longer ones. With the two leading blanks
        // this matches kIndent, which lines up continuation lines.
        label.resize(std::max<std::size_t>(label.size(), 16), ' ');
        help += "  " + label;
        for (const char* c = row.help; *c; ++c)
            help += *c == '\n' ? std::string(kIndent) : std::string(1, *c);
        help += "\n";
    }
    help += "  -               As input name: read the PNG from standard input\n\nExamples:\n";
    // Examples follow their exampleAt numbers, not the table; equal numbers would keep table
    // order.
    std::stable_sort(examples.begin(), examples.end(),
                     [](const SZxSwitch* a, const SZxSwitch* b) { return a->exampleAt < b->exampleAt; });
    for (const SZxSwitch* row : examples)
        help += "  " + m_programName + " " + row->example + "\n";
    return help + "  convert art.gif png:- | " + m_programName + " -ostd -otxt -";
}

// Written by hand for the switches whose rows carry no help text. ExtendedHelp() lists the rows
// that do, so a new switch needs either a row with help or a line here.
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
