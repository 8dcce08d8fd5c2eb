// Whole conversions through the built executable: fixtures made here, output
// compared byte for byte with bytes worked out by hand from the conversion
// rules, and the handling of output files when things go wrong.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "input/RGBAImage.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

namespace {

// A 10 by 2 picture whose planes are, by the brightness and alpha rules:
//   bitmap row 0 = F0 40, mask row 0 = 0F 3F
//   bitmap row 1 = 81 00, mask row 1 = 00 FF
// (pixels 0-3 white opaque, 4-7 black transparent, 8 black opaque, 9 white
// opaque; row 1: 0 and 7 white opaque, 1-6 black opaque, 8 and 9 black with
// alpha 0 and 128; bits 5-0 of each second byte are padding.)
std::string TenByTwo()
{
    const CRGBAPixel w{255, 255, 255, 255}, k{0, 0, 0, 255}, t{0, 0, 0, 0}, h{0, 0, 0, 128};
    const std::vector<CRGBAPixel> pixels = {w, w, w, w, t, t, t, t, k, w,  //
                                            w, k, k, k, k, k, k, w, t, h};
    std::vector<std::uint8_t> rgba;
    for (const CRGBAPixel& p : pixels)
        rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
    return EncodePng(MakeRgba(10, 2, rgba));
}

std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// The output is text when the last of -otxt and -obin says so.
bool TextOutput(const std::vector<std::string>& args)
{
    bool text = false;
    for (const std::string& a : args) {
        if (a == "-otxt")
            text = true;
        else if (a == "-obin")
            text = false;
    }
    return text;
}

class ConversionRun : public ::testing::Test {
protected:
    void SetUp() override { WriteFileBytes(m_dir.File("in.png"), TenByTwo()); }
    SRunResult Run(std::vector<std::string> args, const std::string& prefix = "", const std::string& redirect = "")
    {
        args.insert(args.begin(), "-ss");
        return RunBitloom(args, m_dir.Path(), prefix, redirect);
    }
    std::string Out(const std::string& name = "in.png.out") { return ReadFileBytes(m_dir.File(name)); }
    /// An output file written as text, line ends as FromPlatformText reads them.
    std::string TextOut(const std::string& name = "in.png.out") { return FromPlatformText(Out(name)); }
    CTempDir m_dir;
};

TEST_F(ConversionRun, SwitchSetsGiveHandWorkedOutput)
{
    const struct {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{"-otxt"}, "db 240,64\ndb 129,0\n"},
        {{"-mask=bm", "-ohex", "-otxt"}, "db $f0,$0f,$40,$3f\ndb $81,$00,$00,$ff\n"},
        {{"-mask=bbmm", "-rtl", "-otxt"}, "db 64,240\ndb 63,15\ndb 0,129\ndb 255,0\n"},
        {{"-usd", "-zz", "-otxt"}, "db 129,0\ndb 64,240\n"},
        {{"-mask=mb"}, Bytes({0x0F, 0xF0, 0x3F, 0x40, 0x00, 0x81, 0xFF, 0x00})},
        {{"-mask=m", "-usd"}, Bytes({0x00, 0xFF, 0x0F, 0x3F})},
        // Region of 8 by 1 at (2,1): pixels 2-9 of row 1.
        {{"-size=8,1", "-pos=2,1", "-mask=bm"}, Bytes({0x04, 0x03})},
        // Region starting 8 columns left of the picture: opaque black, then pixels 0-7.
        {{"-pos=-8,0", "-size=16,1", "-mask=bm"}, Bytes({0x00, 0x00, 0xF0, 0x0F})},
        // An origin without a size keeps the picture's size: 2 of 10 columns and row 1 fall outside.
        {{"-pos=8,1", "-mask=bm"}, Bytes({0x00, 0xC0, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x3F})},
        // A size larger than the picture: outside is opaque black (bitmap 0, mask 0).
        {{"-size=16,3", "-mask=m"}, Bytes({0x0F, 0x00, 0x00, 0xC0, 0x00, 0x00})},
        // Key colour black: black pixels are masked whatever their alpha.
        {{"-mc=000", "-mask=mb", "-otxt"}, "db 15,240,191,64\ndb 126,129,255,0\n"},
        {{"-iimg", "-imask", "-mask=bbmm"}, Bytes({0x0F, 0xBF, 0xF0, 0xC0, 0x7E, 0xFF, 0xFF, 0x00})},
        {{"-odb=DEFB", "-ohex=0X", "-otxt"}, "defb 0xf0,0x40\ndefb 0x81,0x00\n"},
        {{"-odb=", "-otxt", "-obin", "-otxt", "-mask=mmbb"}, "15,63\n240,64\n0,255\n129,0\n"},
        {{"-size=0,16", "-otxt"}, "db 240,64\ndb 129,0\n"},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const std::string& a : c.args)
            trace += a + " ";
        SCOPED_TRACE(trace);
        std::vector<std::string> args = c.args;
        args.push_back("in.png");
        SRunResult r = Run(args);
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ("", r.err);
        EXPECT_EQ(c.expected, TextOutput(c.args) ? TextOut() : Out());
    }
}

