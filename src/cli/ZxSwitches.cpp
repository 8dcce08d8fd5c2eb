/*
 * Defines the switches the command line accepts as one table, and the lookups over it. A row joins
 * a name without its leading dash, the kind of value it takes, the limits on that value, a
 * function that stores it in CZxOptions, and help text. CZxOptions finds a row with Match(), reads
 * the value as the row's kind says, and calls the row's store function only if the value was
 * accepted. The combination rules look rows up with Find(), by the name as the user writes it. The
 * help list and the completion words come from the same rows.
 */
#include "cli/ZxSwitches.h"

#include <cstring>
#include <sstream>
#include <type_traits>

#include "cli/ZxOptions.h"

namespace {

using FStore = SZxSwitch::FStore;

// How the rows store their values: each sets one field of the options from
// the value its kind read, or to one fixed value.
template <auto Member, auto Value>
void Put(CZxOptions& o, const SZxValue&)
{
    // The value read is ignored. For -mc= the colour has already been written while it was parsed,
    // so this only turns m_useMaskColour on.
    o.*Member = Value;
}

// The number has passed the row's range, and its word list if it has one, before this is called. A
// row must therefore state limits that suit its field.
template <auto Member>
void PutNumber(CZxOptions& o, const SZxValue& v)
{
    o.*Member = v.first;
}

// The first number goes to the first member named: -frames=4,1 sets m_framesX to 4 and m_framesY
// to 1.
template <auto First, auto Second>
void PutPair(CZxOptions& o, const SZxValue& v)
{
    o.*First = v.first;
    o.*Second = v.second;
}

// A word row's words are listed in the order of the field's enumerators.
template <auto Member>
void PutWord(CZxOptions& o, const SZxValue& v)
{
    using Field = std::remove_reference_t<decltype(o.*Member)>;
    // The cast is unchecked, so a row's words and its enum must be changed together. In "warn
    // error ignore" the word "error" has position 1, which is EZxClash::Error; swapping two words
    // would silently swap their meanings.
    o.*Member = static_cast<Field>(v.first);
}

// The rows that use this are of the Label, File and TapeName kinds, whose text keeps the case as
// typed. File names need that on file systems that tell cases apart.
template <auto Member>
void PutText(CZxOptions& o, const SZxValue& v)
{
    o.*Member = v.text;
}

// Lets one switch have two effects, which run in the order given and see the same value. -otap=
// uses it to keep the tape name and choose the tape form; -ostd uses it to turn on silence along
// with standard output.
template <FStore First, FStore Second>
void Both(CZxOptions& o, const SZxValue& v)
{
    First(o, v);
    Second(o, v);
}

// The output form switches replace one another: the last one given counts.
template <EZxForm Form>
void PutForm(CZxOptions& o, const SZxValue&)
{
    // All three flags are written each time, so an earlier choice is always cleared. After "-oc
    // -otxt" only m_textOutput is true, and Raw is the state with none set. A tape name from an
    // earlier -otap= stays stored but has no say in Form().
    o.m_textOutput = Form == EZxForm::Text;
    o.m_cOutput = Form == EZxForm::C;
    o.m_tapeOutput = Form == EZxForm::Tape;
}

// The text arrives in lower case, as Text values do. It may be empty: "-odb=" removes the lead
// text altogether.
void PutLeadText(CZxOptions& o, const SZxValue& v)
{
    o.m_numberForm.leadText = v.text;
}

// Leaves the prefix alone, so "-ohex=# -ohex" still writes "#" before the numbers.
void PutHex(CZxOptions& o, const SZxValue&)
{
    o.m_numberForm.hex = true;
}

// An empty value is accepted and gives hex numbers without a prefix. Hex is turned on here too, so
// -ohex= works without a separate -ohex.
void PutHexPrefix(CZxOptions& o, const SZxValue& v)
{
    o.m_numberForm.hex = true;
    o.m_numberForm.hexPrefix = v.text;
}

void PutZx0(CZxOptions& o, const SZxValue&)
{
    o.m_zx0 = true;
    // Set explicitly so that the last form given wins: "-zx0=v1 -zx0" ends with the current form.
    o.m_zx0Format = EZx0Format::Current;
}

// "v1" and "back", the forms other than the current one.
void PutZx0Word(CZxOptions& o, const SZxValue& v)
{
    o.m_zx0 = true;
    // The position cannot be cast as in PutWord(), because the words leave out the current form.
    // "v1" is at 0 and "back" at 1, and a third word would need a case of its own here.
    o.m_zx0Format = v.first == 0 ? EZx0Format::Classic : EZx0Format::Backwards;
}

// Makes a row that must match the whole argument. Its name must not end in "=", since that alone
// makes TakesValue() treat the row as one with a value.
constexpr SZxSwitch Flag(const char* name, FStore store)
{
    return SZxSwitch{name, EZxValue::None, store};
}

// The name must end in "=", because the kind plays no part in matching. Limits, words and help are
// added by the chained calls in the table.
constexpr SZxSwitch Value(const char* name, EZxValue kind, FStore store)
{
    return SZxSwitch{name, kind, store};
}

using O = CZxOptions;

// Matched in this order; the first matching row wins. No text matches two
// rows: a value switch ends in "=" and no whole switch holds one. The rows
// that carry --help lines are listed in the order --help gives them.
const std::vector<SZxSwitch> kSwitches = {
    Flag("help", Put<&O::m_help, true>),
    Flag("h", Put<&O::m_help, true>),
    Flag("ss", Put<&O::m_silent, true>),
    Flag("ver", Put<&O::m_version, true>),
    Value("pos=", EZxValue::XY, PutPair<&O::m_posX, &O::m_posY>),
    Value("size=", EZxValue::XY, PutPair<&O::m_sizeX, &O::m_sizeY>),
    Flag("imask", Put<&O::m_invertMask, true>),
    Value("mask=", EZxValue::Word, PutWord<&O::m_maskFormat>).Words("b m mb bm mmbb bbmm"),
    Flag("ostd", Both<Put<&O::m_silent, true>, Put<&O::m_toStdout, true>>),
    Flag("otxt", PutForm<EZxForm::Text>).ChoosesForm(),
    Flag("obin", PutForm<EZxForm::Raw>).ChoosesForm(),
    Flag("zz", Put<&O::m_zigZag, true>),
    Flag("rtl", Put<&O::m_rightToLeft, true>),
    Flag("ltr", Put<&O::m_rightToLeft, false>),
    Flag("usd", Put<&O::m_upsideDown, true>),
    Value("mc=", EZxValue::Colour, Put<&O::m_useMaskColour, true>),
    Flag("iimg", Put<&O::m_invertImage, true>),
    Value("odb=", EZxValue::Text, PutLeadText),
    Flag("oapp", Put<&O::m_append, true>),
    Flag("ohex", PutHex),
    Value("ohex=", EZxValue::Text, PutHexPrefix),
    Value("frames=", EZxValue::NumberPair, PutPair<&O::m_framesX, &O::m_framesY>)
        .Range(1, 4096)
        .Valid("two numbers c,r from 1 to 4096")
        .Help("-frames=c,r", "Convert a grid of c by r frames (1..4096 each), row by row")
        .Example(1, "-frames=4,1 -shift=8 -mask=mb -otxt -label=walk walk.png walk.asm"),
    Value("shift=", EZxValue::Number, PutNumber<&O::m_shift>)
        .Range(2, 8)
        .Words("2 4 8")
        .Valid("2, 4 or 8")
        .Help("-shift=n", "Write n pre-shifted copies of every frame (2, 4 or 8)"),
    Value("order=", EZxValue::Word, PutWord<&O::m_order>)
        .Words("rows cols cells screen rcs")
        .Valid("rows, cols, cells, screen or rcs")
        .Help("-order=<order>", "Byte order: rows (default), cols, cells, screen or rcs")
        .Example(4, "-order=cells -bright=100 -alpha=0 font.png font.bin"),
    Value("attr=", EZxValue::Number, PutNumber<&O::m_attr>)
        .Range(0, 255)
        .Valid("a number from 0 to 255")
        .Help("-attr=n", "Attribute lines of value n (0..255) after every copy")
        .Example(11, "-order=screen -attr=7 mono.png mono.scr"),
    Value("cellh=", EZxValue::Number, PutNumber<&O::m_cellHeight>)
        .Range(1, 8)
        .Words("8 4 2 1")
        .Valid("8, 4, 2 or 1")
        .Help("-cellh=n", "Attribute cells of n rows: 8 (default), 4, 2 or 1")
        .Example(12, "-frames=8,8 -size=16,16 -colour -cellh=2 -aorder=cols -aplace=end tiles.png tiles.bin"),
    Value("aorder=", EZxValue::Word, PutWord<&O::m_attrOrder>)
        .Words("rows cols cells screen")
        .Valid("rows, cols, cells or screen")
        .Help("-aorder=<order>",
              "Attribute line order: rows, cols, cells or screen\n"
              "(default: as the bitmap's order)"),
    Value("aplace=", EZxValue::Word, PutWord<&O::m_attrPlace>)
        .Words("copy end")
        .Valid("copy or end")
        .Help("-aplace=<place>",
              "Attribute lines after each copy (copy, default)\n"
              "or after the last copy (end)"),
    Value("oattr=", EZxValue::File, PutText<&O::m_attrFile>)
        .Valid("a file name")
        .Help("-oattr=FILE", "Write the attribute lines to FILE instead")
        .Example(13, "-order=screen -colour -oattr=title.att title.png title.bin"),
    Value("label=", EZxValue::Label, PutText<&O::m_label>)
        .Valid("a name of 1 to 64 letters, digits and _, not starting with a digit")
        .Help("-label=NAME", "Label line before each copy (text), or the C array name"),
    Flag("oc", PutForm<EZxForm::C>)
        .ChoosesForm()
        .Help("-oc", "Output as C source: one const unsigned char array per copy")
        .Example(3, "-oc -oh=ship.h -order=cols -clear -mask=mb ship.png ship.c"),
    Value("bright=", EZxValue::Number, PutNumber<&O::m_brightThreshold>)
        .Range(0, 256)
        .Valid("a number from 0 to 256")
        .Help("-bright=n", "Bitmap bit 1 when brightness >= n (0..256, default 128)"),
    Value("alpha=", EZxValue::Number, PutNumber<&O::m_alphaThreshold>)
        .Range(0, 255)
        .Valid("a number from 0 to 255")
        .Help("-alpha=n", "Mask bit 1 when alpha <= n (0..255, default 128)"),
    Value("preview=", EZxValue::File, PutText<&O::m_previewFile>)
        .Valid("a file name")
        .Help("-preview=FILE", "Also write a PNG picture of the converted planes")
        .Example(2, "-preview=check.png -frames=8,2 -mirror -mask=mb sheet.png"),
    Flag("clear", Put<&O::m_clearMasked, true>).Help("-clear", "Bitmap bit 0 wherever the mask bit is 1"),
    Flag("mirror", Put<&O::m_mirror, true>).Help("-mirror", "Mirror every frame left to right before converting it"),
    Flag("colour", Put<&O::m_colour, true>)
        .Help("-colour", "Bitmap and attributes from the picture's colours (or -color)")
        .Example(5, "-order=screen -colour title.png title.scr"),
    Flag("color", Put<&O::m_colour, true>).SameAs("-colour"),
    Value("paper=", EZxValue::Number, PutNumber<&O::m_paper>)
        .Range(0, 7)
        .Valid("a number from 0 to 7")
        .Help("-paper=n", "With -colour: a cell holding colour n (0..7) takes it as paper")
        .Example(6, "-order=cells -colour -paper=0 -clash=error font.png font.bin"),
    Value("clash=", EZxValue::Word, PutWord<&O::m_clash>)
        .Words("warn error ignore")
        .Valid("warn, error or ignore")
        .Help("-clash=<mode>",
              "With -colour, a cell one attribute cannot show: warn\n"
              "(default), error (nothing is written) or ignore"),
    Value("fit=", EZxValue::Word, PutWord<&O::m_fit>)
        .Words("count error")
        .Valid("count or error")
        .Help("-fit=<mode>",
              "With -colour, how a cell's colours are chosen: count\n"
              "(default, the most pixels) or error (the least error)")
        .Example(15, "-order=screen -colour -fit=error art.png art.scr"),
    Value("dither=", EZxValue::Word, PutWord<&O::m_dither>)
        .Words("none floyd atkinson jjn stucki burkes sierra sierra2 sierralite bayer2 bayer4 bayer8")
        .Valid("none, floyd, atkinson, jjn, stucki, burkes, sierra, sierra2, sierralite, bayer2, bayer4 or bayer8")
        .Help("-dither=<name>",
              "Dither the bitmap: none (default), floyd, atkinson, jjn,\n"
              "stucki, burkes, sierra, sierra2, sierralite (error\n"
              "diffusion), bayer2, bayer4 or bayer8 (ordered)")
        .Example(16, "-order=screen -colour -dither=floyd photo.png photo.scr"),
    Flag("serpentine", Put<&O::m_serpentine, true>)
        .Help("-serpentine", "With error diffusion: rows alternate direction")
        .Example(17, "-order=screen -colour -dither=jjn -serpentine photo.png photo.scr"),
    Value("diffuse=", EZxValue::Number, PutNumber<&O::m_diffuse>)
        .Range(1, 100)
        .Valid("a number from 1 to 100")
        .Help("-diffuse=n", "With error diffusion: pass on n% of each error (1..100)")
        .Example(18, "-dither=atkinson -diffuse=75 -bright=120 sketch.png sketch.bin"),
    Flag("unique", Put<&O::m_unique, true>)
        .Help("-unique", "Write a frame that repeats an earlier frame only once")
        .Example(7, "-frames=32,24 -colour -unique -map=level.map -otxt -label=tile level.png tiles.asm"),
    Value("map=", EZxValue::File, PutText<&O::m_mapFile>)
        .Valid("a file name")
        .Help("-map=FILE", "Also write the map: every frame's number among those written"),
    Flag("zx0", PutZx0)
        .Help("-zx0[=v1|back]", "Every copy as one ZX0 stream (v1: classic, back: backwards)")
        .Example(8, "-order=rcs -colour -zx0 title.png title.zx0"),
    Value("zx0=", EZxValue::Word, PutZx0Word).Words("v1 back").SameAs("-zx0").Valid("v1 or back"),
    Flag("table", Put<&O::m_table, true>)
        .Help("-table", "After the copies, a table of their addresses and sizes")
        .Example(9, "-oc -oh=walk.h -table -frames=4,1 -mask=mb walk.png walk.c"),
    Value("oh=", EZxValue::File, PutText<&O::m_headerFile>)
        .Valid("a file name")
        .Help("-oh=FILE", "With -oc: also write a C header declaring the arrays"),
    Value("otap=", EZxValue::TapeName, Both<PutText<&O::m_tapName>, PutForm<EZxForm::Tape>>)
        .ChoosesForm()
        .Valid("1 to 10 printable ASCII characters")
        .Help("-otap=NAME", "Output as a tape file of one CODE block NAME (1..10 chars)")
        .Example(10, "-order=screen -colour -otap=title -org=16384 title.png title.tap"),
    Value("org=", EZxValue::Number, PutNumber<&O::m_org>)
        .Range(0, 65535)
        .Valid("a number from 0 to 65535")
        .Help("-org=n", "With -otap=: load address (default 32768, 16384 for screens)"),
    Flag("loader", Put<&O::m_loader, true>)
        .Help("-loader", "With -otap=: a BASIC loader before the block, for LOAD \"\"")
        .Example(14, "-order=screen -colour -otap=title -loader title.png title.tap"),
    // "--help" and "--version" arrive here as "-help" and "-version".
    Flag("-help", Both<Put<&O::m_help, true>, Put<&O::m_extendedHelp, true>>)
        .Help("--help", "Display Help with this list"),
    Flag("-version", Put<&O::m_version, true>).Help("--version", "Display Version information only, as -ver"),
};

}  // namespace

