// Whole conversions through the built executable: fixtures made here, output
// compared byte for byte with bytes worked out by hand from the conversion
// rules, and the handling of output files when things go wrong.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/ConversionRun.h"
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

// The output is text (assembler or C) when the last of -otxt, -oc and -obin
// is not -obin.
bool TextOutput(const std::vector<std::string>& args)
{
    bool text = false;
    for (const std::string& a : args) {
        if (a == "-otxt" || a == "-oc")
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
    // The raster's 4 bytes a pixel and the two planes' 2 bits: 1.7e11 bytes,
    // 158.3 GiB.
    EXPECT_EQ("Error allocating image memory: a picture of 200000 by 200000 pixels needs 159 GiB\n", r.err);
    EXPECT_FALSE(FileExists(m_dir.File("in.png.out")));
}

// ---- Sheets, copies, labels, C arrays, standard input, preview

struct SRunCase {
    std::vector<std::string> args;
    std::string expected;
    std::string err = "";  ///< standard error of a run that succeeds
};

std::string Trace(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& a : args)
        text += a + " ";
    return text;
}

// The frames of the 10 by 2 picture (see TenByTwo), worked out pixel by pixel:
//   row 0: W W W W T T T T K W    (W white, K black, T transparent black,
//   row 1: W K K K K K K W T H     H black with alpha 128, outside: opaque black)
TEST_F(ConversionRun, FramesAreWalkedRowByRowFromTheOrigin)
{
    const std::vector<SRunCase> cases = {
        // Two frames of 5 by 2: columns 0-4, then 5-9.
        {{"-frames=2,1", "-mask=bm", "-otxt"}, "db 240,15\ndb 128,7\ndb 8,231\ndb 32,31\n"},
        // The frame size is picture / count, rounded down: 3 by 2, column 9 unused.
        {{"-frames=3,1", "-mask=bm"},
         Bytes({0xE0, 0x1F, 0x80, 0x1F, 0x80, 0x7F, 0x00, 0x1F, 0x00, 0xDF, 0x40, 0x3F}),
         "Warning: frames of 3 by 2 leave 1 columns and 0 rows of the picture unused\n"},
        // Two frames down: rows 0 and 1 of the whole width.
        {{"-frames=1,2", "-mask=bm", "-otxt"}, "db 240,15,64,63\ndb 129,0,0,255\n"},
        // -size= gives the frame size; frames past the picture are opaque black.
        {{"-frames=2,2", "-size=8,1", "-pos=4,1", "-mask=bm"}, Bytes({0x10, 0x0C, 0, 0, 0, 0, 0, 0})},
        // A negative origin: the first frame starts left of the picture.
        {{"-frames=2,1", "-size=4,1", "-pos=-2,0", "-mask=bm"}, Bytes({0x30, 0x0F, 0xC0, 0x3F})},
        // One frame is the region of today.
        {{"-frames=1,1", "-otxt"}, "db 240,64\ndb 129,0\n"},
        // -mirror reverses each frame's pixels before it is converted.
        {{"-mirror", "-mask=bm"}, Bytes({0x83, 0x3C, 0xC0, 0x3F, 0x20, 0xC0, 0x40, 0x3F})},
        {{"-mirror", "-frames=2,1", "-size=4,1", "-mask=bm"}, Bytes({0xF0, 0x0F, 0x00, 0xFF})},
        // Copies of an 8 by 1 frame (W W W W T T T T), moved right by 0 and 4.
        {{"-shift=2", "-size=8,1", "-mask=bm"}, Bytes({0xF0, 0x0F, 0x00, 0xFF, 0x0F, 0xF0, 0x00, 0xFF})},
        // Mirrored first (T T T T W W W W), then moved.
        {{"-mirror", "-shift=2", "-size=8,1", "-mask=bm"}, Bytes({0x0F, 0xF0, 0x00, 0xFF, 0x00, 0xFF, 0xF0, 0x0F})},
        // Inversion after the move, padding included.
        {{"-shift=2", "-size=8,1", "-iimg", "-imask", "-mask=bm"},
         Bytes({0x0F, 0xF0, 0xFF, 0x00, 0xF0, 0x0F, 0xFF, 0x00})},
        // Thresholds and -clear reach every pixel, outside ones included.
        {{"-pos=-8,0", "-size=8,1", "-bright=0", "-mask=bm"}, Bytes({0xFF, 0x00})},
        {{"-bright=256", "-otxt"}, "db 0,0\ndb 0,0\n"},
        {{"-alpha=0", "-mask=m", "-otxt"}, "db 15,63\ndb 0,191\n"},
        {{"-alpha=255", "-mask=m", "-otxt"}, "db 255,255\ndb 255,255\n"},
        {{"-alpha=255", "-clear", "-otxt"}, "db 0,0\ndb 0,0\n"},
        {{"-alpha=255", "-clear", "-iimg", "-otxt"}, "db 255,255\ndb 255,255\n"},
        {{"-alpha=0", "-clear", "-bright=0", "-otxt"}, "db 240,192\ndb 255,64\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Trace(c.args));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"in.png", "out.dat"});
        SRunResult r = Run(args);
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(c.expected, TextOutput(c.args) ? TextOut("out.dat") : Out("out.dat"));
    }
}

TEST_F(ConversionRun, FramesThatComeOutEmptyAreABadSize)
{
    const std::vector<SRunCase> cases = {
        {{"-frames=11,1"},
         "Warning: frames of 0 by 2 leave 10 columns and 0 rows of the picture unused\n"
         "Error in output image dimensions: (0,2)\n"},
        {{"-frames=1,3"},
         "Warning: frames of 10 by 0 leave 0 columns and 2 rows of the picture unused\n"
         "Error in output image dimensions: (10,0)\n"},
        {{"-order=screen"}, "Error in output image dimensions: (10,2) is not (256,64), (256,128) or (256,192)\n"},
        {{"-order=screen", "-size=256,191"},
         "Error in output image dimensions: (256,191) is not (256,64), (256,128) or (256,192)\n"},
        {{"-order=rcs", "-size=255,192"},
         "Error in output image dimensions: (255,192) is not (256,64), (256,128) or (256,192)\n"},
        // Only whole thirds of the screen.
        {{"-order=screen", "-size=256,100"},
         "Error in output image dimensions: (256,100) is not (256,64), (256,128) or (256,192)\n"},
        {{"-order=rcs", "-size=256,63"},
         "Error in output image dimensions: (256,63) is not (256,64), (256,128) or (256,192)\n"},
        {{"-order=screen", "-size=256,256"},
         "Error in output image dimensions: (256,256) is not (256,64), (256,128) or (256,192)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Trace(c.args));
        std::vector<std::string> args = c.args;
        args.push_back("in.png");
        SRunResult r = Run(args);
        EXPECT_EQ(2, r.status);
        EXPECT_EQ(c.expected, r.err);
        EXPECT_FALSE(FileExists(m_dir.File("in.png.out")));
    }
}

// A grid whose frame size comes from the picture and does not divide it: one
// warning line as soon as the frame size is known, and the run goes on.
TEST_F(ConversionRun, GridThatDoesNotDivideThePictureIsWarnedOf)
{
    const std::string none;
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"-frames=3,2"}, 0, "Warning: frames of 3 by 1 leave 1 columns and 0 rows of the picture unused\n"},
        {{"-frames=4,1"}, 0, "Warning: frames of 2 by 2 leave 2 columns and 0 rows of the picture unused\n"},
        {{"-frames=1,1"}, 0, none},
        {{"-frames=5,2"}, 0, none},
        // A -size= pair sets the frame size: nothing of the picture is meant.
        {{"-frames=3,1", "-size=3,2"}, 0, none},
        // Values below 1 are no pair: the size comes from the picture again.
        {{"-frames=3,1", "-size=0,2"},
         0,
         "Warning: frames of 3 by 2 leave 1 columns and 0 rows of the picture unused\n"},
        {{"-frames=3,1", "-size=3,0"},
         0,
         "Warning: frames of 3 by 2 leave 1 columns and 0 rows of the picture unused\n"},
        // Before a later error line.
        {{"-frames=3,1", "in.png", "nodir/out.bin"},
         2,
         "Warning: frames of 3 by 2 leave 1 columns and 0 rows of the picture unused\n"
         "Error accessing file \"nodir/out.bin\"\n"},
        {{"-frames=1,1", "in.png", "nodir/out.bin"}, 2, "Error accessing file \"nodir/out.bin\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Trace(c.args));
        std::vector<std::string> args = c.args;
        if (c.args.size() < 3)
            args.push_back("in.png");
        SRunResult r = Run(args);
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ(c.err, r.err);
    }
    // The 7 by 3 picture in a grid of 2 by 2: frames of 3 by 1.
    WriteFileBytes(m_dir.File("odd.png"), EncodePng(MakeRgba(7, 3, std::vector<std::uint8_t>(7 * 3 * 4, 255))));
    SRunResult r = Run({"-frames=2,2", "-mask=mb", "-ostd", "-otxt", "odd.png"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("Warning: frames of 3 by 1 leave 1 columns and 1 rows of the picture unused\n", r.err);
    EXPECT_EQ("db 31,224\ndb 31,224\ndb 31,224\ndb 31,224\n", r.OutText());
    // Rows alone left over: frames of 1 by 1.
    r = Run({"-frames=7,2", "-ostd", "odd.png"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("Warning: frames of 1 by 1 leave 0 columns and 1 rows of the picture unused\n", r.err);
}

// The blocks of a tape file: each a 2-byte length, low byte first, then
// that many bytes. A length that runs past the end fails the test.
std::vector<std::string> TapeBlocks(const std::string& tape)
{
    std::vector<std::string> blocks;
    std::size_t at = 0;
    while (at < tape.size()) {
        if (at + 2 > tape.size()) {
            ADD_FAILURE() << "a block length cut short at " << at;
            break;
        }
        const std::size_t length =
            static_cast<unsigned char>(tape[at]) + 256u * static_cast<unsigned char>(tape[at + 1]);
        if (at + 2 + length > tape.size()) {
            ADD_FAILURE() << "a block of " << length << " bytes at " << at << " runs past the end";
            break;
        }
        blocks.push_back(tape.substr(at + 2, length));
        at += 2 + length;
    }
    return blocks;
}

unsigned Word(const std::string& bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]) + 256u * static_cast<unsigned char>(bytes[at + 1]);
}

// True when the XOR of all the block's bytes, its checksum included, is 0.
bool ChecksumHolds(const std::string& block)
{
    unsigned char x = 0;
    for (const char c : block)
        x ^= static_cast<unsigned char>(c);
    return x == 0;
}

// The tape holds exactly the raw output: a CODE header naming it, its length
// and load address, and the bytes of -obin in the data block.
TEST_F(ConversionRun, TapeIsOneCodeBlockOfTheRawOutput)
{
    std::vector<std::uint8_t> rgba(256 * 192 * 4, 0);
    for (std::size_t i = 0; i < rgba.size(); i += 12)
        rgba[i] = rgba[i + 1] = rgba[i + 3] = 255;
    WriteFileBytes(m_dir.File("screen.png"), EncodePng(MakeRgba(256, 192, rgba)));
    const struct {
        std::vector<std::string> args;  // without -otap= and -org=
        std::vector<std::string> tap;   // put before them
        std::string name;               // as the header holds it
        unsigned origin;
    } cases[] = {
        {{"in.png"}, {"-otap=in"}, "in        ", 32768},
        {{"-mask=mb", "-frames=2,1", "-shift=2", "in.png"}, {"-otap=Walk Cycle"}, "Walk Cycle", 32768},
        {{"-order=cols", "in.png"}, {"-otap=~ !|"}, "~ !|      ", 32768},
        {{"-order=cells", "in.png"}, {"-otap=x", "-org=0"}, "x         ", 0},
        // One byte at the last address ends at the top of memory.
        {{"-mask=b", "-size=8,1", "in.png"}, {"-otap=x", "-org=65535"}, "x         ", 65535},
        {{"-order=screen", "-attr=56", "screen.png"}, {"-otap=title"}, "title     ", 16384},
        {{"-order=screen", "screen.png"}, {"-org=24576", "-otap=title"}, "title     ", 24576},
        {{"-order=rcs", "screen.png"}, {"-otap=rcs"}, "rcs       ", 16384},
        {{"-order=screen", "-zx0", "screen.png"}, {"-otap=packed"}, "packed    ", 16384},
        // The last output form wins.
        {{"in.png"}, {"-otxt", "-oc", "-otap=t"}, "t         ", 32768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Trace(c.tap) + Trace(c.args));
        std::vector<std::string> bin = c.args;
        bin.insert(bin.begin(), "-obin");
        bin.push_back("out.bin");
        ASSERT_EQ(0, Run(bin).status);
        const std::string raw = Out("out.bin");

        std::vector<std::string> tap = c.tap;
        tap.insert(tap.end(), c.args.begin(), c.args.end());
        tap.push_back("out.tap");
        SRunResult r = Run(tap);
        ASSERT_EQ(0, r.status) << r.err;
        EXPECT_EQ("", r.err);

        const std::vector<std::string> blocks = TapeBlocks(Out("out.tap"));
        ASSERT_EQ(2u, blocks.size());
        const std::string& header = blocks[0];
        ASSERT_EQ(19u, header.size());
        EXPECT_EQ('\x00', header[0]) << "header flag";
        EXPECT_EQ('\x03', header[1]) << "CODE";
        EXPECT_EQ(c.name, header.substr(2, 10));
        EXPECT_EQ(raw.size(), Word(header, 12));
        EXPECT_EQ(c.origin, Word(header, 14));
        EXPECT_EQ(32768u, Word(header, 16));
        EXPECT_TRUE(ChecksumHolds(header));
        const std::string& data = blocks[1];
        ASSERT_EQ(raw.size() + 2, data.size());
        EXPECT_EQ('\xFF', data[0]) << "data flag";
        EXPECT_EQ(raw, data.substr(1, raw.size()));
        EXPECT_TRUE(ChecksumHolds(data));
    }
}

// 65,533 bytes are the most one block holds (loaded at 3, they end at the
// top of memory); one more fails the run, and nothing is written: no new
// file, an old one unchanged, no appended blocks, nothing on standard output.
TEST_F(ConversionRun, OutputTooLargeForATapeBlockIsRefused)
{
    SRunResult r = Run({"-otap=big", "-org=3", "-size=8,65533", "in.png", "big.tap"});
    ASSERT_EQ(0, r.status) << r.err;
    const std::vector<std::string> blocks = TapeBlocks(Out("big.tap"));
    ASSERT_EQ(2u, blocks.size());
    EXPECT_EQ(65533u, Word(blocks[0], 12));
    EXPECT_EQ(65535u, blocks[1].size());

    const std::string old = Out("big.tap");
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"in.png", "new.tap"}, {"in.png", "big.tap"}, {"-oapp", "in.png", "big.tap"}}) {
        SCOPED_TRACE(Trace(extra));
        std::vector<std::string> args = {"-otap=big", "-size=8,65534"};
        args.insert(args.end(), extra.begin(), extra.end());
        r = Run(args);
        EXPECT_EQ(2, r.status);
        EXPECT_EQ("Error in output size: 65534 bytes do not fit one tape block\n", r.err);
        EXPECT_FALSE(FileExists(m_dir.File("new.tap")));
        EXPECT_EQ(old, Out("big.tap"));
    }
    r = Run({"-otap=big", "-ostd", "-size=1000,600", "-mask=bm", "in.png"});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("Error in output size: 150000 bytes do not fit one tape block\n", r.err);
    EXPECT_EQ("", r.out);
}

