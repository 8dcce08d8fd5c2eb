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
#include "common/Exceptions.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

namespace {

const std::string kBanner = "Bitloom : Tavrin v0.0.3\nCopyright (c) 2026 the Bitloom developers\n\n";

std::string UsageFor(const std::string& program)
{
    return "Usage:\n  " + program + " [-h|-help] [-ver] [-ss] [-pos=x,y]";
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

TEST(Driver, NoArgumentsPrintsBannerThenUsage)
{
    SRunResult r = RunBitloom({});
    EXPECT_EQ(0, r.status);
    EXPECT_TRUE(StartsWith(r.out, kBanner + UsageFor("bitloom"))) << r.out;
    EXPECT_EQ('\n', r.out.back());
    EXPECT_EQ("", r.err);
}

TEST(Driver, SilentSwitchDropsOnlyTheBanner)
{
    SRunResult r = RunBitloom({"-ss"});
    EXPECT_EQ(0, r.status);
    EXPECT_TRUE(StartsWith(r.out, UsageFor("bitloom"))) << r.out;
    EXPECT_EQ("", r.err);
}

TEST(Driver, VersionWinsOverEverythingParsed)
{
    const std::string buildLinesStart = kBanner + "Built on ";
    const std::string libraries =
        "\n\nIncludes the following libraries:\n  libpng v" PNG_LIBPNG_VER_STRING "\n  zlib v" ZLIB_VERSION "\n";
    for (const auto& args : {std::vector<std::string>{"-ver", "-ss"},
                             {"missing.png", "-ver"},
                             {"-ver", "-h"},
                             {"-ostd", "-ver", "a.png", "b", "c"}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        SRunResult r = RunBitloom(args);
        EXPECT_EQ(0, r.status);
        EXPECT_TRUE(StartsWith(r.out, buildLinesStart)) << r.out;
        EXPECT_NE(std::string::npos, r.out.find(libraries)) << r.out;
        // "Built on Mmm dd yyyy @ hh:mm:ss"
        const std::string dateLine = r.out.substr(kBanner.size(), r.out.find('\n', kBanner.size()) - kBanner.size());
        EXPECT_EQ(std::string("Built on Mmm dd yyyy @ hh:mm:ss").size(), dateLine.size()) << dateLine;
        EXPECT_EQ(std::string::npos, r.out.find("Usage:"));
        EXPECT_EQ("", r.err) << "the input file is never opened";
    }
}

TEST(Driver, HelpShowsUsageEvenWithInputName)
{
    SRunResult r = RunBitloom({"-ss", "in.png", "-H"});
    EXPECT_EQ(0, r.status);
    EXPECT_TRUE(StartsWith(r.out, UsageFor("bitloom")));
    EXPECT_EQ("", r.err);
}

TEST(Driver, RejectedArgumentBeforeInputGivesUsageAndError)
{
    SRunResult r = RunBitloom({"-ss", "-bogus", "in.png"});
    EXPECT_EQ(1, r.status);
    EXPECT_TRUE(StartsWith(r.out, UsageFor("bitloom")));
    EXPECT_EQ("Error with parameter 2: -bogus\n", r.err);
}

TEST(Driver, HelpBeforeRejectedArgumentIsStillHelp)
{
    SRunResult r = RunBitloom({"-ss", "-h", "-Bogus=1"});
    EXPECT_EQ(0, r.status);
    EXPECT_TRUE(StartsWith(r.out, UsageFor("bitloom")));
    EXPECT_EQ("", r.err);
}

TEST(Driver, RejectedArgumentAfterInputGivesErrorOnly)
{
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
        EXPECT_EQ(kBanner, r.out);
        EXPECT_EQ(c.err, r.err);
    }
}

TEST(Driver, StdoutOutputHasNoBanner)
{
    CTempDir dir;
    WriteFileBytes(dir.File("in.png"), EncodePng(MakeRgba(8, 1, std::vector<std::uint8_t>(32, 255))));
    SRunResult r = RunBitloom({"-ostd", "-otxt", "in.png"}, dir.Path());
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("db 255\n", r.out);
    EXPECT_EQ("", r.err);
}

TEST(Driver, ConversionFailureIsStatusTwoWithOneLine)
{
    CTempDir dir;
    SRunResult r = RunBitloom({"-ss", "missing.png"}, dir.Path());
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("Error accessing file \"missing.png\"\n", r.err);
}

// The protected block itself, called with work that throws: what reaches
// standard error and the status.
class StandardErrorCapture {
public:
    StandardErrorCapture() : m_saved(std::cerr.rdbuf(m_text.rdbuf())) {}
    ~StandardErrorCapture() { std::cerr.rdbuf(m_saved); }
    std::string Text() const { return m_text.str(); }

private:
    std::ostringstream m_text;
    std::streambuf* m_saved;
};

TEST(Driver, EveryFailureLeavingTheConversionIsOneLineAndStatusTwo)
{
    const struct {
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        StandardErrorCapture err;
        EXPECT_EQ(ExitConversionFailed, RunReportingFailures(c.thrower));
        EXPECT_EQ(c.line, err.Text());
    }

    StandardErrorCapture err;
    EXPECT_EQ(ExitOk, RunReportingFailures([] {}));
    EXPECT_EQ("", err.Text());
}

}  // namespace
