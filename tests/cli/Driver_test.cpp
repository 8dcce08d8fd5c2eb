// The driver end to end, through the built executable: what goes to standard
// output and standard error, and the exit status.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <iostream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "cli/Driver.h"
#include "cli/ZxOptions.h"
#include "common/Exceptions.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPng.h"
#include "zx/ZxTape.h"

namespace {

const std::string kBanner = "Bitloom : Tavrin v0.0.3\nCopyright (c) 2026 the Bitloom developers\n\n";

// Gives just the opening of the usage text, for prefix checks; the complete text is compared
// through FullUsage() further down. Rewording a later switch leaves this alone, but changing the
// first line or its first few switches means editing it.
std::string UsageFor(const std::string& program)
{
    return "Usage:\n  " + program + " [-h|-help] [-ver] [-ss] [-pos=x,y]";
}

// std::string::compare clamps the length to what `text` holds, so a text shorter than `start`
// compares unequal instead of throwing. An empty `start` matches any text.
bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

// Running with no arguments counts as asking for help, not as a mistake: the status is 0 and
// standard error stays empty.
TEST(Driver, NoArgumentsPrintsBannerThenUsage)
{
    SRunResult r = RunBitloom({});
    const std::string out = r.OutText();
    EXPECT_EQ(0, r.status);
    // Joining banner and usage into one prefix checks their order as well as their presence:
    // nothing may come before the banner or between the two.
    EXPECT_TRUE(StartsWith(out, kBanner + UsageFor(BitloomName()))) << out;
    EXPECT_EQ('\n', out.back());
    EXPECT_EQ("", r.err);
}

// The prefix is anchored at the first character, so a banner still printed would fail the check
// even with the usage text following it.
TEST(Driver, SilentSwitchDropsOnlyTheBanner)
{
    SRunResult r = RunBitloom({"-ss"});
    EXPECT_EQ(0, r.status);
    EXPECT_TRUE(StartsWith(r.OutText(), UsageFor(BitloomName()))) << r.out;
    EXPECT_EQ("", r.err);
}

// Each case pairs -ver with something that would otherwise change the outcome: -ss, an input name,
// -h, or a third file name, which is an error when -ver is absent.
TEST(Driver, VersionWinsOverEverythingParsed)
{
    // The banner is expected in the `-ver -ss` case too: the version text keeps it where the usage
    // text drops it.
    const std::string buildLinesStart = kBanner + "Built on ";
    // Both version strings are macros from the library headers this test is compiled with, so the
    // test and the program must be built against the same libpng and zlib headers. The leading
    // pair of newlines ends the build date line and leaves a blank one after it.
    const std::string libraries =
        "\n\nIncludes the following libraries:\n  libpng v" PNG_LIBPNG_VER_STRING "\n  zlib v" ZLIB_VERSION "\n";
    // The first element spells out its type so that the list's element type can be deduced; the
    // bare braces after it convert to the same vector type.
    for (const auto& args : {std::vector<std::string>{"-ver", "-ss"},
                             {"missing.png", "-ver"},
                             {"-ver", "-h"},
                             {"-ostd", "-ver", "a.png", "b", "c"}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        SRunResult r = RunBitloom(args);
        const std::string out = r.OutText();
        EXPECT_EQ(0, r.status);
        EXPECT_TRUE(StartsWith(out, buildLinesStart)) << out;
        EXPECT_NE(std::string::npos, out.find(libraries)) << out;
        // "Built on Mmm dd yyyy @ hh:mm:ss"
        const std::string dateLine = out.substr(kBanner.size(), out.find('\n', kBanner.size()) - kBanner.size());
        // The date and time change with the build, so the length alone is compared: 9 characters
        // for "Built on ", 11 for the date, 3 for " @ " and 8 for the time make 31.
        EXPECT_EQ(std::string("Built on Mmm dd yyyy @ hh:mm:ss").size(), dateLine.size()) << dateLine;
        EXPECT_EQ(std::string::npos, out.find("Usage:"));
        EXPECT_EQ("", r.err) << "the input file is never opened";
    }
}

// The capital -H shows that switches match in either case. The test creates no in.png, so a status
// of 0 with an empty standard error means that help ended the run before the input mattered.
TEST(Driver, HelpShowsUsageEvenWithInputName)
{
    SRunResult r = RunBitloom({"-ss", "in.png", "-H"});
    EXPECT_EQ(0, r.status);
    EXPECT_TRUE(StartsWith(r.OutText(), UsageFor(BitloomName())));
    EXPECT_EQ("", r.err);
}

// Parameters are counted from 1 and switches count too, so -ss is 1 and -bogus is 2. The usage
// text appears because no input name had been read when -bogus was rejected; the in.png after it
// comes too late to matter.
TEST(Driver, RejectedArgumentBeforeInputGivesUsageAndError)
{
    SRunResult r = RunBitloom({"-ss", "-bogus", "in.png"});
    EXPECT_EQ(1, r.status);
    EXPECT_TRUE(StartsWith(r.OutText(), UsageFor(BitloomName())));
    EXPECT_EQ("Error with parameter 2: -bogus\n", r.err);
}

// Compare the test above: with -h read first, the same kind of rejected argument changes neither
// the status nor standard error.
TEST(Driver, HelpBeforeRejectedArgumentIsStillHelp)
{
    SRunResult r = RunBitloom({"-ss", "-h", "-Bogus=1"});
    EXPECT_EQ(0, r.status);
    EXPECT_TRUE(StartsWith(r.OutText(), UsageFor(BitloomName())));
    EXPECT_EQ("", r.err);
}

TEST(Driver, RejectedArgumentAfterInputGivesErrorOnly)
{
    // The error line repeats the argument as typed, keeping its capitals and its leading slash or
    // dash. In the last case the first two names are input and output, which leaves no place for a
    // third.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"in.png", "-POS=1;2"}, "Error with parameter 2: -POS=1;2\n"},
        {{"in.png", "/pos=1;2"}, "Error with parameter 2: /pos=1;2\n"},
        {{"a.png", "b.out", "c"}, "Error with parameter 3: c\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        SRunResult r = RunBitloom(c.args);
        EXPECT_EQ(1, r.status);
        // Equality rather than a prefix: once an input name has been read, the usage text must not
        // follow the banner.
        EXPECT_EQ(kBanner, r.OutText());
        EXPECT_EQ(c.err, r.err);
    }
}

TEST(Driver, StdoutOutputHasNoBanner)
{
    CTempDir dir;
    // Eight pixels of four channels take 32 bytes, all 255, which is an opaque white row. Its
    // eight set bits make one byte, hence the single "db 255" below.
    WriteFileBytes(dir.File("in.png"), EncodePng(MakeRgba(8, 1, std::vector<std::uint8_t>(32, 255))));
    SRunResult r = RunBitloom({"-ostd", "-otxt", "in.png"}, dir.Path());
    EXPECT_EQ(0, r.status);
    // No -ss is passed here, so it is -ostd that keeps the banner out: the converted data has
    // standard output to itself.
    EXPECT_EQ("db 255\n", r.OutText());
    EXPECT_EQ("", r.err);
}

// The fresh directory is empty, so the arguments are good and the failure comes from opening the
// file. That is what separates status 2 from status 1, which marks a rejected argument.
TEST(Driver, ConversionFailureIsStatusTwoWithOneLine)
{
    CTempDir dir;
    SRunResult r = RunBitloom({"-ss", "missing.png"}, dir.Path());
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("Error accessing file \"missing.png\"\n", r.err);
}

TEST(Driver, ArgumentsArriveWholeWithSpacesQuotesAndBackslashes)
{
    // The name comes back in the error line exactly as it was passed, so
    // nothing on the way (exec, or the Windows command line) split or changed it.
    for (const std::string name : {"two words.png", "say \"hi\".png", "back\\slash\\", "tab\there\\\"q"}) {
        // The last two names are the hard ones for a Windows command line: a trailing backslash
        // would escape a closing quote, and a backslash right before a quote has to be doubled to
        // survive.
        SCOPED_TRACE(name);
        CTempDir dir;
        SRunResult r = RunBitloom({"-ss", name}, dir.Path());
        // Status 2 rather than 1 shows that the odd name was accepted as an input name and failed
        // only when the file was opened.
        EXPECT_EQ(2, r.status);
        EXPECT_EQ("Error accessing file \"" + name + "\"\n", r.err);
    }
}

// The protected block itself, called with work that throws: what reaches
// standard error and the status.
class StandardErrorCapture {
public:
    // Swaps the stream buffer of std::cerr in this process, so it catches what in-process calls
    // write there, not the output of a program started by RunBitloom.
    StandardErrorCapture() : m_saved(std::cerr.rdbuf(m_text.rdbuf())) {}
    // The old buffer goes back before the members are destroyed; otherwise std::cerr would be left
    // pointing into a dead m_text.
    ~StandardErrorCapture() { std::cerr.rdbuf(m_saved); }
    std::string Text() const { return m_text.str(); }

private:
    // Must stay declared before m_saved: members are initialized in declaration order, and the
    // initializer of m_saved already uses this stream's buffer.
    std::ostringstream m_text;
    std::streambuf* m_saved;
};

// Calls the handler directly, so failures that are hard to provoke from outside, such as running
// out of memory, can simply be thrown. std::bad_alloc is also a std::exception, so a general
// handler tried before the specific one would take its line away.
TEST(Driver, EveryFailureLeavingTheConversionIsOneLineAndStatusTwo)
{
    const struct {
        // A plain function pointer is enough because the lambdas in the table capture nothing and
        // so convert to it.
        void (*thrower)();
        std::string line;
    } cases[] = {
        // Failures of no kind of their own: the general line.
        {[] { throw std::runtime_error("a stage gave up"); }, "Error: a stage gave up\n"},
        {[] { throw std::out_of_range("index 9 of 4"); }, "Error: index 9 of 4\n"},
        {[] { throw std::length_error("too long"); }, "Error: too long\n"},
        // The kinds with lines of their own keep them, ahead of the general one.
        {[] { throw CWriteException("standard output"); }, "Error writing standard output\n"},
        {[] { throw CFileException("a.png"); }, "Error accessing file \"a.png\"\n"},
        {[] { throw std::bad_alloc(); }, "Error allocating image memory: std::bad_alloc\n"},
        {[] { throw CZxTape::CExTooLarge("65534 bytes do not fit one tape block"); },
         "Error in output size: 65534 bytes do not fit one tape block\n"},
        {[] { throw COutputSizeException("an offset of 65536 does not fit a word"); },
         "Error in output size: an offset of 65536 does not fit a word\n"},
        {[] { throw CMemoryException("a picture of 9 by 9 pixels needs 1 GiB"); },
         "Error allocating image memory: a picture of 9 by 9 pixels needs 1 GiB\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A new capture for each case starts with empty text, so one case's line cannot leak into
        // the next comparison.
        StandardErrorCapture err;
        EXPECT_EQ(ExitConversionFailed, RunReportingFailures(c.thrower));
        EXPECT_EQ(c.line, err.Text());
    }

    // The counterpart of the table: work that returns normally gives the success status and writes
    // nothing.
    StandardErrorCapture err;
    EXPECT_EQ(ExitOk, RunReportingFailures([] {}));
    EXPECT_EQ("", err.Text());
}

// The usage text as the options build it for the program as RunBitloom
// starts it ("bitloom", or "bitloom.exe" on Windows).
std::string FullUsage()
{
    CZxOptions o;
    const std::string name = BitloomName();
    // Holds the program name alone, matching the count of 1 given to Parse. The pointer is
    // borrowed from `name`, which therefore has to stay alive and unchanged while it is in use.
    const char* argv[] = {name.c_str()};
    o.Parse(1, argv);
    return o.Usage();
}

// The block --help adds, for the program as RunBitloom starts it.
std::string FullExtendedHelp()
{
    CZxOptions o;
    const std::string name = BitloomName();
    const char* argv[] = {name.c_str()};
    o.Parse(1, argv);
    return o.ExtendedHelp();
}

// The expected text comes from CZxOptions itself, so rewording the help needs no edit here. What
// is checked is which parts are printed, in what order and with which line breaks, not the
// wording.
TEST(Driver, HelpSwitchesPrintTheUsageTextAndOnlyDoubleDashAddsTheBlock)
{
    const std::string usage = FullUsage() + "\n";
    // `usage` already ends its last line, so the extra newline makes a blank line between it and
    // the added block.
    const std::string extended = usage + "\n" + FullExtendedHelp() + "\n";
    // A double-dash help anywhere among the parsed arguments brings the block, whether -h stands
    // before or after it, and "/-help" counts as the double-dash form.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"-ss", "-h"}, usage},
        {{"-ss", "-help"}, usage},
        {{"-ss", "/HELP", "in.png"}, usage},
        {{"-ss", "--help"}, extended},
        {{"-ss", "/-help"}, extended},
        {{"-ss", "-h", "--help"}, extended},
        {{"-ss", "--HELP", "-h"}, extended},
        {{"--help"}, kBanner + extended},
        // Help parsed before a rejected argument or a clash still wins.
        {{"-ss", "in.png", "--help", "-bogus"}, extended},
        {{"-ss", "in.png", "-attr=1", "-h"}, usage},
        {{"-ss", "-", "--help"}, extended},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const std::string& a : c.args)
            trace += a + " ";
        SCOPED_TRACE(trace);
        SRunResult r = RunBitloom(c.args);
        EXPECT_EQ(0, r.status);
        EXPECT_EQ(c.out, r.OutText());
        EXPECT_EQ("", r.err);
    }
}

// Two runs of the same executable are compared whole, build date included. The second adds an
// input name and -attr=1 to show that neither disturbs the version text.
TEST(Driver, DoubleDashVersionIsVer)
{
    SRunResult ver = RunBitloom({"-ss", "-ver"});
    SRunResult version = RunBitloom({"-ss", "--version", "in.png", "-attr=1"});
    EXPECT_EQ(0, version.status);
    EXPECT_EQ(ver.out, version.out);
    EXPECT_EQ("", version.err);
}

// A clash is reported as a rejected argument is: the usage text first when
// no input name was given, then the error line; status 1; nothing converted.
TEST(Driver, ClashingArgumentsAreParameterErrors)
{
    CTempDir dir;
    // A real, convertible picture, so that the argument check is the one thing that can stop the
    // run; with no input file, the missing output would prove nothing.
    WriteFileBytes(dir.File("in.png"), EncodePng(MakeRgba(8, 1, std::vector<std::uint8_t>(32, 255))));
    // Which argument gets the blame follows a pattern. A switch lacking its partner is named
    // itself, as -label=t is. Of two that exclude each other or share a file, the later is named:
    // `-shift=2 -color` blames -color as parameter 3. When several output kinds are given, the
    // last one counts, so -obin after -otxt makes -label= a clash.
    const struct {
        std::vector<std::string> args;
        // True where no input name was given, so the usage text is expected first. A lone "-"
        // stands for standard input and counts as a name, so its case has false.
        bool usage;
        std::string err;
    } cases[] = {
        {{"-ss", "-paper=1"}, true, "Error with parameter 2: -paper=1 (-paper= needs -colour)\n"},
        {{"-ss", "in.png", "-Clash=warn"}, false, "Error with parameter 3: -Clash=warn (-clash= needs -colour)\n"},
        {{"-ss", "-colour", "in.png", "-attr=7"},
         false,
         "Error with parameter 4: -attr=7 (-colour takes the attributes from the picture, not -attr=)\n"},
        {{"-ss", "-shift=2", "-color", "in.png"},
         false,
         "Error with parameter 3: -color (pre-shifted copies straddle colour cells: -colour takes no -shift=)\n"},
        {{"-ss", "-colour", "-bright=1", "in.png"},
         false,
         "Error with parameter 3: -bright=1 (-colour sets bits by colour: it takes no -bright=)\n"},
        {{"-ss", "-"}, false, "Error with parameter 2: - (standard input needs an output name or -ostd)\n"},
        {{"-ss", "-order=screen", "/Shift=2", "in.png"},
         false,
         "Error with parameter 3: /Shift=2 (-order=screen is one whole screen: no -frames= or -shift=)\n"},
        {{"-ss", "-frames=2,1", "in.png", "-order=rcs"},
         false,
         "Error with parameter 4: -order=rcs (-order=rcs is one whole screen: no -frames= or -shift=)\n"},
        {{"-ss", "-Label=Spr", "in.png"}, false, "Error with parameter 2: -Label=Spr (labels need -otxt or -oc)\n"},
        {{"-ss", "-label=t", "-otap=T", "in.png"},
         false,
         "Error with parameter 2: -label=t (labels need -otxt or -oc)\n"},
        {{"-ss", "in.png", "-preview=in.png"},
         false,
         "Error with parameter 3: -preview=in.png (the preview needs a file of its own)\n"},
        {{"-ss", "in.png", "-map=in.png.out"},
         false,
         "Error with parameter 3: -map=in.png.out (the map needs a file of its own)\n"},
        {{"-ss", "-oc", "-oh=in.png", "in.png"},
         false,
         "Error with parameter 4: in.png (the header needs a file of its own)\n"},
        {{"-ss", "-table", "-otxt", "in.png"},
         false,
         "Error with parameter 2: -table (a table in text needs -label=)\n"},
        {{"-ss", "-oh=x.h", "in.png"}, false, "Error with parameter 2: -oh=x.h (a header needs -oc)\n"},
        {{"-ss", "-org=0", "in.png"}, false, "Error with parameter 2: -org=0 (-org= needs -otap=)\n"},
        {{"-ss", "-frames=2,1", "-order=screen", "in.png"},
         false,
         "Error with parameter 3: -order=screen (-order=screen is one whole screen: no -frames= or -shift=)\n"},
        {{"-ss", "-otxt", "-label=t", "-obin", "in.png"},
         false,
         "Error with parameter 3: -label=t (labels need -otxt or -oc)\n"},
        {{"-ss", "-preview=p.png", "-map=p.png", "in.png"},
         false,
         "Error with parameter 3: -map=p.png (the map needs a file of its own)\n"},
        {{"-ss", "-oc", "-preview=p.png", "-oh=p.png", "in.png"},
         false,
         "Error with parameter 4: -oh=p.png (the header needs a file of its own)\n"},
        {{"-ss", "-oh=m.txt", "-map=m.txt", "-oc", "in.png"},
         false,
         "Error with parameter 3: -map=m.txt (the header needs a file of its own)\n"},
        {{"-ss", "-oc", "in.png", "out.c", "-oh=./out.c"},
         false,
         "Error with parameter 5: -oh=./out.c (the header needs a file of its own)\n"},
        {{"-ss", "-table", "-otap=t", "-otxt", "in.png"},
         false,
         "Error with parameter 2: -table (a table in text needs -label=)\n"},
        {{"-ss", "-otxt", "-oh=x.h", "in.png"}, false, "Error with parameter 3: -oh=x.h (a header needs -oc)\n"},
        {{"-ss", "-otap=t", "-org=1", "-obin", "in.png"},
         false,
         "Error with parameter 3: -org=1 (-org= needs -otap=)\n"},
        {{"-ss", "-loader", "in.png"}, false, "Error with parameter 2: -loader (a loader needs -otap=)\n"},
        {{"-ss", "-otap=t", "-Loader", "-otxt", "in.png"},
         false,
         "Error with parameter 3: -Loader (a loader needs -otap=)\n"},
        // A value wrong on its own, for a switch from -frames= on, says what
        // is valid; an unknown switch, or a whole switch given a value, has
        // the line without a reason.
        {{"-ss", "in.png", "-org=x"}, false, "Error with parameter 3: -org=x (a number from 0 to 65535)\n"},
        {{"-ss", "in.png", "-org=65536", "-otap=t"},
         false,
         "Error with parameter 3: -org=65536 (a number from 0 to 65535)\n"},
        {{"-ss", "in.png", "-otap=elevenchars"},
         false,
         "Error with parameter 3: -otap=elevenchars (1 to 10 printable ASCII characters)\n"},
        {{"-ss", "in.png", "-otap="}, false, "Error with parameter 3: -otap= (1 to 10 printable ASCII characters)\n"},
        {{"-ss", "in.png", "-oh=", "-oc"}, false, "Error with parameter 3: -oh= (a file name)\n"},
        {{"-ss", "in.png", "-table=1"}, false, "Error with parameter 3: -table=1\n"},
        {{"-ss", "-colour", "in.png", "-paper=8"}, false, "Error with parameter 4: -paper=8 (a number from 0 to 7)\n"},
        {{"-ss", "in.png", "-frob"}, false, "Error with parameter 3: -frob\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        SRunResult r = RunBitloom(c.args, dir.Path());
        EXPECT_EQ(1, r.status);
        // Exact equality works without the banner because each case passes -ss.
        EXPECT_EQ(c.usage ? FullUsage() + "\n" : "", r.OutText());
        EXPECT_EQ(c.err, r.err);
        // in.png.out is the output name used when none is given, as the -map=in.png.out clash
        // above shows; its absence means the run stopped before writing.
        EXPECT_FALSE(FileExists(dir.File("in.png.out")));
    }
}

// Every switch from -frames= on that takes a value names what is valid when
// its value is wrong on its own; the earlier switches keep their lines as
// they were.
TEST(Driver, ValueWrongOnItsOwnSaysWhatIsValid)
{
    CTempDir dir;
    WriteFileBytes(dir.File("in.png"), EncodePng(MakeRgba(8, 1, std::vector<std::uint8_t>(32, 255))));
    const std::string frames = " (two numbers c,r from 1 to 4096)";
    const std::string file = " (a file name)";
    // Several values sit one step outside their range, such as 4097 columns, -attr=256 or
    // -diffuse=0, so a limit that moves by one is noticed. Some switches also lack the partner
    // they need, -paper=8 without -colour for one, yet the value is what gets reported: it is
    // checked ahead of clashes.
    const struct {
        std::string arg;
        // Starts with a space because it is appended straight after the argument; empty for
        // switches whose error line carries no reason.
        std::string reason;
    } cases[] = {
        {"-frames=0,1", frames},
        {"-frames=3", frames},
        {"-Frames=4097,1", frames},
        {"-shift=3", " (2, 4 or 8)"},
        {"-order=screens", " (rows, cols, cells, screen or rcs)"},
        {"-attr=256", " (a number from 0 to 255)"},
        {"-cellh=3", " (8, 4, 2 or 1)"},
        {"-aorder=rcs", " (rows, cols, cells or screen)"},
        {"-aplace=middle", " (copy or end)"},
        {"-oattr=", file},
        {"-label=9lives", " (a name of 1 to 64 letters, digits and _, not starting with a digit)"},
        {"-bright=257", " (a number from 0 to 256)"},
        {"-alpha=-1", " (a number from 0 to 255)"},
        {"-preview=", file},
        {"-paper=8", " (a number from 0 to 7)"},
        {"/clash=loud", " (warn, error or ignore)"},
        {"-map=", file},
        {"-zx0=v2", " (v1 or back)"},
        {"-oh=", file},
        {"-otap=eleven char", " (1 to 10 printable ASCII characters)"},
        {"-org=70000", " (a number from 0 to 65535)"},
        {"-fit=most", " (count or error)"},
        {"-dither=ordered",
         " (none, floyd, atkinson, jjn, stucki, burkes, sierra, sierra2, sierralite, bayer2, bayer4 or bayer8)"},
        {"-diffuse=0", " (a number from 1 to 100)"},
        // Before -frames=: the argument alone, as ever.
        {"-pos=1", ""},
        {"-size=a,b", ""},
        {"-mask=bmb", ""},
        {"-mc=ff", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        SRunResult r = RunBitloom({"-ss", "in.png", c.arg}, dir.Path());
        EXPECT_EQ(1, r.status);
        EXPECT_EQ("Error with parameter 3: " + c.arg + c.reason + "\n", r.err);
        // The input name comes before the bad value and -ss drops the banner, so nothing is left
        // to print on standard output.
        EXPECT_EQ("", r.OutText());
    }
    // Usage first when no input name came before it, then the same line.
    SRunResult r = RunBitloom({"-ss", "-paper=9"}, dir.Path());
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(FullUsage() + "\n", r.OutText());
    EXPECT_EQ("Error with parameter 2: -paper=9 (a number from 0 to 7)\n", r.err);
}

}  // namespace
