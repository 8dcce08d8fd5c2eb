/*
 * Checks how CZxOptions reads a command line, judges its switches against each other and builds
 * its help texts. Parse comes first and returns 0, or the argv index of an argument it rejects;
 * CheckCombinations then looks at arguments that are each valid and returns the index of one that
 * clashes, or 0. The tables of argument lists go through ParseInto, which puts a program name in
 * front, so index 1 is the first argument listed. Each table row gets a new options object, so no
 * switch carries over from the row before. Rows about file names also compare paths on disk, for
 * which a temporary folder is filled first.
 */
#include "cli/ZxOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

namespace {

// The arguments of a case, each in brackets, for the trace of a failure.
std::string ArgsTrace(const std::vector<std::string>& args)
{
    // Brackets show where an argument begins and ends: an empty one prints as [] and a trailing
    // space stays visible, as in [-odb=DB ]. An empty list gives an empty trace.
    std::string trace;
    for (const std::string& a : args)
        trace += "[" + a + "]";
    return trace;
}

// Parses "prog" followed by `args`; the result object is kept for inspection.
int ParseInto(CZxOptions& options, const std::vector<std::string>& args)
{
    // The program name takes index 0, as in a real argv. The indexes expected in the tables
    // therefore count from 1: args[0] is argument 1.
    std::vector<const char*> argv = {"prog"};
    // The pointers lead into the strings of `args`, so they hold only while that list is alive and
    // unchanged. The caller's list outlives this call, also when it is a temporary in braces.
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    // The count includes "prog". No null pointer follows the last entry, unlike in the argv of
    // main, so the count is the one mark of where the arguments end.
    return options.Parse(static_cast<int>(argv.size()), argv.data());
}

// The object is examined without any call to Parse, so these values have to come from its
// construction. They are also what a switch that is not given leaves in place.
TEST(ZxOptions, DefaultsBeforeAnyArgument)
{
    CZxOptions o;
    EXPECT_EQ("db ", o.m_numberForm.leadText);
    // The prefix is set although hexadecimal is off, so a plain -ohex has a "$" to use without
    // storing one itself.
    EXPECT_EQ("$", o.m_numberForm.hexPrefix);
    EXPECT_EQ(0, o.m_posX);
    EXPECT_EQ(0, o.m_posY);
    // -1 stands for no size given. It cannot be 0, because -size=0,10 is accepted and stores a
    // real 0.
    EXPECT_EQ(-1, o.m_sizeX);
    EXPECT_EQ(-1, o.m_sizeY);
    EXPECT_EQ(EZxMaskFormat::ImageOnly, o.m_maskFormat);
    // With neither text nor any other form switched on, the output is raw binary. The flags share
    // one check, so a failure here tells that one of them is set but not which.
    EXPECT_FALSE(o.m_useMaskColour || o.m_upsideDown || o.m_rightToLeft || o.m_zigZag || o.m_toStdout ||
                 o.m_textOutput || o.m_silent || o.m_version || o.m_invertImage || o.m_invertMask || o.m_append ||
                 o.m_numberForm.hex || o.m_help);
    EXPECT_TRUE(o.m_inputFile.empty() && o.m_outputFile.empty());
}

// Accepted command lines and what each must set.
TEST(ZxOptions, AcceptedSwitchesSetTheirFields)
{
    using Check = std::function<void(const CZxOptions&)>;
    // Each row pairs the arguments with a function that looks only at the fields they concern.
    // Switch names match in either case and with "-" or "/", and the values of -odb= and -ohex=
    // are stored in lower case: "DB " becomes "db ".
    const struct {
        std::vector<std::string> args;
        Check check;
    } cases[] = {
        {{"-OTXT"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_textOutput); }},
        {{"/otxt"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_textOutput); }},
        {{"-Otxt", "-obin"}, [](const CZxOptions& o) { EXPECT_FALSE(o.m_textOutput); }},
        {{"-HELP"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_help); }},
        {{"/H"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_help); }},
        {{"-ss"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_silent && !o.m_toStdout); }},
        {{"-ver"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_version); }},
        {{"-ostd"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_silent && o.m_toStdout); }},
        {{"-zz", "-usd", "-iimg", "-imask", "-oapp"},
         [](const CZxOptions& o) {
             // These switches are independent of each other, so one line can set them all and none
             // may reset another.
             EXPECT_TRUE(o.m_zigZag && o.m_upsideDown && o.m_invertImage && o.m_invertMask && o.m_append);
         }},
        {{"-rtl"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_rightToLeft); }},
        {{"-rtl", "-ltr"}, [](const CZxOptions& o) { EXPECT_FALSE(o.m_rightToLeft); }},
        {{"-odb=DB "}, [](const CZxOptions& o) { EXPECT_EQ("db ", o.m_numberForm.leadText); }},
        {{"-odb="}, [](const CZxOptions& o) { EXPECT_EQ("", o.m_numberForm.leadText); }},
        {{"-odb=a=b"}, [](const CZxOptions& o) { EXPECT_EQ("a=b", o.m_numberForm.leadText); }},
        {{"-ohex"},
         [](const CZxOptions& o) {
             // Hexadecimal is a way to write numbers, not an output form: -ohex alone must leave
             // text output off. The "$" is the default prefix, while "-ohex=" with nothing after
             // it clears the prefix.
             EXPECT_TRUE(o.m_numberForm.hex && o.m_numberForm.hexPrefix == "$" && !o.m_textOutput);
         }},
        {{"-ohex="}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_numberForm.hex && o.m_numberForm.hexPrefix.empty()); }},
        {{"-ohex=0X"}, [](const CZxOptions& o) { EXPECT_EQ("0x", o.m_numberForm.hexPrefix); }},
        // Plain -ohex only turns hexadecimal on: an earlier prefix stays.
        {{"-ohex=0x", "-ohex"},
         [](const CZxOptions& o) { EXPECT_TRUE(o.m_numberForm.hex && o.m_numberForm.hexPrefix == "0x"); }},
        {{"-ohex", "-ohex=#"}, [](const CZxOptions& o) { EXPECT_EQ("#", o.m_numberForm.hexPrefix); }},
        {{"-pos=-8,16"},
         [](const CZxOptions& o) {
             // A minus sign belongs to the number, so the origin may lie left of or above the
             // picture.
             EXPECT_EQ(-8, o.m_posX);
             EXPECT_EQ(16, o.m_posY);
         }},
        {{"-pos=,"},
         [](const CZxOptions& o) {
             // An empty number counts as 0 as long as the comma is there. Without the comma the
             // switch is refused, as "-pos=" and "-pos=12" show in the table of rejected
             // arguments.
             EXPECT_EQ(0, o.m_posX);
             EXPECT_EQ(0, o.m_posY);
         }},
        {{"-pos=3-,4"},
         [](const CZxOptions& o) {
             // The number ends at the first character that cannot continue it: "3-" gives 3 and
             // the stray minus is passed over.
             EXPECT_EQ(3, o.m_posX);
             EXPECT_EQ(4, o.m_posY);
         }},
        {{"-pos=--2,1"},
         [](const CZxOptions& o) {
             // One minus is taken as the sign. The second is no digit, so the number has no digits
             // and comes out as 0, not as 2 or -2.
             EXPECT_EQ(0, o.m_posX);
             EXPECT_EQ(1, o.m_posY);
         }},
        {{"-pos=1,2", "-pos=5,6"},
         [](const CZxOptions& o) {
             // A repeated switch replaces both numbers of the earlier one: 1,2 is gone and 5,6
             // stays.
             EXPECT_EQ(5, o.m_posX);
             EXPECT_EQ(6, o.m_posY);
         }},
        {{"-pos=2147483647,-2147483648"},
         [](const CZxOptions& o) {
             // The two ends of a 32-bit int are still accepted. One step further, 2147483648 or
             // -2147483649, is refused rather than wrapped, as the rejected rows check.
             EXPECT_EQ(2147483647, o.m_posX);
             // Written as a subtraction because 2147483648 does not fit an int, so putting a minus
             // before it would not give an int constant.
             EXPECT_EQ(-2147483647 - 1, o.m_posY);
         }},
        {{"-pos=0000000000000000000007,0"}, [](const CZxOptions& o) { EXPECT_EQ(7, o.m_posX); }},
        {{"-size=0,10"},
         [](const CZxOptions& o) {
             // Zero is stored as given and stays distinct from the default of -1.
             EXPECT_EQ(0, o.m_sizeX);
             EXPECT_EQ(10, o.m_sizeY);
         }},
        {{"-mask=BBMM"}, [](const CZxOptions& o) { EXPECT_EQ(EZxMaskFormat::ImageMaskLines, o.m_maskFormat); }},
        {{"-mask=mb"}, [](const CZxOptions& o) { EXPECT_EQ(EZxMaskFormat::MaskImageBytes, o.m_maskFormat); }},
        {{"-mask=mmbb"}, [](const CZxOptions& o) { EXPECT_EQ(EZxMaskFormat::MaskImageLines, o.m_maskFormat); }},
        {{"-mc=F80"},
         [](const CZxOptions& o) {
             // The flag tells a colour that was given from one that was not. The colour bytes
             // alone could not, since black is a valid choice.
             EXPECT_TRUE(o.m_useMaskColour);
             // Each hex digit becomes the high half of its byte and the low half stays 0: F gives
             // 0xF0, not 0xFF, and 8 gives 0x80. Digits are read in either case.
             EXPECT_EQ(0xF0, o.m_maskColour[0]);
             EXPECT_EQ(0x80, o.m_maskColour[1]);
             EXPECT_EQ(0x00, o.m_maskColour[2]);
             // Three digits fill three bytes; the fourth is expected to be 0.
             EXPECT_EQ(0x00, o.m_maskColour[3]);
         }},
        {{"a.png", "-otxt", "b.out"},
         [](const CZxOptions& o) {
             // Arguments that are not switches fill the input first and the output second, and
             // switches may stand between them.
             EXPECT_EQ("a.png", o.m_inputFile);
             EXPECT_EQ("b.out", o.m_outputFile);
         }},
        {{"", "B.png"},
         [](const CZxOptions& o) {
             // An empty argument leaves the input name still open, so the next name becomes the
             // input and not the output. It is not an error either.
             EXPECT_EQ("B.png", o.m_inputFile);
             EXPECT_EQ("", o.m_outputFile);
         }},
        // A "/" argument that is no switch is a path, taken whole and as typed.
        {{"/Tmp/In.PNG", "/tmp/out.bin"},
         [](const CZxOptions& o) {
             // The case of a path is kept, although switch names are matched without regard to
             // case.
             EXPECT_EQ("/Tmp/In.PNG", o.m_inputFile);
             EXPECT_EQ("/tmp/out.bin", o.m_outputFile);
         }},
        {{"/"}, [](const CZxOptions& o) { EXPECT_EQ("/", o.m_inputFile); }},
        {{"/ostd.png"},
         [](const CZxOptions& o) {
             // A "/" switch has to match as a whole. "/ostd.png" merely begins like /ostd, so it
             // is a path and must not turn on output to stdout.
             EXPECT_EQ("/ostd.png", o.m_inputFile);
             EXPECT_FALSE(o.m_toStdout);
         }},
    };
    // A failed check does not end the loop, so one run reports every row that is wrong; the trace
    // tells which row it was.
    for (const auto& c : cases) {
        SCOPED_TRACE(ArgsTrace(c.args));
        CZxOptions o;
        // 0 means that no argument was rejected. The row's own check runs after this, since the
        // fields are filled by Parse.
        EXPECT_EQ(0, ParseInto(o, c.args));
        c.check(o);
    }
}