// A block loads from its origin up: one that would pass address 65535 wraps
// round onto the system's memory, and is refused with nothing written.
TEST_F(ConversionRun, TapeBlockPastTheTopOfMemoryIsRefused)
{
    const struct {
        std::vector<std::string> args;
        std::string err;  // empty: the block is written
    } cases[] = {
        {{"-org=65535", "-size=8,1"}, ""},
        {{"-org=65535", "-size=8,2"}, "2 bytes at 65535 pass the top of memory"},
        {{"-org=58624", "-size=8,6912"}, ""},
        {{"-org=58625", "-size=8,6912"}, "6912 bytes at 58625 pass the top of memory"},
        {{"-org=65000", "-size=8,1000"}, "1000 bytes at 65000 pass the top of memory"},
        // The block's size decides, not the origin alone.
        {{"-org=0", "-size=8,65533"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Trace(c.args));
        for (const std::vector<std::string>& output : std::vector<std::vector<std::string>>{
                 {"in.png", "old.tap"}, {"-oapp", "in.png", "old.tap"}, {"in.png", "new.tap"}, {"-ostd", "in.png"}}) {
            SCOPED_TRACE(Trace(output));
            WriteFileBytes(m_dir.File("old.tap"), "old tape");
            std::vector<std::string> args = {"-otap=t"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            args.insert(args.end(), output.begin(), output.end());
            SRunResult r = Run(args);
            if (c.err.empty()) {
                EXPECT_EQ(0, r.status) << r.err;
                continue;
            }
            EXPECT_EQ(2, r.status);
            EXPECT_EQ("Error in output size: " + c.err + "\n", r.err);
            EXPECT_EQ("", r.out);
            EXPECT_EQ("old tape", Out("old.tap"));
            EXPECT_FALSE(FileExists(m_dir.File("new.tap")));
        }
        std::remove(m_dir.File("new.tap").c_str());
    }
}

// A tape is a list of blocks: -oapp adds the next two.
TEST_F(ConversionRun, AppendedTapeHoldsBothCodeBlocks)
{
    ASSERT_EQ(0, Run({"-otap=first", "in.png", "two.tap"}).status);
    const std::string first = Out("two.tap");
    ASSERT_EQ(0, Run({"-otap=second", "-oapp", "-org=40000", "-mask=m", "in.png", "two.tap"}).status);
    const std::string both = Out("two.tap");
    ASSERT_EQ(first, both.substr(0, first.size()));
    const std::vector<std::string> blocks = TapeBlocks(both);
    ASSERT_EQ(4u, blocks.size());
    EXPECT_EQ("second    ", blocks[2].substr(2, 10));
    EXPECT_EQ(40000u, Word(blocks[2], 14));
    EXPECT_EQ(Bytes({0xFF, 0x0F, 0x3F, 0x00, 0xFF, 0x30}), blocks[3]);
}

// -oh=: the header declares what the C output defines, and its sizes.
TEST_F(ConversionRun, HeaderDeclaresWhatTheCOutputDefines)
{
    const std::vector<SRunCase> headers = {
        {{"-table", "-frames=2,1", "-shift=2", "-size=8,1", "-oh=sub/in-1.h"},
         "#ifndef IN_1_H\n#define IN_1_H\n"
         "extern const unsigned char in_0_0[2];\nextern const unsigned char in_0_1[2];\n"
         "extern const unsigned char in_1_0[2];\nextern const unsigned char in_1_1[2];\n"
         "extern const unsigned char * const in_table[4];\n"
         "#define in_FRAMES 2\n#define in_COPIES 2\n#define in_SIZE 2\n#define in_WIDTH 2\n#define in_HEIGHT 1\n"
         "#endif\n"},
        // Without -table no table; the sizes are there all the same.
        {{"-label=Pic", "-mask=mmbb", "-oh=sub/in-1.h"},
         "#ifndef IN_1_H\n#define IN_1_H\nextern const unsigned char Pic[8];\n"
         "#define Pic_FRAMES 1\n#define Pic_COPIES 1\n#define Pic_SIZE 8\n#define Pic_WIDTH 2\n#define Pic_HEIGHT 2\n"
         "#endif\n"},
    };
    std::filesystem::create_directory(m_dir.File("sub"));
    for (const auto& c : headers) {
        SCOPED_TRACE(Trace(c.args));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-oc", "in.png", "out.c"});
        SRunResult r = Run(args);
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ(c.expected, TextOut("sub/in-1.h"));
    }
}

// Compressed streams differ in size: no NAME_SIZE, in text nor in the
// header (the streams themselves are not looked at here).
TEST_F(ConversionRun, CompressedCopiesHaveNoCommonSize)
{
    SRunResult r = Run({"-zx0", "-otxt", "-label=z", "-table", "in.png", "out.asm"});
    ASSERT_EQ(0, r.status) << r.err;
    const std::string text = TextOut("out.asm");
    const std::string::size_type table = text.find("z_table:\n");
    ASSERT_NE(std::string::npos, table) << text;
    EXPECT_EQ("z_table:\ndw z\nz_FRAMES: equ 1\nz_COPIES: equ 1\nz_WIDTH: equ 2\nz_HEIGHT: equ 2\n",
              text.substr(table));

    r = Run({"-zx0", "-oc", "-label=z", "-oh=z.h", "in.png", "out.c"});
    ASSERT_EQ(0, r.status) << r.err;
    const std::string header = TextOut("z.h");
    const std::string::size_type defines = header.find("#define z_");
    ASSERT_NE(std::string::npos, defines) << header;
    EXPECT_EQ("#define z_FRAMES 1\n#define z_COPIES 1\n#define z_WIDTH 2\n#define z_HEIGHT 2\n#endif\n",
              header.substr(defines));
    // The stream's array is declared with its own size; the C file includes
    // the header first.
    const std::string c = TextOut("out.c");
    const std::string include = "#include \"z.h\"\n";
    ASSERT_EQ(0u, c.find(include)) << c;
    const std::string declaration = c.substr(include.size(), c.find(" = {") - include.size());
    EXPECT_EQ(0u, declaration.find("const unsigned char z[")) << c;
    EXPECT_NE(std::string::npos, header.find("\nextern " + declaration + ";\n")) << header;
}

// An offset past what a word holds fails the run with nothing written: three
// copies of 32,766 bytes put the third at 6 + 2 * 32766 = 65538; of 32,764
// at 65534, which fits. A tape fails the same way, before its own limit.
TEST_F(ConversionRun, RawTableOffsetsPast65535AreRefused)
{
    const std::string line =
        "Error in output size: copy 2 starts at offset 65538, more than a 2-byte table entry holds (65535)\n";
    WriteFileBytes(m_dir.File("out.bin"), "old output");
    SRunResult r = Run({"-table", "-frames=3,1", "-size=8,32766", "in.png", "out.bin"});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ(line, r.err);
    EXPECT_EQ("old output", Out("out.bin"));
    r = Run({"-table", "-frames=3,1", "-size=8,32766", "-ostd", "in.png"});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ(line, r.err);
    EXPECT_EQ("", r.out);
    r = Run({"-table", "-frames=3,1", "-size=8,32766", "-otap=t", "in.png", "new.tap"});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ(line, r.err);
    EXPECT_FALSE(FileExists(m_dir.File("new.tap")));

    r = Run({"-table", "-frames=3,1", "-size=8,32764", "in.png", "out.bin"});
    EXPECT_EQ(0, r.status) << r.err;
    const std::string out = Out("out.bin");
    ASSERT_EQ(6u + 3 * 32764, out.size());
    EXPECT_EQ(Bytes({6, 0, 0x02, 0x80, 0xFE, 0xFF}), out.substr(0, 6));
}

// The attribute block of -aplace=end has its word after the copies' words,
// as it has its line in the text table; the bytes after the words are those
// of the run without -table.
TEST_F(ConversionRun, RawTableGivesTheAttributeBlockItsOffset)
{
    const std::vector<std::string> args = {"-colour", "-clash=ignore", "-aplace=end", "-frames=2,1", "-size=8,8"};
    std::vector<std::string> plain = args;
    plain.insert(plain.end(), {"in.png", "plain.bin"});
    std::vector<std::string> table = args;
    table.insert(table.end(), {"-table", "in.png", "table.bin"});
    ASSERT_EQ(0, Run(plain).status);
    SRunResult r = Run(table);
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(Bytes({6, 0, 14, 0, 22, 0}) + Out("plain.bin"), Out("table.bin"));
    EXPECT_EQ(18u, Out("plain.bin").size()) << "two copies of 8 bytes, a block of 2";
}

// A copy's attribute lines are bytes of the copy: in its size, and in the
// header's declaration as in the array's own.
TEST_F(ConversionRun, ColourCopiesCountTheirAttributes)
{
    SRunResult r = Run({"-colour", "-otxt", "-label=c", "-table", "-size=8,8", "in.png", "out.asm"});
    ASSERT_EQ(0, r.status) << r.err;
    const std::string text = TextOut("out.asm");
    const std::string::size_type table = text.find("c_table:\n");
    ASSERT_NE(std::string::npos, table) << text;
    EXPECT_EQ("c_table:\ndw c\nc_FRAMES: equ 1\nc_COPIES: equ 1\nc_SIZE: equ 9\nc_WIDTH: equ 1\nc_HEIGHT: equ 8\n",
              text.substr(table));

    r = Run({"-colour", "-oc", "-label=c", "-oh=c.h", "-size=8,8", "in.png", "out.c"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(0u, TextOut("out.c").find("#include \"c.h\"\nconst unsigned char c[9] = {\n"));
    EXPECT_NE(std::string::npos, TextOut("c.h").find("\nextern const unsigned char c[9];\n#define c_FRAMES 1\n"));
}

// The header is put in place with the output, or neither is.
TEST_F(ConversionRun, OutputAndHeaderChangeTogetherOrNotAtAll)
{
    BITLOOM_POSIX_ONLY("ulimit -f");
    WriteFileBytes(m_dir.File("big.png"), EncodePng(MakeRgba(256, 64, std::vector<std::uint8_t>(256 * 64 * 4, 255))));
    auto reset = [&] {
        WriteFileBytes(m_dir.File("out.c"), "old output");
        WriteFileBytes(m_dir.File("out.h"), "old header");
    };
    reset();
    SRunResult r = Run({"-oc", "-oh=nodir/out.h", "in.png", "out.c"});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("Error accessing file \"nodir/out.h\"\n", r.err);
    EXPECT_EQ("old output", Out("out.c"));

    // The C output of 2048 values does not fit 512 bytes.
    r = Run({"-oc", "-oh=out.h", "big.png", "out.c"}, "trap '' XFSZ; ulimit -f 1;");
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("Error writing file \"out.c\"\n", r.err);
    EXPECT_EQ("old output", Out("out.c"));
    EXPECT_EQ("old header", Out("out.h"));

    // The header of 64 declarations does not fit: the one before it stays.
    r = Run({"-ostd", "-oc", "-oh=out.h", "-frames=64,1", "-size=8,1", "in.png"}, "trap '' XFSZ; ulimit -f 1;",
            ">/dev/null");
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("Error writing file \"out.h\"\n", r.err);
    EXPECT_EQ("old header", Out("out.h"));

    r = Run({"-oc", "-oh=out.h", "in.png", "out.c"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("#include \"out.h\"\nconst unsigned char in[4] = {\n  240,64,\n  129,0\n};\n", TextOut("out.c"));
    EXPECT_EQ(0u, TextOut("out.h").find("#ifndef OUT_H\n#define OUT_H\nextern const unsigned char in[4];\n"));
}

TEST_F(ConversionRun, ScreenSizeIsCheckedBeforeMemoryIsTaken)
{
    BITLOOM_POSIX_ONLY("ulimit -v");
#ifdef BITLOOM_SANITIZED
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space limit";
#else
    SRunResult r = Run({"-order=screen", "-size=200000,200000", "in.png"}, "ulimit -v 400000;");
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("Error in output image dimensions: (200000,200000) is not (256,64), (256,128) or (256,192)\n", r.err);
#endif
}

// The display file order: a picture whose only white row is pixel row 8
// puts its bytes on line 1, since y(1) = (1 & 7) << 3 = 8; upside down that
// row is line 190, since 191 - y(190) = 191 - (0x80 | 6 << 3 | 7) = 8.
TEST_F(ConversionRun, ScreenOrderWithAttributesIsASixThousandNineHundredTwelveByteFile)
{
    std::vector<std::uint8_t> rgba(256 * 192 * 4, 0);
    for (int x = 0; x < 256; ++x)
        for (int c = 0; c < 4; ++c)
            rgba[(8 * 256 + x) * 4 + c] = 255;
    WriteFileBytes(m_dir.File("screen.png"), EncodePng(MakeRgba(256, 192, rgba)));
    for (const int line : {1, 190}) {
        SCOPED_TRACE(line);
        std::vector<std::string> args = {"-order=screen", "-attr=56", "-obin", "screen.png", "screen.scr"};
        if (line == 190)
            args.insert(args.begin(), "-usd");
        SRunResult r = Run(args);
        ASSERT_EQ(0, r.status) << r.err;
        std::string expected(6144, '\0');
        expected.replace(static_cast<std::size_t>(line) * 32, 32, std::string(32, '\xFF'));
        expected += std::string(768, static_cast<char>(56));
        EXPECT_EQ(expected, Out("screen.scr"));
    }
}

// Whole thirds of the screen: the bottom third of a picture whose white rows
// are 128 + 9 and 191 is a panel of 64 rows. Row 9 of a third is on its line
// 9 / 8 + 8 * (9 % 8) = 9 and row 63 on line 63; upside down line n shows
// row 63 - y(n), so they are on lines 54 (y = 54) and 0. Two thirds put the second after
// the first's 2048 bytes. Rcs writes the panel's columns top to bottom.
TEST_F(ConversionRun, ScreenThirdsAtEachHeight)
{
    std::vector<std::uint8_t> rgba(256 * 192 * 4, 0);
    for (int row : {128 + 9, 191})
        for (int x = 0; x < 256; ++x)
            for (int c = 0; c < 4; ++c)
                rgba[(static_cast<std::size_t>(row) * 256 + static_cast<std::size_t>(x)) * 4 + c] = 255;
    WriteFileBytes(m_dir.File("screen.png"), EncodePng(MakeRgba(256, 192, rgba)));
    const struct {
        std::vector<std::string> args;
        std::vector<int> lines;  ///< the screen lines that are white
        std::size_t attrs;
    } cases[] = {
        {{"-pos=0,128", "-size=256,64", "-order=screen", "-attr=56"}, {9, 63}, 256},
        {{"-pos=0,128", "-size=256,64", "-order=screen", "-attr=56", "-usd"}, {54, 0}, 256},
        {{"-pos=0,64", "-size=256,128", "-order=screen", "-attr=56"}, {64 + 9, 64 + 63}, 512},
        {{"-pos=0,128", "-size=256,64", "-order=screen"}, {9, 63}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Trace(c.args));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"screen.png", "panel.bin"});
        SRunResult r = Run(args);
        ASSERT_EQ(0, r.status) << r.err;
        const std::size_t bitmap = c.attrs * 8;
        std::string expected(c.attrs > 0 ? bitmap : 2048, '\0');
        for (int line : c.lines)
            expected.replace(static_cast<std::size_t>(line) * 32, 32, std::string(32, '\xFF'));
        expected += std::string(c.attrs, static_cast<char>(56));
        EXPECT_EQ(expected, Out("panel.bin"));
    }
    // Rcs: line n is column n of rows 0..63 of the third: rows 9 and 63 white.
    SRunResult r = Run({"-pos=0,128", "-size=256,64", "-order=rcs", "screen.png", "panel.rcs"});
    ASSERT_EQ(0, r.status) << r.err;
    std::string column(64, '\0');
    column[9] = column[63] = '\xFF';
    std::string expected;
    for (int n = 0; n < 32; ++n)
        expected += column;
    EXPECT_EQ(expected, Out("panel.rcs"));
}

TEST_F(ConversionRun, LabelsAndArrayNamesCarryFrameAndCopyNumbers)
{
    const std::vector<SRunCase> cases = {
        {{"-label=Pic", "-otxt"}, "Pic:\ndb 240,64\ndb 129,0\n"},
        {{"-label=w", "-frames=1,1", "-otxt"}, "w:\ndb 240,64\ndb 129,0\n"},
        {{"-label=w", "-frames=2,1", "-mask=bm", "-otxt"}, "w_0:\ndb 240,15\ndb 128,7\nw_1:\ndb 8,231\ndb 32,31\n"},
        {{"-label=s", "-shift=2", "-size=8,1", "-otxt"}, "s_0:\ndb 240,0\ns_1:\ndb 15,0\n"},
        {{"-label=a", "-frames=2,1", "-shift=2", "-size=4,1", "-otxt"},
         "a_0_0:\ndb 240,0\na_0_1:\ndb 15,0\na_1_0:\ndb 0,0\na_1_1:\ndb 0,0\n"},
        {{"-label=a", "-frames=1,1", "-shift=2", "-size=4,1", "-otxt"}, "a_0:\ndb 240,0\na_1:\ndb 15,0\n"},
        // Frame k = j * columns + i: a grid of 3 by 2 counts 3 frames to a row.
        {{"-label=g", "-frames=3,2", "-size=1,1", "-otxt"},
         "g_0:\ndb 128\ng_1:\ndb 128\ng_2:\ndb 128\ng_3:\ndb 128\ng_4:\ndb 0\ng_5:\ndb 0\n"},
        // The label line has no lead text.
        {{"-label=L", "-odb=defb", "-ohex", "-otxt"}, "L:\ndefb $f0,$40\ndefb $81,$00\n"},
        // Without -label= text output has no label lines.
        {{"-frames=2,1", "-otxt"}, "db 240\ndb 128\ndb 8\ndb 32\n"},
        // C arrays, named after the input without -label=.
        {{"-oc"}, "const unsigned char in[4] = {\n  240,64,\n  129,0\n};\n"},
        {{"-oc", "-ohex", "-mask=mb", "-label=Spr"},
         "const unsigned char Spr[8] = {\n  0x0f,0xf0,0x3f,0x40,\n  0x00,0x81,0xff,0x00\n};\n"},
        {{"-oc", "-frames=2,1", "-mask=bm"},
         "const unsigned char in_0[4] = {\n  240,15,\n  128,7\n};\n"
         "const unsigned char in_1[4] = {\n  8,231,\n  32,31\n};\n"},
        {{"-otxt", "-oc", "-ohex=$", "-odb=dw", "-size=8,1", "-shift=2"},
         "const unsigned char in_0[2] = {\n  0xf0,0x00\n};\nconst unsigned char in_1[2] = {\n  0x0f,0x00\n};\n"},
        // -table: after the copies, their names frame by frame, and in text
        // the sizes.
        {{"-otxt", "-label=w", "-table", "-frames=2,1", "-mask=bm"},
         "w_0:\ndb 240,15\ndb 128,7\nw_1:\ndb 8,231\ndb 32,31\n"
         "w_table:\ndw w_0\ndw w_1\n"
         "w_FRAMES: equ 2\nw_COPIES: equ 1\nw_SIZE: equ 4\nw_WIDTH: equ 1\nw_HEIGHT: equ 2\n"},
        // With -unique only the tiles are written: 0x80 and 0x00 among the 20
        // pixels, named by their tile numbers, and the table names what was
        // written.
        {{"-otxt", "-label=t", "-table", "-unique", "-frames=10,2", "-size=1,1"},
         "t_0:\ndb 128\nt_1:\ndb 0\n"
         "t_table:\ndw t_0\ndw t_1\n"
         "t_FRAMES: equ 2\nt_COPIES: equ 1\nt_SIZE: equ 1\nt_WIDTH: equ 1\nt_HEIGHT: equ 1\n"},
        {{"-oc", "-table", "-unique", "-shift=2", "-frames=10,2", "-size=1,1"},
         "const unsigned char in_0_0[2] = {\n  128,0\n};\nconst unsigned char in_0_1[2] = {\n  8,0\n};\n"
         "const unsigned char in_1_0[2] = {\n  0,0\n};\nconst unsigned char in_1_1[2] = {\n  0,0\n};\n"
         "const unsigned char * const in_table[4] = {\n  in_0_0,in_0_1,\n  in_1_0,in_1_1\n};\n"},
        // The cells' padding rows count in the size, not in the height.
        {{"-otxt", "-label=c", "-table", "-order=cells", "-size=8,1"},
         "c:\ndb 240,0,0,0,0,0,0,0\n"
         "c_table:\ndw c\nc_FRAMES: equ 1\nc_COPIES: equ 1\nc_SIZE: equ 8\nc_WIDTH: equ 1\nc_HEIGHT: equ 1\n"},
        {{"-otxt", "-label=s", "-table", "-shift=2", "-size=8,1", "-frames=1,2"},
         "s_0_0:\ndb 240,0\ns_0_1:\ndb 15,0\ns_1_0:\ndb 129,0\ns_1_1:\ndb 8,16\n"
         "s_table:\ndw s_0_0,s_0_1\ndw s_1_0,s_1_1\n"
         "s_FRAMES: equ 2\ns_COPIES: equ 2\ns_SIZE: equ 2\ns_WIDTH: equ 2\ns_HEIGHT: equ 1\n"},
        {{"-oc", "-table", "-frames=2,1", "-shift=2", "-size=8,1"},
         "const unsigned char in_0_0[2] = {\n  240,0\n};\nconst unsigned char in_0_1[2] = {\n  15,0\n};\n"
         "const unsigned char in_1_0[2] = {\n  64,0\n};\nconst unsigned char in_1_1[2] = {\n  4,0\n};\n"
         "const unsigned char * const in_table[4] = {\n  in_0_0,in_0_1,\n  in_1_0,in_1_1\n};\n"},
        // Raw: before the copies a word per copy, its offset from the first
        // word; with -unique the written copies only.
        {{"-table", "-frames=2,1", "-shift=2", "-size=8,1"},
         Bytes({8, 0, 10, 0, 12, 0, 14, 0, 240, 0, 15, 0, 64, 0, 4, 0})},
        {{"-table", "-unique", "-frames=10,2", "-size=1,1"}, Bytes({4, 0, 5, 0, 128, 0})},
        {{"-table", "-mask=bm"}, Bytes({2, 0, 240, 15, 64, 63, 129, 0, 0, 255})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Trace(c.args));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"in.png", "out.txt"});
        SRunResult r = Run(args);
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ(c.expected, TextOutput(c.args) ? TextOut("out.txt") : Out("out.txt"));
    }
}

TEST_F(ConversionRun, ArrayNameComesFromTheInputFileName)
{
    std::filesystem::create_directory(m_dir.File("sub.d"));
    const struct {
        std::string input;
        std::string name;
    } cases[] = {
        {"9 lives.v2.png", "_9_lives"},
        {".hidden.png", "_"},
        {"sub.d/My-Pic.png", "My_Pic"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        WriteFileBytes(m_dir.File(c.input), TenByTwo());
        SRunResult r = Run({"-oc", "-ostd", "-size=8,1", c.input});
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ("const unsigned char " + c.name + "[1] = {\n  240\n};\n", r.OutText());
    }
}

TEST_F(ConversionRun, StandardInputIsTheInputNamedDash)
{
    WriteFileBytes(m_dir.File("text.txt"), "not a picture at all");
    WriteFileBytes(m_dir.File("empty"), "");

    SRunResult r = RunBitloom({"-ostd", "-otxt", "-"}, m_dir.Path(), "", "", "in.png");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("db 240,64\ndb 129,0\n", r.OutText());

    r = RunBitloom({"-ss", "-", "fromstdin.bin"}, m_dir.Path(), "", "", "in.png");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(Bytes({0xF0, 0x40, 0x81, 0x00}), Out("fromstdin.bin"));

    r = RunBitloom({"-ostd", "-oc", "-"}, m_dir.Path(), "", "", "in.png");
    EXPECT_EQ("const unsigned char _[4] = {\n  240,64,\n  129,0\n};\n", r.OutText());

    r = RunBitloom({"-ss", "-", "x.bin"}, m_dir.Path(), "", "", "text.txt");
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("Error with input file: \"-\" is not a PNG file.\n", r.err);
    EXPECT_FALSE(FileExists(m_dir.File("x.bin")));

    r = RunBitloom({"-ss", "-", "x.bin"}, m_dir.Path(), "", "", "empty");
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("Error accessing file \"-\"\n", r.err);
}

TEST_F(ConversionRun, StandardInputFromAPipe)
{
    BITLOOM_POSIX_ONLY("a shell pipeline");
    // A pipe cannot seek.
    SRunResult r = RunBitloom({"-ostd", "-otxt", "-"}, m_dir.Path(), "cat in.png |", "", "/dev/stdin");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("db 240,64\ndb 129,0\n", r.out);
}

// One RGBA picture read back with libpng's own reader.
struct SReadBack {
    bool ok = false;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    std::uint32_t Pixel(int x, int y) const
    {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    }
};

SReadBack ReadBack(const std::string& path)
{
    SReadBack result;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return result;
    // The file itself must be 8-bit RGBA without interlace.
    const bool rgba8 = image.format == PNG_FORMAT_RGBA;
    image.format = PNG_FORMAT_RGBA;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    result.rgba.resize(PNG_IMAGE_SIZE(image));
    result.ok = png_image_finish_read(&image, nullptr, result.rgba.data(), 0, nullptr) != 0 && rgba8;
    return result;
}

TEST_F(ConversionRun, PreviewShowsEveryCopySideBySide)
{
    const std::uint32_t white = 0xFFFFFFFF, black = 0x000000FF, clear = 0x00000000;
    SRunResult r = Run({"-shift=2", "-preview=p.png", "in.png", "out.bin"});
    ASSERT_EQ(0, r.status) << r.err;
    const SReadBack p = ReadBack(m_dir.File("p.png"));
    ASSERT_TRUE(p.ok);
    // Two copies of 3 bytes (24 pixels) each, 2 rows.
    ASSERT_EQ(48, p.width);
    ASSERT_EQ(2, p.height);
    // Row 0 of copy 0: W W W W T T T T K W, then padding (black, see-through).
    const std::uint32_t row0[10] = {white, white, white, white, clear, clear, clear, clear, black, white};
    for (int x = 0; x < 24; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(x < 10 ? row0[x] : clear, p.Pixel(x, 0));
        // Copy 1 is the same moved right by 4 pixels.
        EXPECT_EQ(x >= 4 && x < 14 ? row0[x - 4] : clear, p.Pixel(24 + x, 0));
    }
    // Row 1: W K K K K K K W T H; H has alpha 128 and is masked.
    const std::uint32_t row1[10] = {white, black, black, black, black, black, black, white, clear, clear};
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(row1[x], p.Pixel(x, 1)) << x;

    // Order, direction, inversion and form leave the picture as it is; -ostd
    // still writes it; an earlier file is replaced, not appended to.
    WriteFileBytes(m_dir.File("q.png"), "an earlier file");
    r = Run({"-shift=2", "-preview=q.png", "-oapp", "-ostd", "-otxt", "-iimg", "-imask", "-usd", "-rtl", "-zz",
             "-order=cols", "-mask=bbmm", "in.png"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(ReadFileBytes(m_dir.File("p.png")), ReadFileBytes(m_dir.File("q.png")));
}

// A picture of random bits: its preview compresses far worse than its one
// bit per pixel of raw output.
std::string Noise(int width, int height)
{
    std::vector<std::uint8_t> rgba;
    std::uint32_t seed = 7;
    for (int i = 0; i < width * height; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const std::uint8_t v = (seed >> 30) & 1 ? 255 : 0;
        const std::uint8_t a = (seed >> 29) & 1 ? 255 : 0;
        rgba.insert(rgba.end(), {v, v, v, a});
    }
    return EncodePng(MakeRgba(width, height, rgba));
}

TEST_F(ConversionRun, OutputAndPreviewChangeTogetherOrNotAtAll)
{
    BITLOOM_POSIX_ONLY("ulimit -f");
    WriteFileBytes(m_dir.File("big.png"), EncodePng(MakeRgba(256, 64, std::vector<std::uint8_t>(256 * 64 * 4, 255))));
    WriteFileBytes(m_dir.File("noise.png"), Noise(64, 48));
    const std::string limit = "trap '' XFSZ; ulimit -f 1;";  // 512 bytes
    auto reset = [&] {
        WriteFileBytes(m_dir.File("out.bin"), "old output");
        WriteFileBytes(m_dir.File("p.png"), "old preview");
    };
    auto untouched = [&] {
        EXPECT_EQ("old output", Out("out.bin"));
        EXPECT_EQ("old preview", Out("p.png"));
    };

    // The output fails part way (2048 bytes): the preview is not put in place.
    reset();
    SRunResult r = Run({"-preview=p.png", "big.png", "out.bin"}, limit);
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("Error writing file \"out.bin\"\n", r.err);
    untouched();

    // The preview cannot be opened: the output is not put in place.
    reset();
    r = Run({"-preview=nodir/p.png", "in.png", "out.bin"});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("Error accessing file \"nodir/p.png\"\n", r.err);
    EXPECT_EQ("old output", Out("out.bin"));

    // The preview fails part way while the output (384 bytes) fits.
    reset();
    r = Run({"-preview=p.png", "noise.png", "out.bin"}, limit);
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("Error writing file \"p.png\"\n", r.err);
    untouched();

    // With -ostd the data is out already, the preview still is not.
    reset();
    r = Run({"-ostd", "-preview=p.png", "noise.png"}, limit, ">/dev/null");
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("Error writing file \"p.png\"\n", r.err);
    untouched();

    // Both fit: both are replaced.
    reset();
    r = Run({"-preview=p.png", "in.png", "out.bin"}, limit);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(Bytes({0xF0, 0x40, 0x81, 0x00}), Out("out.bin"));
    EXPECT_TRUE(ReadBack(m_dir.File("p.png")).ok);
    // in.png, big.png, noise.png, out.bin, p.png and no temporary file.
    EXPECT_EQ(0, std::system(("test $(ls -A " + ShellQuote(m_dir.Path()) + " | wc -l) -eq 5").c_str()))
        << "a temporary file was left behind";
}

// ---- Tile sets: -unique and -map=

// A 24 by 2 picture of six 8 by 1 frames (-frames=3,2), opaque but for D:
//   row 0: A B A      A = W W W W K K K K  bitmap F0, mask 00
//   row 1: C A D      B = K K K K W W W W  bitmap 0F, mask 00
//                     C = W K W K W K W K  bitmap AA, mask 00
//                     D = W W W W T T T T  bitmap F0, mask 0F (T see-through)
// D differs from A only in its mask.
std::string TileGrid()
{
    const std::uint8_t w[4] = {255, 255, 255, 255}, k[4] = {0, 0, 0, 255}, t[4] = {0, 0, 0, 0};
    const char* rows[2] = {"WWWWKKKKKKKKWWWWWWWWKKKK", "WKWKWKWKWWWWKKKKWWWWTTTT"};
    std::vector<std::uint8_t> rgba;
    for (const char* row : rows)
        for (const char* p = row; *p != '\0'; ++p) {
            const std::uint8_t* px = *p == 'W' ? w : *p == 'K' ? k : t;
            rgba.insert(rgba.end(), px, px + 4);
        }
    return EncodePng(MakeRgba(24, 2, rgba));
}

class TileSets : public ConversionRun {
protected:
    void SetUp() override
    {
        ConversionRun::SetUp();
        WriteFileBytes(m_dir.File("grid.png"), TileGrid());
    }
};

TEST_F(TileSets, RepeatsAreLeftOutAndTheMapNumbersTheWrittenFrames)
{
    const struct {
        std::vector<std::string> args;
        std::string tiles;  // the output
        std::string map;
    } cases[] = {
        // Bitmap only: D's bytes are A's, so D is tile 0 too.
        {{"-frames=3,2", "-unique", "-otxt"}, "db 240\ndb 15\ndb 170\n", "db 0,1,0\ndb 2,0,0\n"},
        // With the mask written D is a tile of its own.
        {{"-frames=3,2", "-unique", "-mask=bm", "-otxt"},
         "db 240,0\ndb 15,0\ndb 170,0\ndb 240,15\n",
         "db 0,1,0\ndb 2,0,3\n"},
        {{"-frames=3,2", "-unique", "-mask=m"}, Bytes({0x00, 0x0F}), Bytes({0, 0, 0, 0, 0, 1})},
        {{"-frames=3,2", "-unique"}, Bytes({0xF0, 0x0F, 0xAA}), Bytes({0, 1, 0, 2, 0, 0})},
        // Labels and C names carry the tile number.
        {{"-frames=3,2", "-unique", "-label=t", "-ohex", "-otxt"},
         "t_0:\ndb $f0\nt_1:\ndb $0f\nt_2:\ndb $aa\n",
         "t_map:\ndb $00,$01,$00\ndb $02,$00,$00\n"},
        {{"-frames=3,2", "-unique", "-oc"},
         "const unsigned char grid_0[1] = {\n  240\n};\nconst unsigned char grid_1[1] = {\n  15\n};\n"
         "const unsigned char grid_2[1] = {\n  170\n};\n",
         "const unsigned char grid_map[6] = {\n  0,1,0,\n  2,0,0\n};\n"},
        // Frames 8 by 1 of row 0 (A B A): a frame's copies count together,
        // though B's first copy is A's second.
        {{"-frames=3,1", "-size=8,1", "-shift=2", "-unique", "-label=s", "-otxt"},
         "s_0_0:\ndb 240,0\ns_0_1:\ndb 15,0\ns_1_0:\ndb 15,0\ns_1_1:\ndb 0,240\n",
         "s_map:\ndb 0,1,0\n"},
        // Without -unique every frame is written and numbered as its frame.
        {{"-frames=3,2", "-map=m.out"}, Bytes({0xF0, 0x0F, 0xF0, 0xAA, 0xF0, 0xF0}), Bytes({0, 1, 2, 3, 4, 5})},
        {{"-frames=3,2", "-label=f", "-otxt"},
         "f_0:\ndb 240\nf_1:\ndb 15\nf_2:\ndb 240\nf_3:\ndb 170\nf_4:\ndb 240\nf_5:\ndb 240\n",
         ""},
        // One frame: nothing left out, the map is one 0, the name has no suffix.
        {{"-size=8,1", "-unique", "-label=one", "-otxt"}, "one:\ndb 240\n", "one_map:\ndb 0\n"},
        {{"-size=8,1", "-unique"}, Bytes({0xF0}), Bytes({0})},
        // Two frames that are one tile: its name still has the frame suffix.
        {{"-frames=2,1", "-size=8,1", "-pos=8,1", "-unique", "-label=p", "-otxt"},
         "p_0:\ndb 240\n",
         "p_map:\ndb 0,0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Trace(c.args));
        std::vector<std::string> args = c.args;
        const bool withMap = !c.map.empty();
        if (withMap && std::find(args.begin(), args.end(), "-map=m.out") == args.end())
            args.push_back("-map=m.out");
        args.insert(args.end(), {"grid.png", "tiles.out"});
        SRunResult r = Run(args);
        ASSERT_EQ(0, r.status) << r.err;
        EXPECT_EQ("", r.err);
        const bool text = TextOutput(c.args);
        EXPECT_EQ(c.tiles, text ? TextOut("tiles.out") : Out("tiles.out"));
        if (withMap) {
            EXPECT_EQ(c.map, text ? TextOut("m.out") : Out("m.out"));
        }
    }
}

// 260 frames of 16 by 1: frame k < 258 has bitmap bytes k & 255 and k >> 8
// (each a tile of its own), frames 258 and 259 repeat frames 0 and 257.
TEST_F(TileSets, PastTwoHundredFiftySixTilesTheMapTakesTwoBytes)
{
    std::vector<std::uint8_t> rgba;
    for (int k = 0; k < 260; ++k) {
        const int tile = k < 258 ? k : (k == 258 ? 0 : 257);
        for (int bit = 15; bit >= 0; --bit) {
            const std::uint8_t v = (tile >> (bit >= 8 ? bit - 8 : bit + 8)) & 1 ? 255 : 0;
            rgba.insert(rgba.end(), {v, v, v, 255});
        }
    }
    WriteFileBytes(m_dir.File("many.png"), EncodePng(MakeRgba(260 * 16, 1, rgba)));

    SRunResult r = Run({"-frames=260,1", "-unique", "-map=m.bin", "many.png", "tiles.bin"});
    ASSERT_EQ(0, r.status) << r.err;
    std::string tiles, map;
    for (int t = 0; t < 258; ++t)
        tiles += Bytes({t & 255, t >> 8});
    EXPECT_EQ(tiles, Out("tiles.bin"));
    map = tiles + Bytes({0, 0, 1, 1});  // tile t is t, low byte first
    EXPECT_EQ(map, Out("m.bin"));

    r = Run({"-frames=260,1", "-unique", "-map=m.h", "-oc", "-label=lvl", "many.png", "tiles.h"});
    ASSERT_EQ(0, r.status) << r.err;
    const std::string header = TextOut("m.h");
    EXPECT_EQ(0u, header.find("const unsigned short lvl_map[260] = {\n  0,1,2,")) << header.substr(0, 60);
    EXPECT_NE(std::string::npos, header.find(",256,257,0,257\n};\n")) << header.substr(header.size() - 60);

    r = Run({"-frames=260,1", "-unique", "-map=m.asm", "-otxt", "-ohex", "many.png", "tiles.asm"});
    ASSERT_EQ(0, r.status) << r.err;
    const std::string text = TextOut("m.asm");
    EXPECT_EQ(0u, text.find("dw $0000,$0001,")) << text.substr(0, 60);
    EXPECT_NE(std::string::npos, text.find(",$0100,$0101,$0000,$0101\n")) << text.substr(text.size() - 60);
}

TEST_F(TileSets, PreviewShowsEveryFrameRepeatsIncluded)
{
    SRunResult r = Run({"-frames=3,2", "-unique", "-map=m.bin", "-preview=p.png", "grid.png", "tiles.bin"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(Bytes({0xF0, 0x0F, 0xAA}), Out("tiles.bin"));
    r = Run({"-frames=3,2", "-preview=q.png", "grid.png", "all.bin"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(ReadFileBytes(m_dir.File("q.png")), ReadFileBytes(m_dir.File("p.png")));
}

TEST_F(TileSets, MapNamingAnotherFileOfTheRunIsRejected)
{
    WriteFileBytes(m_dir.File("out.bin"), "old output");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"grid.png", "-map=grid.png"}, "Error with parameter 3: -map=grid.png (the map needs a file of its own)\n"},
        {{"grid.png", "out.bin", "-map=./out.bin"},
         "Error with parameter 4: -map=./out.bin (the map needs a file of its own)\n"},
        {{"grid.png", "-map=grid.png.out"},
         "Error with parameter 3: -map=grid.png.out (the map needs a file of its own)\n"},
        {{"-preview=p.png", "grid.png", "-map=p.png"},
         "Error with parameter 4: -map=p.png (the map needs a file of its own)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Trace(c.args));
        SRunResult r = Run(c.args);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ("old output", Out("out.bin"));
        EXPECT_FALSE(FileExists(m_dir.File("grid.png.out")));
        EXPECT_FALSE(FileExists(m_dir.File("p.png")));
    }
}

TEST_F(TileSets, OutputPreviewAndMapChangeTogetherOrNotAtAll)
{
    BITLOOM_POSIX_ONLY("ulimit -f");
    // 640 frames of 8 by 1, all alike: one byte of output, 640 of map.
    WriteFileBytes(m_dir.File("wide.png"), EncodePng(MakeRgba(5120, 1, std::vector<std::uint8_t>(5120 * 4, 255))));
    WriteFileBytes(m_dir.File("big.png"), EncodePng(MakeRgba(256, 64, std::vector<std::uint8_t>(256 * 64 * 4, 255))));
    std::filesystem::create_directory(m_dir.File("folder"));
    const std::string limit = "trap '' XFSZ; ulimit -f 1;";  // 512 bytes
    auto reset = [&] {
        WriteFileBytes(m_dir.File("out.bin"), "old output");
        WriteFileBytes(m_dir.File("p.png"), "old preview");
        WriteFileBytes(m_dir.File("m.bin"), "old map");
    };
    auto untouched = [&] {
        EXPECT_EQ("old output", Out("out.bin"));
        EXPECT_EQ("old preview", Out("p.png"));
        EXPECT_EQ("old map", Out("m.bin"));
    };
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string prefix;
        std::string err;
    } failures[] = {
        {"the map's folder is missing",
         {"-map=nodir/m.bin", "-preview=p.png", "grid.png", "out.bin"},
         "",
         "Error accessing file \"nodir/m.bin\"\n"},
        {"the map's name is a folder",
         {"-map=folder", "-preview=p.png", "grid.png", "out.bin"},
         "",
         "Error accessing file \"folder\"\n"},
        {"the map fails part way",
         {"-frames=640,1", "-unique", "-map=m.bin", "-preview=p.png", "wide.png", "out.bin"},
         limit,
         "Error writing file \"m.bin\"\n"},
        {"the output fails part way",
         {"-map=m.bin", "-preview=p.png", "big.png", "out.bin"},
         limit,
         "Error writing file \"out.bin\"\n"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        reset();
        SRunResult r = Run(f.args, f.prefix);
        EXPECT_EQ(2, r.status);
        EXPECT_EQ(f.err, r.err);
        untouched();
    }

    // With -ostd the data is out already; the preview and map still are not.
    reset();
    SRunResult r =
        Run({"-ostd", "-frames=640,1", "-unique", "-map=m.bin", "-preview=p.png", "wide.png"}, limit, ">/dev/null");
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("Error writing file \"m.bin\"\n", r.err);
    EXPECT_EQ("old preview", Out("p.png"));
    EXPECT_EQ("old map", Out("m.bin"));

    // All fit: all are replaced, the map even with -oapp (it is never
    // appended to), and no temporary file stays.
    reset();
    r = Run({"-oapp", "-frames=3,2", "-unique", "-map=m.bin", "-preview=p.png", "grid.png", "out.bin"}, limit);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("old output" + Bytes({0xF0, 0x0F, 0xAA}), Out("out.bin"));
    EXPECT_EQ(Bytes({0, 1, 0, 2, 0, 0}), Out("m.bin"));
    EXPECT_TRUE(ReadBack(m_dir.File("p.png")).ok);
    // in.png, grid.png, wide.png, big.png, folder, out.bin, p.png, m.bin.
    EXPECT_EQ(0, std::system(("test $(ls -A " + ShellQuote(m_dir.Path()) + " | wc -l) -eq 8").c_str()))
        << "a temporary file was left behind";
}

// A picture of 8 by 8 tiles in Spectrum colours: `colourOf(x, y)` gives each
// pixel's opaque RGB as 0xRRGGBB.
template <typename FColour>
std::string ColourPicture(int width, int height, FColour colourOf)
{
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colourOf(x, y);
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                     static_cast<std::uint8_t>(c), 255});
        }
    return EncodePng(MakeRgba(width, height, rgba));
}

const std::uint32_t kBlue = 0x0000D7, kRed = 0xD70000, kGreen = 0x00D700, kYellow = 0xD7D700;

// README's level: 4 by 2 tiles, sky (blue) sky coin sky over four bricks (red
// with yellow mortar); the coin is yellow on blue. With -paper=1: sky paper 1
// ink 0, bitmap 0, attribute 8; coin paper 1 ink 6, attribute 14; brick (no
// blue) paper 2 ink 6, attribute 22.
TEST_F(TileSets, ColourTilesAreTheirBytesAndTheirAttribute)
{
    const int coin[8] = {0x00, 0x18, 0x3C, 0x7E, 0x7E, 0x3C, 0x18, 0x00};
    const int brick[8] = {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08};
    WriteFileBytes(m_dir.File("level.png"), ColourPicture(32, 16, [&](int x, int y) {
                       const int* bits = y >= 8 ? brick : x / 8 == 2 ? coin : nullptr;
                       const bool mortarOrCoin = bits != nullptr && ((bits[y % 8] >> (7 - x % 8)) & 1) != 0;
                       return mortarOrCoin ? kYellow : y < 8 ? kBlue : kRed;
                   }));
    SRunResult r = Run({"-otxt", "-frames=4,2", "-colour", "-paper=1", "-unique", "-map=level-map.asm", "-label=tile",
                        "level.png", "tiles.asm"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_EQ(
        "tile_0:\ndb 0\ndb 0\ndb 0\ndb 0\ndb 0\ndb 0\ndb 0\ndb 0\ndb 8\n"
        "tile_1:\ndb 0\ndb 24\ndb 60\ndb 126\ndb 126\ndb 60\ndb 24\ndb 0\ndb 14\n"
        "tile_2:\ndb 255\ndb 128\ndb 128\ndb 128\ndb 255\ndb 8\ndb 8\ndb 8\ndb 22\n",
        TextOut("tiles.asm"));
    EXPECT_EQ("tile_map:\ndb 0,0,1,0\ndb 2,2,2,2\n", TextOut("level-map.asm"));

    // A blue tile and a red one: the same bitmap (all ink), attributes 1 and
    // 2, so two tiles. Without -colour both are dark (bitmap 0), one tile;
    // with -attr= every tile has the same attribute, one tile again.
    WriteFileBytes(m_dir.File("two.png"), ColourPicture(16, 8, [](int x, int) { return x < 8 ? kBlue : kRed; }));
    const std::string ink(8, '\xFF'), dark(8, '\0');
    const struct {
        std::vector<std::string> args;
        std::string tiles;
        std::string map;
    } cases[] = {
        {{"-colour"}, ink + Bytes({1}) + ink + Bytes({2}), Bytes({0, 1})},
        {{}, dark, Bytes({0, 0})},
        {{"-attr=56"}, dark + Bytes({56}), Bytes({0, 0})},
        {{"-colour", "-order=cells"}, ink + Bytes({1}) + ink + Bytes({2}), Bytes({0, 1})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Trace(c.args));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-frames=2,1", "-unique", "-map=two.map", "two.png", "two.bin"});
        r = Run(args);
        ASSERT_EQ(0, r.status) << r.err;
        EXPECT_EQ(c.tiles, Out("two.bin"));
        EXPECT_EQ(c.map, Out("two.map"));
    }
}

// Two alike tiles whose cell holds three colours (blue, red, green columns):
// written once, but the clash is reported at both.
TEST_F(TileSets, ClashLinesShowEveryFrameRepeatsIncluded)
{
    WriteFileBytes(m_dir.File("clash.png"), ColourPicture(16, 8, [](int x, int) {
                       return x % 8 < 3 ? kBlue : x % 8 < 6 ? kRed : kGreen;
                   }));
    SRunResult r = Run({"-frames=2,1", "-colour", "-unique", "-map=c.map", "clash.png", "c.bin"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ("Warning: colour clash at (0,0) (8,0)\n", r.err);
    EXPECT_EQ(9u, Out("c.bin").size());
    EXPECT_EQ(Bytes({0, 0}), Out("c.map"));
}

// 257 by 256 frames of 24 by 1, frame k with the bytes k >> 16, k >> 8 & 255
// and k & 255: 65792 tiles, more than two bytes can number.
TEST_F(TileSets, MoreTilesThanTwoBytesNumberFailTheMap)
{
    const int columns = 257, rows = 256;
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<std::size_t>(columns) * 24 * rows * 4);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            for (int bit = 23; bit >= 0; --bit) {
                const std::uint8_t v = ((j * columns + i) >> bit) & 1 ? 255 : 0;
                rgba.insert(rgba.end(), {v, v, v, 255});
            }
    WriteFileBytes(m_dir.File("huge.png"), EncodePng(MakeRgba(columns * 24, rows, rgba)));
    WriteFileBytes(m_dir.File("out.bin"), "old output");
    WriteFileBytes(m_dir.File("m.bin"), "old map");

    SRunResult r = Run({"-frames=257,256", "-unique", "-map=m.bin", "huge.png", "out.bin"});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("Error: the map cannot number 65792 tiles in two bytes\n", r.err);
    EXPECT_EQ("old output", Out("out.bin"));
    EXPECT_EQ("old map", Out("m.bin"));

    // Without a map every tile is written.
    r = Run({"-frames=257,256", "-unique", "huge.png", "out.bin"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(65792u * 3, Out("out.bin").size());
}

// Without -unique every frame is a tile: a map that cannot number them all
// is known to fail before the first frame is written.
TEST_F(TileSets, MoreFramesThanTwoBytesNumberFailTheMapBeforeAnyOutput)
{
    WriteFileBytes(m_dir.File("out.bin"), "old output");
    WriteFileBytes(m_dir.File("m.bin"), "old map");
    const std::string err = "Error: the map cannot number 65792 tiles in two bytes\n";
    SRunResult r = Run({"-ostd", "-frames=257,256", "-size=1,1", "-map=m.bin", "grid.png"});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ(err, r.err);
    EXPECT_EQ(0u, r.out.size()) << "frames went out before the map failed";
    EXPECT_EQ("old map", Out("m.bin"));
    r = Run({"-otxt", "-frames=257,256", "-size=1,1", "-map=m.bin", "grid.png", "out.bin"});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ(err, r.err);
    EXPECT_EQ("old output", Out("out.bin"));
    EXPECT_EQ("old map", Out("m.bin"));
    // As many frames as two bytes number are mapped.
    r = Run({"-ostd", "-frames=256,256", "-size=1,1", "-map=m.bin", "grid.png"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(65536u, r.out.size());
    EXPECT_EQ(2u * 65536, Out("m.bin").size());
    // With -unique the frames are fewer tiles: one byte numbers each frame.
    r = Run({"-ostd", "-unique", "-frames=257,256", "-size=1,1", "-map=m.bin", "grid.png"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(65792u, Out("m.bin").size());
}

// Runs bitloom through the shell and returns its exit status and the peak
// resident memory of that process alone. Unused where the memory test skips.
[[maybe_unused]] int RunMeasured(const std::string& dir, const std::string& shellPrefix,
                                 const std::vector<std::string>& args, std::string& err, long& peakKiB)
{
#ifdef _WIN32
    (void)dir, (void)shellPrefix, (void)args, (void)err, (void)peakKiB;
    return -1;
#else
    std::string command = "cd " + ShellQuote(dir) + " && " + shellPrefix + " exec " + ShellQuote(BITLOOM_EXE);
    for (const std::string& a : args)
        command += " " + ShellQuote(a);
    command += " >/dev/null 2>" + ShellQuote(dir + "/err.txt");
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return -1;
    peakKiB = usage.ru_maxrss;
    err = ReadFileBytes(dir + "/err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
}

// A region 1 pixel wide: its raster (4 bytes a row) and its planes (2 bytes a
// row) each fit under the limit, but not both, and neither is touched.
TEST_F(ConversionRun, FrameThatFitsOnlyInPartsIsRefusedBeforeItIsFilled)
{
    BITLOOM_POSIX_ONLY("ulimit -v");
#ifdef BITLOOM_SANITIZED
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space limit";
#else
    const long long limitKiB = 2000000;
    const long long rows = 400000000;  // raster 1.6e9 bytes, planes 0.8e9: each below 2.048e9, together above
    static_assert(4 * 400000000LL < 2000000LL * 1024 && 6 * 400000000LL > 2000000LL * 1024, "the sizes must straddle");
    std::string err;
    long peakKiB = 0;
    const int status = RunMeasured(m_dir.Path(), "ulimit -v " + std::to_string(limitKiB) + ";",
                                   {"-ss", "-size=1," + std::to_string(rows), "in.png"}, err, peakKiB);
    EXPECT_EQ(2, status);
    // 1.6e9 and 0.8e9 bytes: 2.2 GiB.
    EXPECT_EQ("Error allocating image memory: a picture of 1 by 400000000 pixels needs 3 GiB\n", err);
    EXPECT_LT(peakKiB, 100 * 1024) << "the raster was filled before the refusal";
    EXPECT_FALSE(FileExists(m_dir.File("in.png.out")));
#endif
}

}  // namespace

namespace {

// Refused before a frame is converted, so before any byte is written: even
// standard output (-ostd, where nothing can be taken back) stays empty.
TEST_F(ConversionRun, PreviewLargerThanAPngCanHoldIsRefusedFirst)
{
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        // A grid row of 4096 frames of 65536 bytes a row: 2^31 pixels, one
        // more than a PNG's width.
        {{"-frames=4096,1", "-size=524288,1"}, "a preview of 2147483648 by 1"},
        // Shifted copies are a byte wider: 4096 frames of 2 copies of (2^15 + 1) bytes.
        {{"-frames=4096,1", "-shift=2", "-size=262144,3"}, "a preview of 2147549184 by 3"},
        // A grid column of 4096 frames of 524288 rows: 2^31 rows.
        {{"-frames=1,4096", "-size=8,524288"}, "a preview of 8 by 2147483648"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-ostd", "-preview=p.png", "in.png"});
        SCOPED_TRACE(Trace(args));
        SRunResult r = Run(args);
        EXPECT_EQ(2, r.status);
        EXPECT_EQ("Error in output image dimensions: " + c.line + " is larger than a PNG can hold\n", r.err);
        EXPECT_EQ("", r.out);
        EXPECT_FALSE(FileExists(m_dir.File("p.png")));
    }
    // One pixel less still goes on (to the memory check, here refused under
    // a limit, or converted: never the dimensions line).
    if (kWindowsBuild)
        return;  // no ulimit: the check could let it take the machine's memory
    SRunResult r = Run({"-frames=4096,1", "-size=524280,1", "-preview=p.png", "-ss", "in.png"}, "ulimit -v 400000;");
    EXPECT_EQ(std::string::npos, r.err.find("larger than a PNG")) << r.err;
}

// Under a memory limit of 100 MiB: a grid row of 4096 frames of 2048 by 1 is
// 1 MiB of output, which fits; their preview, a picture 8388608 pixels wide,
// does not (while it is written: five RGBA rows of 32 MiB each, the
// program's own and libpng's four). Refused before the first byte goes out.
TEST_F(ConversionRun, PreviewsShareOfMemoryIsCheckedBeforeAnythingIsWritten)
{
    BITLOOM_POSIX_ONLY("ulimit -v");
#ifdef BITLOOM_SANITIZED
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space limit";
#else
    const std::string limit = "ulimit -v 102400;";
    SRunResult r = Run({"-ss", "-ostd", "-frames=4096,1", "-size=2048,1", "in.png"}, limit);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(1048576u, r.out.size());
    r = Run({"-ss", "-ostd", "-preview=p.png", "-frames=4096,1", "-size=2048,1", "in.png"}, limit);
    EXPECT_EQ(2, r.status);
    // Some 170 MB, most of it the preview's rows.
    EXPECT_EQ("Error allocating image memory: a picture of 2048 by 1 pixels needs 1 GiB\n", r.err);
    EXPECT_EQ(0u, r.out.size()) << "output went out before the refusal";
    EXPECT_FALSE(FileExists(m_dir.File("p.png")));
#endif
}

// The same where the limit is the memory available (100 MiB, through the
// test hook) and the address space is not limited, also under the sanitizers.
TEST_F(ConversionRun, PreviewsShareOfAvailableMemoryIsCheckedBeforeAnythingIsWritten)
{
    BITLOOM_POSIX_ONLY("the test hook set in a POSIX shell");
    const std::string available = "export BITLOOM_TEST_AVAILABLE_BYTES=104857600;";
    SRunResult r = Run({"-ss", "-ostd", "-frames=4096,1", "-size=2048,1", "in.png"}, available);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(1048576u, r.out.size());
    r = Run({"-ss", "-ostd", "-preview=p.png", "-frames=4096,1", "-size=2048,1", "in.png"}, available);
    EXPECT_EQ(2, r.status);
    // Some 170 MB, most of it the preview's rows.
    EXPECT_EQ("Error allocating image memory: a picture of 2048 by 1 pixels needs 1 GiB\n", r.err);
    EXPECT_EQ(0u, r.out.size()) << "output went out before the refusal";
    EXPECT_FALSE(FileExists(m_dir.File("p.png")));
    // With room for the preview's rows (five of 32 MiB) it is written.
    r = Run({"-ss", "-ostd", "-preview=p.png", "-frames=4096,1", "-size=2048,1", "in.png"},
            "export BITLOOM_TEST_AVAILABLE_BYTES=251658240;");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(1048576u, r.out.size());
    EXPECT_TRUE(FileExists(m_dir.File("p.png")));
}

// The packer's share: a region of 512 by 512 pixels is a copy of 32 KiB, which
// the run without -zx0 holds in well under 16 MiB; packing it needs 60 MiB
// (40 MiB and 640 bytes a byte). Under 48 MiB available, -zx0 alone makes the
// run refuse, before anything is written.
TEST_F(ConversionRun, PackersShareOfAvailableMemoryIsCheckedBeforeAnythingIsWritten)
{
    BITLOOM_POSIX_ONLY("the test hook set in a POSIX shell");
    const std::string available = "export BITLOOM_TEST_AVAILABLE_BYTES=50331648;";
    SRunResult r = Run({"-size=512,512", "in.png", "o.bin"}, available);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(32768u, Out("o.bin").size());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-zx0", "-size=512,512", "in.png", "z.bin"},
          std::vector<std::string>{"-zx0=back", "-otxt", "-size=512,512", "in.png", "z.bin"},
          std::vector<std::string>{"-zx0", "-ostd", "-size=512,512", "in.png"}}) {
        SCOPED_TRACE(Trace(args));
        r = Run(args, available);
        EXPECT_EQ(2, r.status);
        EXPECT_EQ(0u, r.err.find("Error allocating image memory: ")) << r.err;
        EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
        EXPECT_EQ(0u, r.out.size()) << "output went out before the refusal";
        EXPECT_FALSE(FileExists(m_dir.File("z.bin")));
    }
    r = Run({"-zx0", "-size=512,512", "in.png", "z.bin"}, "export BITLOOM_TEST_AVAILABLE_BYTES=134217728;");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(FileExists(m_dir.File("z.bin")));
}

// The same under an address-space limit; and a copy of 1 MiB under a limit of
// about 1 GB converts (its packer needs 680 MiB), never stopped half-way.
TEST_F(ConversionRun, PackersShareOfTheAddressSpaceIsCheckedBeforeAnythingIsWritten)
{
    BITLOOM_POSIX_ONLY("ulimit -v");
#ifdef BITLOOM_SANITIZED
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space limit";
#else
    const std::string limit = "ulimit -v 51200;";
    SRunResult r = Run({"-size=512,512", "in.png", "o.bin"}, limit);
    EXPECT_EQ(0, r.status) << r.err;
    r = Run({"-zx0", "-size=512,512", "in.png", "z.bin"}, limit);
    EXPECT_EQ(2, r.status);
    EXPECT_EQ(0u, r.err.find("Error allocating image memory: ")) << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    EXPECT_FALSE(FileExists(m_dir.File("z.bin")));
    r = Run({"-zx0", "-size=2048,4096", "in.png", "big.zx0"}, "ulimit -v 1000000;");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_TRUE(FileExists(m_dir.File("big.zx0")));
#endif
}

// Sizes at the int limits end to end: each converts or is refused with one
// line, here by the memory check under a limit (a raster of 2^31 pixels is
// 8 GiB), or for shifted copies that would pass INT_MAX pixels by their size.
TEST_F(ConversionRun, SizesAtTheIntLimitsAreRefusedWithOneLine)
{
    BITLOOM_POSIX_ONLY("ulimit -v");
#ifdef BITLOOM_SANITIZED
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space limit";
#else
    // The raster's 4 bytes a pixel and the planes' 2 bytes a byte of a row:
    // 2147483632 by 1 is 8589934528 + 536870908 bytes, 8.5 GiB; 1 by
    // 2147483641 is 8589934564 + 4294967282, 12.0 GiB.
    auto memory = [](const std::string& size, int gib) {
        return "Error allocating image memory: a picture of " + size + " pixels needs " + std::to_string(gib) +
               " GiB\n";
    };
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-size=2147483632,1"}, memory("2147483632 by 1", 9)},
        {{"-size=2147483632,1", "-shift=2"}, memory("2147483632 by 1", 9)},  // copies of 2147483640 pixels: an int
        {{"-size=2147483647,1"}, memory("2147483647 by 1", 9)},
        {{"-order=cells", "-size=1,2147483641"}, memory("1 by 2147483641", 12)},
        {{"-order=cells", "-size=1,2147483647", "-mask=bm"}, memory("1 by 2147483647", 12)},
        {{"-order=cols", "-size=2147483647,1"}, memory("2147483647 by 1", 9)},
        {{"-size=2147483641,1", "-shift=2"},
         "Error in output image dimensions: shifted copies of (2147483641,1) would be wider than 2147483647 "
         "pixels\n"},
        {{"-size=2147483647,2", "-shift=8"},
         "Error in output image dimensions: shifted copies of (2147483647,2) would be wider than 2147483647 "
         "pixels\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "-ss");
        args.push_back("in.png");
        SCOPED_TRACE(Trace(args));
        SRunResult r = Run(args, "ulimit -v 4000000;");
        EXPECT_EQ(2, r.status);
        EXPECT_EQ(c.err, r.err);
        EXPECT_FALSE(FileExists(m_dir.File("in.png.out")));
    }
#endif
}

}  // namespace