TEST_F(ConversionRun, PictureWithoutAlphaIsFullyMasked)
{
    STestPicture grey = MakePicture(8, 2, PNG_COLOR_TYPE_GRAY, 1);
    grey.samples = {1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    WriteFileBytes(m_dir.File("g.png"), EncodePng(grey));
    SRunResult r = Run({"-mask=bm", "g.png", "g.bin"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(Bytes({0xAA, 0xFF, 0x0F, 0xFF}), Out("g.bin"));
}

TEST_F(ConversionRun, OutputNamesAndModes)
{
    // The output name equal to the input name means the default name.
    EXPECT_EQ(0, Run({"-otxt", "in.png", "in.png"}).status);
    EXPECT_EQ(TenByTwo(), ReadFileBytes(m_dir.File("in.png")));
    EXPECT_EQ("db 240,64\ndb 129,0\n", TextOut());

    // Without -oapp a longer earlier file is emptied first.
    WriteFileBytes(m_dir.File("o.bin"), std::string(100, 'x'));
    EXPECT_EQ(0, Run({"in.png", "o.bin"}).status);
    EXPECT_EQ(Bytes({0xF0, 0x40, 0x81, 0x00}), Out("o.bin"));

    // -oapp creates a missing file, and a second run adds after the first.
    EXPECT_EQ(0, Run({"-oapp", "-otxt", "in.png", "a.asm"}).status);
    EXPECT_EQ(0, Run({"-oapp", "-otxt", "-usd", "in.png", "a.asm"}).status);
    EXPECT_EQ("db 240,64\ndb 129,0\ndb 129,0\ndb 240,64\n", TextOut("a.asm"));

    // An absolute output path is a plain argument.
    EXPECT_EQ(0, Run({"in.png", m_dir.File("abs.bin")}).status);
    EXPECT_EQ(4u, Out("abs.bin").size());
}

TEST_F(ConversionRun, InputFromAPipe)
{
    BITLOOM_POSIX_ONLY("FIFOs");
    ASSERT_TRUE(MakeFifo(m_dir.File("pipe.png")));
    SRunResult r = Run({"-ostd", "-otxt", "pipe.png"}, "cat in.png > pipe.png &");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("db 240,64\ndb 129,0\n", r.out);
}

TEST_F(ConversionRun, StdoutOutputTouchesNoFile)
{
    WriteFileBytes(m_dir.File("keep.bin"), "keep");
    SRunResult r = Run({"-ostd", "-oapp", "-otxt", "in.png", "keep.bin"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("db 240,64\ndb 129,0\n", r.OutText());
    EXPECT_EQ("keep", Out("keep.bin"));
    EXPECT_FALSE(FileExists(m_dir.File("in.png.out")));
}

TEST_F(ConversionRun, FailuresBeforeOutputLeaveDiskUntouched)
{
    WriteFileBytes(m_dir.File("notpng.txt"), "hello, this is text");
    std::filesystem::create_directory(m_dir.File("folder.png"));
    const struct {
        std::vector<std::string> args;
        std::string err;
        std::string untouched;  // output name that must not appear
    } cases[] = {
        {{"missing.png"}, "Error accessing file \"missing.png\"\n", "missing.png.out"},
        {{"folder.png"}, "Error accessing file \"folder.png\"\n", "folder.png.out"},
        {{"notpng.txt", "x.bin"}, "Error with input file: \"notpng.txt\" is not a PNG file.\n", "x.bin"},
        {{"in.png", "nodir/x.bin"}, "Error accessing file \"nodir/x.bin\"\n", "nodir"},
        {{"in.png", "in.png/x.bin"}, "Error accessing file \"in.png/x.bin\"\n", "in.png.out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        SRunResult r = Run(c.args);
        EXPECT_EQ(2, r.status);
        EXPECT_EQ(c.err, r.err);
        EXPECT_FALSE(FileExists(m_dir.File(c.untouched)));
    }
    SRunResult r = Run({"in.png", "folder.png"});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("Error accessing file \"folder.png\"\n", r.err);
}

TEST_F(ConversionRun, FullDeviceIsAWriteFailure)
{
    BITLOOM_POSIX_ONLY("/dev/full");
    SRunResult r = Run({"in.png", "/dev/full"});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("Error writing file \"/dev/full\"\n", r.err);
    struct stat st;
    ASSERT_EQ(0, stat("/dev/full", &st));
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device is never removed";
}

TEST_F(ConversionRun, ClosedStdoutIsAWriteFailure)
{
    BITLOOM_POSIX_ONLY("a closed standard output");
    SRunResult r = Run({"-ostd", "in.png"}, "", ">&-");
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("Error writing standard output\n", r.err);
}

TEST_F(ConversionRun, ReaderThatGoesAwayIsAWriteFailure)
{
    BITLOOM_POSIX_ONLY("a shell pipeline");
    // 1024 by 512 as text is far more than a pipe holds, so the writer meets
    // the closed pipe whatever the timing.
    WriteFileBytes(m_dir.File("wide.png"),
                   EncodePng(MakeRgba(1024, 512, std::vector<std::uint8_t>(1024 * 512 * 4, 7))));
    const std::string command = "cd " + ShellQuote(m_dir.Path()) + " && (" + ShellQuote(BITLOOM_EXE) +
                                " -ostd -otxt wide.png 2>err; echo $? >status) | true";
    ASSERT_EQ(0, std::system(command.c_str()));
    EXPECT_EQ("2\n", Out("status"));
    EXPECT_EQ("Error writing standard output\n", Out("err"));
}

// A 256 by 64 picture gives 2048 bytes, past a 1 KiB file-size limit.
TEST_F(ConversionRun, WriteFailingPartWayLeavesNoPartialOutput)
{
    BITLOOM_POSIX_ONLY("ulimit -f");
    WriteFileBytes(m_dir.File("big.png"), EncodePng(MakeRgba(256, 64, std::vector<std::uint8_t>(256 * 64 * 4, 255))));
    const std::string limit = "trap '' XFSZ; ulimit -f 1;";

    SRunResult r = Run({"big.png", "big.bin"}, limit);
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("Error writing file \"big.bin\"\n", r.err);
    EXPECT_FALSE(FileExists(m_dir.File("big.bin")));

    WriteFileBytes(m_dir.File("earlier.bin"), "earlier run\n");
    r = Run({"-oapp", "big.png", "earlier.bin"}, limit);
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("Error writing file \"earlier.bin\"\n", r.err);
    EXPECT_EQ("earlier run\n", Out("earlier.bin"));

    r = Run({"-oapp", "-otxt", "big.png", "new.asm"}, limit);
    EXPECT_EQ(2, r.status);
    EXPECT_FALSE(FileExists(m_dir.File("new.asm"))) << "a file this run created goes again";
}

TEST_F(ConversionRun, RegionTooLargeForMemoryIsReported)
{
#if defined(BITLOOM_SANITIZED)
    const std::string limit;  // the sanitizer's shadow memory does not fit under a limit
#elif defined(_WIN32)
    const std::string limit;  // no ulimit: the region is beyond any machine's memory anyway
#else
    const std::string limit = "ulimit -v 4000000;";
#endif
    SRunResult r = Run({"-size=200000,200000", "in.png"}, limit);
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("Error allocating image memory: std::bad_alloc\n", r.err);
    EXPECT_FALSE(FileExists(m_dir.File("in.png.out")));
}

}  // namespace