// A rejection has to point at the argument that caused it, also when good ones stand before it. In
// the row "a.png", "b.out", "c" the input and output places are already taken, so the third name
// is refused with index 3.
TEST(ZxOptions, RejectedArgumentsGiveTheirIndex)
{
    // The index counts the program name as 0. Rows with several arguments show that the position
    // is counted and not fixed at 1.
    const struct {
        std::vector<std::string> args;
        int index;
    } cases[] = {
        // A lone "-" is the input name only while there is none yet.
        {{"in.png", "-"}, 2},
        {{"-", "-"}, 2},
        {{"--ss"}, 1},
        {{"-pos"}, 1},
        {{"-odb"}, 1},
        {{"-mask"}, 1},
        {{"-unknown"}, 1},
        {{"a.png", "b.out", "c"}, 3},
        {{"-pos=1,2,3"}, 1},
        {{"-pos=12"}, 1},
        {{"-pos=1;2"}, 1},
        {{"/pos=1;2"}, 1},  // a "/" switch with a bad value is still a bad switch
        {{"-pos="}, 1},
        {{"-pos=+1,2"}, 1},
        {{"-pos= 1,2"}, 1},
        {{"-pos=2147483648,0"}, 1},
        {{"-size=1,-2147483649"}, 1},
        {{"-size=99999999999999999999,1"}, 1},
        {{"-mask=bmb"}, 1},
        {{"-mask="}, 1},
        {{"-mc=ff"}, 1},
        {{"-mc=ffff"}, 1},
        {{"-mc=0g0"}, 1},
        {{"in.png", "-otxt", "-bogus", "-h"}, 3},
    };
    // The trace holds the last argument alone, which is the rejected one in each row but the final
    // one, where "-h" follows "-bogus".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        CZxOptions o;
        EXPECT_EQ(c.index, ParseInto(o, c.args));
        // The flag has to agree with the returned index, so that code which holds just the object
        // can tell that the line was refused.
        EXPECT_TRUE(o.m_rejected);
        // Parsing stops at the bad argument: in the row ending "-bogus", "-h" the result is 3 and
        // the "-h" behind it is never taken, so no help is asked for.
        EXPECT_FALSE(o.m_help);
    }
}

// A colour must be checked whole before any byte of it is stored. Writing digit by digit would
// leave a mix of the old and the new colour when the value turns out too short.
TEST(ZxOptions, RejectedMaskColourKeepsEarlierColour)
{
    CZxOptions o;
    // The first value is good and the second lacks a digit, so index 2 is returned.
    EXPECT_EQ(2, ParseInto(o, {"-mc=123", "-mc=12"}));
    // From "123" the bytes are 0x10, 0x20 and 0x30. The rejected "12" would have given the same
    // first two, so the third byte is the one that shows a colour cleared on failure.
    EXPECT_EQ(0x10, o.m_maskColour[0]);
    EXPECT_EQ(0x20, o.m_maskColour[1]);
    EXPECT_EQ(0x30, o.m_maskColour[2]);
}