// Judged by the name and not by the kind, so "ohex" and "ohex=" are separate rows, one matched
// whole and one by its start. The length test keeps an empty name from being indexed before its
// first character.
bool SZxSwitch::TakesValue() const
{
    const std::size_t length = std::strlen(name);
    return length != 0 && name[length - 1] == '=';
}

// Splits at blanks and keeps the order, which PutWord() and ReadValue() rely on for positions. A
// row without words gives an empty list, which a number row takes as no limit beyond its range.
std::vector<std::string> SZxSwitch::WordList() const
{
    std::vector<std::string> list;
    std::istringstream in(words ? words : "");
    for (std::string word; in >> word;)
        list.push_back(word);
    return list;
}

// The vector is constant once built, so row pointers from Match() and Find() stay valid while the
// program runs. It is filled during start-up, and static initialisers in other source files must
// not count on it.
const std::vector<SZxSwitch>& CZxSwitches::Rows()
{
    return kSwitches;
}

// Expects the text without its prefix character and already in lower case. It may still hold a
// dash of its own: "--help" is looked up as "-help".
const SZxSwitch* CZxSwitches::Match(const std::string& text)
{
    for (const SZxSwitch& row : kSwitches) {
        // A value row needs only its name at the start, a flag needs the whole text. So "shift=4"
        // finds "shift=", while "shift" and "zzz" find nothing. A text shorter than the name
        // simply compares unequal.
        if (row.TakesValue() ? text.compare(0, std::strlen(row.name), row.name) == 0 : text == row.name)
            return &row;
    }
    return nullptr;
}