// The whole text is compared, so any change of wording, spacing or line order in Usage has to be
// made here as well.
TEST(ZxOptions, UsageTextIsExact)
{
    CZxOptions o;
    // A full path with backslashes: the text must show just the part after the last one, with its
    // extension. The test has no platform guard, so backslashes have to count as separators on
    // every system it runs on.
    const char* argv[] = {"C:\\bin\\tool.exe"};
    // Parse has to come before Usage because argv[0] is where the program name comes from. A count
    // of 1 means that there are no arguments to read.
    o.Parse(1, argv);
    const std::string expected =
        "Usage:\n"
        "  tool.exe [-h|-help] [-ver] [-ss] [-pos=x,y] [-size=x,y] [-imask] [-mask=<mask>] [-ostd] [-otxt|-obin] "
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
    // The expected text ends without a newline, so whoever prints it has to add one.
    EXPECT_EQ(expected, o.Usage());
}

// The switches of sheets, orders, labels and C output: every accepted form
// and the value it must store.
TEST(ZxOptions, SheetSwitchesSetTheirFields)
{
    using Check = std::function<void(const CZxOptions&)>;
    // The longest label that is accepted. One letter more is refused in the table of bad values,
    // so the two rows together fix the limit at 64.
    const std::string name64(64, 'a');
    // LastIndex gives the argv index of a switch's last occurrence, asked for by its lower-case
    // "-" name whatever was typed: "/color" at index 2 is found as "-colour", and "-zx0=back" as
    // "-zx0". Most fields follow the last value given. A plain -zx0 after -zx0=back also returns
    // to the current format, while a plain -ohex keeps an earlier prefix.
    const struct {
        std::vector<std::string> args;
        Check check;
    } cases[] = {
        {{"-frames=16,2"},
         [](const CZxOptions& o) {
             // The first number goes to the X field and the second to Y. Swapping them would still
             // pass for equal counts, so the rows use different ones.
             EXPECT_EQ(16, o.m_framesX);
             EXPECT_EQ(2, o.m_framesY);
             EXPECT_EQ(1, o.LastIndex("-frames="));
         }},
        {{"-FRAMES=0001,4096"},
         [](const CZxOptions& o) {
             // Leading zeros do not matter, and 1 and 4096 are the two ends of the range; 0 and
             // 4097 are refused.
             EXPECT_EQ(1, o.m_framesX);
             EXPECT_EQ(4096, o.m_framesY);
         }},
        {{"-frames=1,1", "/frames=3,4"},
         [](const CZxOptions& o) {
             EXPECT_EQ(3, o.m_framesX);
             EXPECT_EQ(4, o.m_framesY);
             // The "/" form is filed under the "-" name, so both spellings count as one switch and
             // the index is that of the second.
             EXPECT_EQ(2, o.LastIndex("-frames="));
         }},
        {{"-shift=08"}, [](const CZxOptions& o) { EXPECT_EQ(8, o.m_shift); }},
        {{"-shift=2", "-shift=4"},
         [](const CZxOptions& o) {
             // The value and the index must come from the same occurrence. CheckCombinations names
             // arguments by that index, so an old one would point at the wrong place.
             EXPECT_EQ(4, o.m_shift);
             EXPECT_EQ(2, o.LastIndex("-shift="));
         }},
        {{"-order=COLS"},
         [](const CZxOptions& o) {
             EXPECT_EQ(EZxOrder::Cols, o.m_order);
             EXPECT_EQ(1, o.LastIndex("-order="));
         }},
        {{"-order=cells"}, [](const CZxOptions& o) { EXPECT_EQ(EZxOrder::Cells, o.m_order); }},
        {{"-order=RCS"}, [](const CZxOptions& o) { EXPECT_EQ(EZxOrder::Rcs, o.m_order); }},
        {{"-order=screen", "-order=rows"}, [](const CZxOptions& o) { EXPECT_EQ(EZxOrder::Rows, o.m_order); }},
        {{"-order=Screen", "-attr=0"},
         [](const CZxOptions& o) {
             EXPECT_EQ(EZxOrder::Screen, o.m_order);
             // 0 is a real attribute value here and has to stay distinct from the default of -1,
             // which means that none was given.
             EXPECT_EQ(0, o.m_attr);
             EXPECT_EQ(2, o.LastIndex("-attr="));
         }},
        {{"-attr=00255"}, [](const CZxOptions& o) { EXPECT_EQ(255, o.m_attr); }},
        {{"-cellh=4"},
         [](const CZxOptions& o) {
             // The heights accepted in this table are 1, 2 and 4, and 8 is the default. Others
             // such as 3, 5 and 16 are refused.
             EXPECT_EQ(4, o.m_cellHeight);
             EXPECT_EQ(1, o.LastIndex("-cellh="));
         }},
        {{"-CELLH=01", "/cellh=2"}, [](const CZxOptions& o) { EXPECT_EQ(2, o.m_cellHeight); }},
        {{"-aorder=COLS"}, [](const CZxOptions& o) { EXPECT_EQ(EZxAttrOrder::Cols, o.m_attrOrder); }},
        {{"-aorder=screen", "-aorder=cells"},
         [](const CZxOptions& o) { EXPECT_EQ(EZxAttrOrder::Cells, o.m_attrOrder); }},
        {{"-aorder=Rows"}, [](const CZxOptions& o) { EXPECT_EQ(EZxAttrOrder::Rows, o.m_attrOrder); }},
        {{"-aorder=screen"}, [](const CZxOptions& o) { EXPECT_EQ(EZxAttrOrder::Screen, o.m_attrOrder); }},
        {{"-aplace=END"}, [](const CZxOptions& o) { EXPECT_EQ(EZxAttrPlace::End, o.m_attrPlace); }},
        {{"-aplace=end", "-aplace=copy"}, [](const CZxOptions& o) { EXPECT_EQ(EZxAttrPlace::Copy, o.m_attrPlace); }},
        {{"-OATTR=Title.ATT"},
         [](const CZxOptions& o) {
             // The switch name is matched in any case but the file name is not changed, because
             // names that differ in case can be different files.
             EXPECT_EQ("Title.ATT", o.m_attrFile) << "kept as typed";
             EXPECT_EQ(1, o.LastIndex("-oattr="));
         }},
        {{"-LABEL=Walk_Left2"},
         [](const CZxOptions& o) {
             // A label keeps its case, too. Letters, digits and the underscore may be used, but a
             // digit may not come first.
             EXPECT_EQ("Walk_Left2", o.m_label);
             EXPECT_EQ(1, o.LastIndex("-label="));
         }},
        {{"-label=_"}, [](const CZxOptions& o) { EXPECT_EQ("_", o.m_label); }},
        {{"-label=first", "-label=Last"},
         [](const CZxOptions& o) {
             EXPECT_EQ("Last", o.m_label);
             EXPECT_EQ(2, o.LastIndex("-label="));
         }},
        {{"-preview=a.png", "-preview=B.png"}, [](const CZxOptions& o) { EXPECT_EQ("B.png", o.m_previewFile); }},
        {{"-label=" + name64}, [name64](const CZxOptions& o) { EXPECT_EQ(name64, o.m_label); }},
        {{"-oc"}, [](const CZxOptions& o) { EXPECT_EQ(EZxForm::C, o.Form()); }},
        {{"-oc", "-otxt"}, [](const CZxOptions& o) { EXPECT_EQ(EZxForm::Text, o.Form()); }},
        {{"-oc", "-obin"}, [](const CZxOptions& o) { EXPECT_EQ(EZxForm::Raw, o.Form()); }},
        {{"-otxt", "-OC"}, [](const CZxOptions& o) { EXPECT_EQ(EZxForm::C, o.Form()); }},
        {{"-obin", "-oc", "-otxt", "-oc"}, [](const CZxOptions& o) { EXPECT_EQ(EZxForm::C, o.Form()); }},
        {{}, [](const CZxOptions& o) { EXPECT_EQ(EZxForm::Raw, o.Form()); }},
        {{"-bright=0", "-alpha=0"},
         [](const CZxOptions& o) {
             // 0 is the lower end of both ranges and must be stored as given, not replaced by the
             // default of 128.
             EXPECT_EQ(0, o.m_brightThreshold);
             EXPECT_EQ(0, o.m_alphaThreshold);
         }},
        {{"-bright=256", "-alpha=255"},
         [](const CZxOptions& o) {
             // The upper ends differ: 256 is still valid for -bright= but not for -alpha=, which
             // stops at 255.
             EXPECT_EQ(256, o.m_brightThreshold);
             EXPECT_EQ(255, o.m_alphaThreshold);
         }},
        {{"-Preview=Out/Sheet.PNG"},
         [](const CZxOptions& o) {
             EXPECT_EQ("Out/Sheet.PNG", o.m_previewFile);
             EXPECT_EQ(1, o.LastIndex("-preview="));
         }},
        {{"-preview=a=b"}, [](const CZxOptions& o) { EXPECT_EQ("a=b", o.m_previewFile); }},
        {{"-clear", "-MIRROR"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_clearMasked && o.m_mirror); }},
        {{"--help"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_help && o.m_extendedHelp); }},
        {{"/-HELP"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_help && o.m_extendedHelp); }},
        {{"-help"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_help && !o.m_extendedHelp); }},
        {{"--version"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_version); }},
        {{"/-version"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_version); }},
        {{"-", "out.bin"},
         [](const CZxOptions& o) {
             // A lone "-" is taken as the input name and stored as it is, and the name after it
             // becomes the output.
             EXPECT_EQ("-", o.m_inputFile);
             EXPECT_EQ("out.bin", o.m_outputFile);
             // File names are not switches, so their positions are kept under the words "input"
             // and "output". The combination checks need them to name a file argument that
             // clashes.
             EXPECT_EQ(1, o.LastIndex("input"));
             EXPECT_EQ(2, o.LastIndex("output"));
         }},
        {{"", "-"}, [](const CZxOptions& o) { EXPECT_EQ("-", o.m_inputFile); }},
        // Colour, tile set and build switches.
        {{},
         [](const CZxOptions& o) {
             EXPECT_FALSE(o.m_colour || o.m_unique || o.m_zx0 || o.m_table);
             // -1 lies outside the accepted range 0 to 7, so it can mean that no paper was chosen;
             // -paper=00 stores a real 0.
             EXPECT_EQ(-1, o.m_paper);
             EXPECT_EQ(EZxClash::Warn, o.m_clash);
             // -1 again marks a value not given, since 0 to 65535 are all accepted as an origin.
             EXPECT_EQ(-1, o.m_org);
             EXPECT_TRUE(o.m_mapFile.empty() && o.m_headerFile.empty() && o.m_tapName.empty());
         }},
        {{"-COLOUR"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_colour && o.LastIndex("-colour") == 1); }},
        {{"-ss", "/color"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_colour && o.LastIndex("-colour") == 2); }},
        {{"-paper=7", "-paper=00"},
         [](const CZxOptions& o) { EXPECT_TRUE(o.m_paper == 0 && o.LastIndex("-paper=") == 2); }},
        {{"-clash=ERROR"}, [](const CZxOptions& o) { EXPECT_EQ(EZxClash::Error, o.m_clash); }},
        {{"-clash=error", "-clash=Ignore"},
         [](const CZxOptions& o) { EXPECT_TRUE(o.m_clash == EZxClash::Ignore && o.LastIndex("-clash=") == 2); }},
        {{"-colour"},
         [](const CZxOptions& o) {
             // -colour alone must leave the settings for fit and dithering at their defaults.
             EXPECT_EQ(EZxFit::Count, o.m_fit);
             EXPECT_EQ(EZxDither::None, o.m_dither);
             EXPECT_FALSE(o.m_serpentine);
             // 100 is also the highest value the table below accepts.
             EXPECT_EQ(100, o.m_diffuse);
         }},
        {{"-fit=ERROR", "-dither=SierraLite", "/Serpentine", "-diffuse=007"},
         [](const CZxOptions& o) {
             EXPECT_EQ(EZxFit::Error, o.m_fit);
             EXPECT_EQ(EZxDither::SierraLite, o.m_dither);
             EXPECT_TRUE(o.m_serpentine);
             // "007" is read as a decimal number and gives 7. The four switches stand in one line,
             // so the last has index 4.
             EXPECT_EQ(7, o.m_diffuse);
             EXPECT_EQ(4, o.LastIndex("-diffuse="));
         }},
        {{"-fit=error", "-fit=count", "-dither=bayer8", "-dither=floyd", "-diffuse=1", "-diffuse=100"},
         [](const CZxOptions& o) {
             EXPECT_EQ(EZxFit::Count, o.m_fit);
             EXPECT_EQ(EZxDither::Floyd, o.m_dither);
             EXPECT_EQ(100, o.m_diffuse);
             // Each switch keeps an index of its own: -fit= was last seen at 2, although four
             // other arguments follow it.
             EXPECT_EQ(2, o.LastIndex("-fit="));
         }},
        {{"-dither=atkinson"}, [](const CZxOptions& o) { EXPECT_EQ(EZxDither::Atkinson, o.m_dither); }},
        {{"-dither=jjn"}, [](const CZxOptions& o) { EXPECT_EQ(EZxDither::Jjn, o.m_dither); }},
        {{"-dither=stucki"}, [](const CZxOptions& o) { EXPECT_EQ(EZxDither::Stucki, o.m_dither); }},
        {{"-dither=burkes"}, [](const CZxOptions& o) { EXPECT_EQ(EZxDither::Burkes, o.m_dither); }},
        {{"-dither=sierra"}, [](const CZxOptions& o) { EXPECT_EQ(EZxDither::Sierra, o.m_dither); }},
        {{"-dither=sierra2"}, [](const CZxOptions& o) { EXPECT_EQ(EZxDither::Sierra2, o.m_dither); }},
        {{"-dither=bayer2"}, [](const CZxOptions& o) { EXPECT_EQ(EZxDither::Bayer2, o.m_dither); }},
        {{"-dither=bayer4"}, [](const CZxOptions& o) { EXPECT_EQ(EZxDither::Bayer4, o.m_dither); }},
        {{"-dither=none"}, [](const CZxOptions& o) { EXPECT_EQ(EZxDither::None, o.m_dither); }},
        {{"-unique", "-Map=Level.MAP"},
         [](const CZxOptions& o) {
             EXPECT_TRUE(o.m_unique && o.LastIndex("-unique") == 1);
             // The file name keeps its capitals even though "-Map=" was matched without regard to
             // case.
             EXPECT_EQ("Level.MAP", o.m_mapFile);
             EXPECT_EQ(2, o.LastIndex("-map="));
         }},
        {{"-zx0"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_zx0 && o.m_zx0Format == EZx0Format::Current); }},
        {{"-zx0=V1"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_zx0 && o.m_zx0Format == EZx0Format::Classic); }},
        {{"-zx0=v1", "-zx0=back"},
         [](const CZxOptions& o) { EXPECT_TRUE(o.m_zx0Format == EZx0Format::Backwards && o.LastIndex("-zx0") == 2); }},
        {{"-zx0=back", "-ZX0"}, [](const CZxOptions& o) { EXPECT_EQ(EZx0Format::Current, o.m_zx0Format); }},
        {{"-table", "-oh=Out/Walk.H"},
         [](const CZxOptions& o) {
             EXPECT_TRUE(o.m_table && o.LastIndex("-table") == 1);
             EXPECT_EQ("Out/Walk.H", o.m_headerFile);
         }},
        {{"-otap=Title Pic!"},
         [](const CZxOptions& o) {
             // Ten characters with a space and a "!", kept as typed. Ten is the limit: the eleven
             // letters ABCDEFGHIJK are refused.
             EXPECT_EQ("Title Pic!", o.m_tapName);
             // Naming a tape also selects the tape form. A later -otxt, -oc or -obin takes the
             // form away again, as the rows below check.
             EXPECT_EQ(EZxForm::Tape, o.Form());
         }},
        {{"-otap=" + std::string(10, '~')}, [](const CZxOptions& o) { EXPECT_EQ(EZxForm::Tape, o.Form()); }},
        // The last output form given wins.
        {{"-otap=a", "-otxt"}, [](const CZxOptions& o) { EXPECT_EQ(EZxForm::Text, o.Form()); }},
        {{"-otap=a", "-oc"}, [](const CZxOptions& o) { EXPECT_EQ(EZxForm::C, o.Form()); }},
        {{"-oc", "-otap=a"}, [](const CZxOptions& o) { EXPECT_EQ(EZxForm::Tape, o.Form()); }},
        {{"-otap=a", "-obin"}, [](const CZxOptions& o) { EXPECT_EQ(EZxForm::Raw, o.Form()); }},
        {{"-org=65535", "-org=0"}, [](const CZxOptions& o) { EXPECT_TRUE(o.m_org == 0 && o.LastIndex("-org=") == 2); }},
    };
    // The same steps as for the older switches: new object, parse, then the row's check. The empty
    // list is a valid line, too, and tests the values when nothing is given.
    for (const auto& c : cases) {
        SCOPED_TRACE(ArgsTrace(c.args));
        CZxOptions o;
        EXPECT_EQ(0, ParseInto(o, c.args));
        c.check(o);
    }
}

// These defaults have to leave a line without sheet switches as it was: one picture, rows in
// order, no shift and no attributes.
TEST(ZxOptions, SheetSwitchDefaults)
{
    CZxOptions o;
    // 0 can only mean that -frames= was not given, because the switch accepts 1 to 4096.
    EXPECT_EQ(0, o.m_framesX);
    EXPECT_EQ(0, o.m_framesY);
    // 0 means no shift. It cannot be asked for: -shift=0 is refused.
    EXPECT_EQ(0, o.m_shift);
    EXPECT_EQ(EZxOrder::Rows, o.m_order);
    // No attribute, in contrast to -attr=0, which stores a real one.
    EXPECT_EQ(-1, o.m_attr);
    EXPECT_EQ(8, o.m_cellHeight);
    // A separate value for no choice made: the order then follows from the other settings, and
    // none of the names accepted by -aorder= is needed.
    EXPECT_EQ(EZxAttrOrder::Follow, o.m_attrOrder);
    EXPECT_EQ(EZxAttrPlace::Copy, o.m_attrPlace);
    EXPECT_TRUE(o.m_attrFile.empty());
    EXPECT_EQ(128, o.m_brightThreshold);
    EXPECT_EQ(128, o.m_alphaThreshold);
    EXPECT_TRUE(o.m_label.empty() && o.m_previewFile.empty());
    EXPECT_FALSE(o.m_cOutput || o.m_clearMasked || o.m_mirror || o.m_extendedHelp);
}