// Takes the full written name, such as "-mask=", without a value. An alias finds its own row, so
// "-color" does not lead to the row of "-colour". Names that are no switches, such as "input",
// give null, which callers have to expect.
const SZxSwitch* CZxSwitches::Find(const std::string& written)
{
    for (const SZxSwitch& row : kSwitches) {
        if (row.Written() == written)
            return &row;
    }
    return nullptr;
}

std::string CZxSwitches::IndexKey(const SZxSwitch& row)
{
    // Both spellings share one key: "-color" is remembered as "-colour" and "-zx0=back" as "-zx0".
    // The combination rules name only the main spelling, so without this "-color -paper=0" would
    // be refused for lacking -colour.
    return row.sameAs ? row.sameAs : row.Written();
}

// Kinds with no fixed set of values, such as files, labels and number pairs, give an empty list.
std::vector<std::string> CZxSwitches::CompletionWords(const SZxSwitch& row)
{
    // Longer ranges are left to the user rather than offered number by number.
    const int kMostNumbers = 10;
    // A word list goes before the range. For -cellh= the range 1 to 8 would also offer 3, which
    // the parser rejects, while the list offers just 8, 4, 2 and 1.
    if (row.kind == EZxValue::Word || (row.kind == EZxValue::Number && row.words))
        return row.WordList();
    std::vector<std::string> numbers;
    // Both ends count, so a difference of 9 still means ten numbers. -paper= with 0 to 7 offers
    // eight, and -attr= with 0 to 255 offers none.
    if (row.kind == EZxValue::Number && row.high - row.low < kMostNumbers) {
        for (int n = row.low; n <= row.high; ++n)
            numbers.push_back(std::to_string(n));
    }
    return numbers;
}