// Numbers are decimal digits only, within their ranges; names must be names.
TEST(ZxOptions, BadSheetValuesAreRejected)
{
    // Three kinds of mistake are mixed: a value just outside its range (4097, 256, 65536), a value
    // with the wrong form (a sign, a space, a part missing), and a name that is merely close to a
    // switch (-ocx, -zx01, -colours). The tape name caf\xc3\xa9 is only five bytes long, so it is
    // refused for its bytes outside ASCII and not for its length.
    const std::vector<std::string> rejected = {
        "-frames=+1,2",
        "-frames=1,-2",
        "-frames=0,1",
        "-frames=1,0",
        "-frames=4097,1",
        "-frames=1,4097",
        "-frames=1",
        "-frames=1,2,3",
        "-frames=,1",
        "-frames=1,",
        "-frames= 1,2",
        "-frames=1 ,2",
        "-frames=",
        "-frames=0x10,1",
        "-frames=99999999999999999999,1",
        "-frames",
        "-shift=3",
        "-shift=5",
        "-shift=6",
        "-shift=7",
        "-shift=0",
        "-shift=1",
        "-shift=16",
        "-shift=",
        "-shift=+2",
        "-shift=-2",
        "-shift=2 ",
        "-shift",
        "-order=diagonal",
        "-order=",
        "-order=row",
        "-order",
        "-attr=256",
        "-attr=-1",
        "-attr=",
        "-attr=1e2",
        "-attr",
        "-cellh=3",
        "-cellh=0",
        "-cellh=16",
        "-cellh=5",
        "-cellh=",
        "-cellh",
        "-aorder=diagonal",
        "-aorder=",
        "-aorder=rcs",
        "-aorder",
        "-aplace=start",
        "-aplace=",
        "-aplace",
        "-oattr=",
        "-oattr",
        "-label=",
        "-label=1abc",
        "-label=a-b",
        "-label=a b",
        "-label=a.b",
        "-label=" + std::string(65, 'a'),
        "-label",
        "-bright=257",
        "-bright=-1",
        "-bright=",
        "-bright=12a",
        "-alpha=256",
        "-alpha=+0",
        "-alpha=",
        "-preview=",
        "-preview",
        "-oc=1",
        "-ocx",
        "-clear=1",
        "-mirror=",
        "-colour=1",
        "-colours",
        "-paper=8",
        "-paper=",
        "-paper=-1",
        "-clash=",
        "-clash=warning",
        "-clash",
        "-unique=1",
        "-map=",
        "-map",
        "-zx0=",
        "-zx0=v2",
        "-zx0=backwards",
        "-zx01",
        "-table=1",
        "-oh=",
        "-otap=",
        "-otap=ABCDEFGHIJK",
        "-otap=tab\tname",
        "-otap=caf\xc3\xa9",
        "-org=65536",
        "-org=",
        "-org=-1",
        "-org=0x8000",
        "---help",
        "--h",
        "--ver",
        "-version",
        "--versions",
    };
    // Each string is tried alone, since parsing stops at the first bad argument and would hide
    // those after it.
    for (const std::string& arg : rejected) {
        SCOPED_TRACE(arg);
        CZxOptions o;
        // A valid input name stands in front, so the answer has to be 2. Returning 1 for any
        // failure would not pass.
        EXPECT_EQ(2, ParseInto(o, {"in.png", arg}));
        // Near misses such as "---help", "--h", "-version" and "--versions" must not be taken for
        // the switch they resemble.
        EXPECT_FALSE(o.m_help || o.m_version);
    }
}

// Arguments that are each valid but clash, and the index of the argument
// that is reported: the later of the two (a switch's last occurrence).
TEST(ZxOptions, CombinationChecksNameTheirArgument)
{
    CTempDir dir;
    // These two files exist on disk, so the rows that use them can be compared as files. Names
    // without the folder are relative and need no such file.
    WriteFileBytes(dir.File("in.png"), "picture");
    WriteFileBytes(dir.File("other.bin"), "output");
    const std::string in = dir.File("in.png");
    // Other spellings of the same two paths, one with "/./" and one with "//". Comparing the
    // strings would call them different files and let one output overwrite another file.
    const std::string sameInput = dir.Path() + "/./in.png";
    const std::string sameOutput = dir.Path() + "//other.bin";
    // An index of 0 means no clash. For -order=screen with -shift= and -frames= the expected index
    // is where the line first became wrong: with screen at 1, shift at 2 and frames at 3 it is 2,
    // but with frames at 1, shift at 2 and the last -order= at 4 it is 4. An output given the same
    // name as the input counts as that name with ".out" added, so in "-preview=in.png.out",
    // "in.png", "in.png" the clash is at 3.
    const struct {
        std::vector<std::string> args;
        int index;
    } cases[] = {
        {{"in.png"}, 0},
        // -attr= goes with every order.
        {{"in.png", "-attr=5"}, 0},
        {{"-attr=5", "-order=screen", "in.png"}, 0},
        {{"-attr=1", "in.png", "-attr=2", "-order=cols"}, 0},
        // -paper= and -clash= need -colour; -colour takes no -attr=, -shift=
        // or -bright=: the later argument of the first such pair is named.
        {{"-paper=2", "in.png"}, 1},
        {{"-paper=2", "-colour", "in.png"}, 0},
        {{"in.png", "-clash=error"}, 2},
        {{"-Color", "in.png", "-clash=error"}, 0},
        {{"-clash=ignore", "-paper=1", "in.png"}, 2},
        {{"-attr=7", "-colour", "in.png"}, 2},
        {{"-colour", "-attr=7", "in.png"}, 2},
        {{"-colour", "-bright=9", "-shift=2", "in.png"}, 3},
        {{"-bright=9", "-colour", "in.png"}, 2},
        {{"-colour", "-bright=9", "-attr=1", "in.png"}, 3},
        // -order=screen with -frames= or -shift=: where the line went wrong.
        {{"-order=screen", "-frames=1,1", "in.png"}, 2},
        {{"-frames=1,1", "-order=screen", "in.png"}, 2},
        {{"-order=rcs", "-shift=2", "in.png"}, 2},
        {{"-shift=2", "in.png", "-order=screen"}, 3},
        {{"-order=screen", "in.png", "-shift=8"}, 3},
        {{"-order=screen", "-shift=2", "-frames=2,2", "in.png"}, 2},
        {{"-frames=2,2", "-shift=2", "-order=cols", "-order=screen", "in.png"}, 4},
        {{"-order=screen", "-frames=2,2", "-order=rows", "in.png"}, 0},
        // -label= needs text or C output.
        {{"-label=x", "in.png"}, 1},
        {{"-label=x", "-otxt", "in.png"}, 0},
        {{"-label=x", "-oc", "in.png"}, 0},
        {{"-oc", "-label=x", "-obin", "in.png"}, 2},
        {{"-otxt", "-label=x", "-label=y", "in.png"}, 0},
        // Standard input needs a named output or -ostd.
        {{"-"}, 1},
        {{"-ss", "-"}, 2},
        {{"-", "-ostd"}, 0},
        {{"-", "out.bin"}, 0},
        // The preview must be neither the input nor the output file.
        {{"in.png", "-preview=in.png"}, 2},
        {{"-preview=in.png", "-ss", "in.png"}, 3},
        {{"in.png", "-preview=in.png.out"}, 2},
        {{"-preview=in.png.out", "in.png", "in.png"}, 3},
        // The default output name comes from the input: the input is named.
        {{"-preview=in.png.out", "in.png"}, 2},
        {{"-preview=in.png.out", "-ss", "in.png", "in.png"}, 4},
        {{"in.png", "out.bin", "-preview=out.bin"}, 3},
        {{"-preview=out.bin", "in.png", "out.bin"}, 3},
        {{"-ostd", "in.png", "-preview=in.png.out"}, 0},
        {{"in.png", "-preview=In.png"}, 0},
        {{"-", "-ostd", "-preview=-"}, 3},
        {{in, "-preview=" + sameInput}, 2},
        {{dir.File("other.bin"), "-preview=" + dir.File("p.png")}, 0},
        {{in, sameOutput, "-preview=" + dir.File("other.bin")}, 3},
        // An output this run creates is not there yet to compare with: the
        // same name in the same folder is the same file.
        {{"in.png", "fresh.bin", "-preview=./fresh.bin"}, 3},
        {{"-preview=" + dir.Path() + "/./fresh.bin", in, dir.File("fresh.bin")}, 3},
        {{in, dir.File("fresh.bin"), "-preview=" + dir.Path() + "/none/fresh.bin"}, 0},
        {{in, dir.File("fresh.bin"), "-preview=" + dir.File("fresh.png")}, 0},
        // The map and the header are files of their own too.
        {{"in.png", "-map=in.png"}, 2},
        {{"in.png", "out.bin", "-map=out.bin"}, 3},
        {{"in.png", "-preview=p.png", "-map=p.png"}, 3},
        {{"-map=p.png", "-preview=p.png", "in.png"}, 1},
        {{"-map=in.png", "in.png"}, 1},
        {{"-map=o.bin", "in.png", "o.bin"}, 1},
        {{"in.png", "-map=m.bin", "-preview=p.png"}, 0},
        {{"-oc", "in.png", "-oh=in.png.out"}, 3},
        {{"-oc", "in.png", "-map=m.bin", "-oh=m.bin"}, 4},
        {{"-oc", "in.png", "-oh=p.h", "-preview=p.h"}, 4},
        {{"-oc", "in.png", "-oh=in.h"}, 0},
        // -table in text needs a label (raw, tape and C need none); -oh=
        // needs -oc; -org= and -loader need -otap=.
        {{"-table", "in.png"}, 0},
        {{"-table", "-otxt", "in.png"}, 1},
        {{"-table", "-otxt", "-label=a", "in.png"}, 0},
        {{"-table", "-oc", "in.png"}, 0},
        {{"-table", "-oc", "-otap=T", "in.png"}, 0},
        {{"-table", "-otap=T", "-otxt", "in.png"}, 1},
        {{"-loader", "in.png"}, 1},
        {{"-loader", "-otap=T", "in.png"}, 0},
        {{"-otap=T", "-loader", "-oc", "in.png"}, 2},
        {{"-oh=a.h", "in.png"}, 1},
        {{"-oh=a.h", "-oc", "-otxt", "in.png"}, 1},
        {{"-org=100", "in.png"}, 1},
        {{"-org=100", "-otap=x", "in.png"}, 0},
        {{"-otap=x", "-label=a", "in.png"}, 2},
        {{"-otap=x", "-label=a", "-otxt", "in.png"}, 0},
        // The attribute switches need attributes, and the attribute file is
        // a file of its own.
        {{"-cellh=2", "-colour", "in.png"}, 0},
        {{"-attr=7", "-aorder=cols", "-aplace=end", "-cellh=1", "in.png"}, 0},
        {{"-cellh=2", "in.png"}, 1},
        {{"in.png", "-oattr=a.att", "-colour"}, 0},
        {{"in.png", "-oattr=in.png", "-colour"}, 2},
        {{"-oattr=in.png.out", "-colour", "in.png"}, 3},
        {{"in.png", "o.bin", "-colour", "-oattr=o.bin"}, 4},
        {{"in.png", "-colour", "-preview=p.png", "-oattr=p.png"}, 4},
        {{"in.png", "-colour", "-oattr=m.map", "-map=m.map"}, 4},
        {{"-oc", "in.png", "-colour", "-oattr=a.h", "-oh=a.h"}, 5},
        {{"-oattr=a.att", "-otap=T", "-colour", "in.png"}, 2},
        {{"-oattr=a.att", "-otap=T", "-otxt", "-colour", "in.png"}, 0},
        {{"-colour", "-zx0=back", "-oattr=a.att", "in.png"}, 3},
        {{"-colour", "-zx0", "-aplace=end", "in.png"}, 0},
        {{"-colour", "-aplace=copy", "-oattr=a.att", "in.png"}, 3},
        {{"-colour", "-order=screen", "-aorder=rows", "in.png"}, 3},
        {{"-colour", "-aorder=rows", "-order=rcs", "in.png"}, 3},
        {{"-colour", "-aorder=screen", "-cellh=1", "-order=screen", "in.png"}, 0},
        {{"-colour", "-aorder=screen", "-cellh=2", "-order=screen", "in.png"}, 2},
        {{"-colour", "-aorder=screen", "-cellh=1", "-order=rcs", "in.png"}, 2},
        {{"-colour", "-aorder=screen", "-cellh=1", "in.png"}, 2},
        // The checks are tried in a fixed order; the first that applies wins.
        {{"-label=x", "-order=screen", "-frames=2,2", "in.png"}, 3},
        {{"-label=x", "-order=screen", "-shift=2", "in.png"}, 3},
        {{"-preview=in.png", "-label=x", "in.png"}, 2},
        {{"-preview=x.png", "-label=x", "-"}, 2},
        {{"-preview=x.png", "-"}, 2},
    };
    // Some rows differ just in the order of their arguments, so the trace shows the whole list.
    for (const auto& c : cases) {
        SCOPED_TRACE(ArgsTrace(c.args));
        CZxOptions o;
        // Each argument has to be valid by itself, or the clash is not what is being tested. A
        // failure here ends the test, since the check after it would judge a line read only in
        // part.
        ASSERT_EQ(0, ParseInto(o, c.args));
        // The order in which the checks are tried decides the answer when several apply. With
        // -colour at 1, -bright=9 at 2 and -attr=1 at 3 the answer is 3, because the pair with
        // -attr= is tried before the one with -bright=. Moving a check inside CheckCombinations
        // can therefore change these numbers.
        EXPECT_EQ(c.index, o.CheckCombinations());
    }
}

// The attribute switches' combinations and their reasons.
TEST(ZxOptions, AttributeSwitchCombinationsGiveTheirReasons)
{
    // The reason names the switches involved, and where two orders share a rule it names the one
    // that was given: -order=screen in one row, -order=rcs in the next. The index is that of the
    // later argument when two exclude each other, and that of the switch itself when something it
    // needs is absent.
    const struct {
        std::vector<std::string> args;
        int index;
        const char* reason;
    } cases[] = {
        {{"-cellh=2", "in.png"}, 1, "-cellh= needs -colour or -attr="},
        {{"in.png", "-aorder=cols"}, 2, "-aorder= needs -colour or -attr="},
        {{"-aplace=end", "-colour", "-colour", "in.png", "-aplace=copy"}, 0, ""},
        {{"-aplace=end", "in.png"}, 1, "-aplace= needs -colour or -attr="},
        {{"-oattr=a.att", "in.png"}, 1, "-oattr= needs -colour or -attr="},
        {{"-order=screen", "-colour", "-aorder=cols", "in.png"},
         3,
         "-order=screen writes its attributes row by row: no -aorder="},
        {{"-aorder=cells", "-attr=1", "-order=rcs", "in.png"},
         3,
         "-order=rcs writes its attributes row by row: no -aorder="},
        {{"-aorder=screen", "-colour", "-cellh=1", "in.png"}, 1, "-aorder=screen needs -order=screen and -cellh=1"},
        {{"-order=screen", "-aorder=screen", "-colour", "in.png"},
         2,
         "-aorder=screen needs -order=screen and -cellh=1"},
        {{"-colour", "-oattr=a.att", "-aplace=end", "in.png"},
         3,
         "the attributes go to one place: -oattr= or -aplace="},
        {{"-colour", "-otap=T", "-oattr=a.att", "in.png"}, 3, "a tape holds one block: -oattr= takes no -otap="},
        {{"-colour", "-oattr=a.att", "-zx0", "in.png"}, 3, "-oattr= writes its attributes unpacked: it takes no -zx0"},
        {{"-colour", "-oattr=in.png", "in.png"}, 3, "the attribute file needs a file of its own"},
    };
    // Index and text are checked on their own, so a row can fail in one and still show the other.
    for (const auto& c : cases) {
        SCOPED_TRACE(ArgsTrace(c.args));
        CZxOptions o;
        ASSERT_EQ(0, ParseInto(o, c.args));
        // Starts out empty. In the row with index 0 it has to be empty afterwards as well, so a
        // line without a clash brings no message.
        std::string reason;
        // This form of the call also fills in the text; the index follows the same rules as in the
        // form without an argument.
        EXPECT_EQ(c.index, o.CheckCombinations(reason));
        EXPECT_EQ(c.reason, reason);
    }
}

// A link names the file it leads to, also where that file does not exist yet
// (the run would create it through the link); a loop leads nowhere.
TEST(ZxOptions, PreviewAndOutputAreComparedWhereTheirLinksEnd)
{
    BITLOOM_POSIX_ONLY("symbolic links");
    CTempDir dir;
    WriteFileBytes(dir.File("in.png"), "picture");
    const std::string in = dir.File("in.png");
    // The folder has to exist first: one link is placed inside it, and another leads through it
    // and back out.
    std::filesystem::create_directory(dir.File("sub"));
    // A link stores its target as written, and a relative target is looked up from the folder the
    // link is in, not from the current one. Neither o.bin nor p.png is ever created, so these
    // links can be compared only by the path they lead to.
    std::filesystem::create_symlink("o.bin", dir.File("plink"));           // dangling, to the output
    std::filesystem::create_symlink("p.png", dir.File("olink"));           // dangling, to the preview
    std::filesystem::create_symlink("sub/../o.bin", dir.File("twisted"));  // dangling, another spelling
    std::filesystem::create_symlink("plink", dir.File("chain"));           // two links to o.bin
    std::filesystem::create_symlink("../o.bin", dir.File("sub/up"));       // relative to its own folder
    // Each of the two leads to the other. The first can be made before the second exists because
    // creating a link does not look at its target. Following them without a limit would never end.
    std::filesystem::create_symlink("loopb", dir.File("loopa"));
    std::filesystem::create_symlink("loopa", dir.File("loopb"));
    // In the row with chain and sub/up, chain leads to plink and on to o.bin, while sub/up goes
    // one folder up to the same o.bin: one file, so the later argument, 3, is named. In the row
    // with plink and olink the ends are o.bin and p.png, two files, so the answer is 0.
    const struct {
        std::vector<std::string> args;
        int index;
    } cases[] = {
        {{"-preview=" + dir.File("plink"), in, dir.File("o.bin")}, 3},
        {{in, dir.File("o.bin"), "-preview=" + dir.File("plink")}, 3},
        {{"-preview=" + dir.File("p.png"), in, dir.File("olink")}, 3},
        {{in, dir.File("twisted"), "-preview=" + dir.File("o.bin")}, 3},
        {{in, dir.File("chain"), "-preview=" + dir.File("sub/up")}, 3},
        {{in, dir.File("plink"), "-preview=" + dir.File("olink")}, 0},
        {{in, dir.File("loopa"), "-preview=" + dir.File("loopb")}, 0},  // writing fails on its own
    };
    for (const auto& c : cases) {
        // Reads three arguments by position, so a row added to this table must have at least
        // three.
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
        CZxOptions o;
        // Parsing accepts the paths as plain text. Where they lead matters only in the check that
        // follows.
        ASSERT_EQ(0, ParseInto(o, c.args));
        EXPECT_EQ(c.index, o.CheckCombinations());
    }
}

// Searches for each switch as a complete line start instead of comparing the whole text, so the
// wording of the meanings can change freely while the columns cannot. A new switch has to be added
// to this list by hand.
TEST(ZxOptions, ExtendedHelpListsEverySheetSwitch)
{
    CZxOptions o;
    // No Parse before this: the list of switches has to be there without a known program name.
    const std::string block = o.ExtendedHelp();
    // Each entry must be shorter than 16 characters to leave a space before its meaning. A longer
    // one would make the unsigned padding length below wrap round to a huge number.
    for (const char* flag :
         {"-frames=c,r",     "-shift=n",        "-order=<order>", "-attr=n",       "-label=NAME", "-oc",
          "-bright=n",       "-alpha=n",        "-preview=FILE",  "-clear",        "-mirror",     "--help",
          "--version",       "-colour",         "-paper=n",       "-clash=<mode>", "-unique",     "-map=FILE",
          "-zx0[=v1|back]",  "-table",          "-oh=FILE",       "-otap=NAME",    "-org=n",      "-cellh=n",
          "-aorder=<order>", "-aplace=<place>", "-oattr=FILE",    "-loader",       "-fit=<mode>", "-dither=<name>",
          "-serpentine",     "-diffuse=n"}) {
        SCOPED_TRACE(flag);
        // A flag line: two spaces, the flag padded to 16, the meaning.
        const std::string start = "\n  " + std::string(flag) + std::string(16 - std::string(flag).size(), ' ');
        // The search text begins with the newline, so a flag mentioned inside another line's
        // meaning does not count.
        const std::string::size_type at = block.find(start);
        // Has to end the test on failure, because the position is used as an index next.
        ASSERT_NE(std::string::npos, at) << block;
        // The newline, two spaces and 16 columns make 19 characters, so the meaning is expected 19
        // characters after the newline.
        const std::string::size_type meaning = at + start.size();
        // Another space here would mean that the meaning starts further right than in the other
        // lines.
        EXPECT_NE(' ', block[meaning]);
        // A newline here would mean a flag with no meaning beside it.
        EXPECT_NE('\n', block[meaning]);
    }
    // The text ends without a newline, as the usage text does. It cannot be empty at this point,
    // since the flags were found in it.
    EXPECT_NE('\n', block.back());
}

// Complements the list check: a switch can be described and still be absent from the examples. The
// commands themselves are not run, just searched.
TEST(ZxOptions, ExtendedHelpShowsEverySheetSwitchInAnExample)
{
    CZxOptions o;
    const std::string name = "bitloom";
    const char* argv[] = {name.c_str()};
    // Hands over the name the examples have to use. Without this step the text could not know how
    // the program was started.
    o.Parse(1, argv);
    const std::string block = o.ExtendedHelp();
    // The blank line before the heading is part of the search, so the word inside some other line
    // is not mistaken for the start of the examples.
    const std::string::size_type at = block.find("\n\nExamples:\n");
    ASSERT_NE(std::string::npos, at) << block;
    // The help text has no newline at its end. One is added so that the last example ends like the
    // others, which both the search for " -\n" and the cutting into lines below depend on.
    const std::string examples = block.substr(at) + "\n";
    // The space in front and the "=" or space behind keep a short switch from being found inside a
    // longer one. The entry " -\n" is the lone "-" at the end of a line.
    for (const char* flag :
         {" -frames=",  " -shift=", " -order=",  " -attr=", " -label=",  " -oc ",         " -bright=", " -alpha=",
          " -preview=", " -clear ", " -mirror ", " -\n",    " -colour ", " -paper=",      " -clash=",  " -unique ",
          " -map=",     " -zx0 ",   " -table ",  " -oh=",   " -otap=",   " -org=",        " -cellh=",  " -aorder=",
          " -aplace=",  " -oattr=", " -loader ", " -fit=",  " -dither=", " -serpentine ", " -diffuse="}) {
        SCOPED_TRACE(flag);
        EXPECT_NE(std::string::npos, examples.find(flag)) << examples;
    }
    // Every example line runs the program by the name it was started as.
    for (std::string::size_type line = examples.find("\n  "); line != std::string::npos;
         line = examples.find("\n  ", line + 1)) {
        // `line` is at the newline, so the text starts 3 further on, after the two spaces. For "\n
        // bitloom -oc\n" at 0 the next newline is at 14, and 14 - 0 - 3 gives the 11 characters of
        // "bitloom -oc".
        const std::string text = examples.substr(line + 3, examples.find('\n', line + 1) - line - 3);
        // The name may stand anywhere in the line but must be followed by a switch. Every line
        // with this indent is checked, so an example may not be continued on a second indented
        // line without the name.
        EXPECT_NE(std::string::npos, text.find("bitloom -")) << text;
    }
}

}  // namespace
