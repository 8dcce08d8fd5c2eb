// Tape files read by real tape tools: tzxlist (fuse-emulator-utils) lists
// each block with its type, name, length and load address, and checks its
// checksum; listbasic (the same package) lists the BASIC of a loader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/Environment.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPng.h"
#include "zx/ZxTape.h"

namespace {

class Tape : public ::testing::Test {
protected:
    void SetUp() override
    {
        BITLOOM_POSIX_ONLY("tzxlist run through a POSIX shell");
        REQUIRE_COMMAND("tzxlist");
        std::vector<std::uint8_t> rgba(256 * 192 * 4, 255);
        for (std::size_t i = 0; i < rgba.size(); i += 28)
            rgba[i] = rgba[i + 1] = 0;
        WriteFileBytes(m_dir.File("title.png"), EncodePng(MakeRgba(256, 192, rgba)));
        WriteFileBytes(m_dir.File("ship.png"),
                       EncodePng(MakeRgba(24, 16, std::vector<std::uint8_t>(24 * 16 * 4, 200))));
    }

    // tzxlist's listing of a tape (or listbasic's of its BASIC), or a test
    // failure when it cannot read it.
    std::string List(const std::string& tape, const std::string& tool = "tzxlist")
    {
        const std::string command =
            "cd " + ShellQuote(m_dir.Path()) + " && " + tool + " " + ShellQuote(tape) + " >list.txt 2>&1";
        EXPECT_EQ(0, std::system(command.c_str())) << ReadFileBytes(m_dir.File("list.txt"));
        return ReadFileBytes(m_dir.File("list.txt"));
    }

    // A tape of `size` bytes at `origin` with a loader, as CZxTape writes it.
    void WriteLoaderTape(const std::string& file, int origin, std::size_t size, bool screen)
    {
        CZxTape tape("loader", origin);
        tape.SetLoader(screen);
        std::ostream in(&tape);
        in << std::string(size, '\x55');
        std::ofstream out(m_dir.File(file), std::ios::binary);
        tape.Write(out);
        ASSERT_TRUE(out.flush());
    }

    static int Count(const std::string& text, const std::string& part)
    {
        int count = 0;
        for (std::string::size_type at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    CTempDir m_dir;
};

// What LOAD ""SCREEN$ reads: a CODE block of 6912 bytes at 16384, which the
// tool names SCREEN$.
TEST_F(Tape, ScreenLoadsIntoTheDisplayFile)
{
    SRunResult r =
        RunBitloom({"-ss", "-order=screen", "-attr=56", "-otap=title", "title.png", "title.tap"}, m_dir.Path());
    ASSERT_EQ(0, r.status) << r.err;
    const std::string list = List("title.tap");
    EXPECT_NE(std::string::npos, list.find("Bytes: \"title     \" SCREEN$  16384, 6912")) << list;
    EXPECT_NE(std::string::npos, list.find("Datablock length: 6912")) << list;
    EXPECT_EQ(2, Count(list, "(PASS)")) << list;
    EXPECT_EQ(0, Count(list, "FAIL")) << list;
}

// Two runs onto one tape: four blocks, each with its own name and address.
TEST_F(Tape, AppendedCodeBlocks)
{
    ASSERT_EQ(0, RunBitloom({"-ss", "-otap=ship", "-mask=mb", "ship.png", "game.tap"}, m_dir.Path()).status);
    ASSERT_EQ(0, RunBitloom({"-ss", "-oapp", "-otap=ship shift", "-org=60000", "-shift=8", "ship.png", "game.tap"},
                            m_dir.Path())
                     .status);
    const std::string list = List("game.tap");
    EXPECT_NE(std::string::npos, list.find("Bytes: \"ship      \" CODE  32768, 96")) << list;
    EXPECT_NE(std::string::npos, list.find("Bytes: \"ship shift\" CODE  60000, 512")) << list;
    EXPECT_EQ(4, Count(list, "(PASS)")) << list;
    EXPECT_EQ(4, Count(list, "Standard Speed Data")) << list;
}

// The loader's program as the tools read it: a program block that starts at
// line 10 and has no variables, the line itself, and the CODE blocks after it.
TEST_F(Tape, LoaderProgramBeforeTheCode)
{
    REQUIRE_COMMAND("listbasic");
    const struct {
        int origin;
        std::size_t size;
        bool screen;
        std::string line;
        std::string code;
    } cases[] = {
        {16384, 6912, true, "10 LOAD \"\"SCREEN$", "SCREEN$  16384, 6912"},
        {16384, 6144, true, "10 LOAD \"\"SCREEN$", "CODE  16384, 6144"},
        {32768, 96, false, "10 CLEAR 32767: LOAD \"\"CODE", "CODE  32768, 96"},
        {23296, 256, false, "10 LOAD \"\"CODE", "CODE  23296, 256"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        WriteLoaderTape("l.tap", c.origin, c.size, c.screen);
        const std::string list = List("l.tap");
        const std::string::size_type program = list.find("Program: \"loader    \" LINE 10");
        const std::string::size_type code = list.find("Bytes: \"loader    \" " + c.code);
        EXPECT_NE(std::string::npos, program) << list;
        EXPECT_NE(std::string::npos, code) << list;
        EXPECT_LT(program, code) << list;
        EXPECT_NE(std::string::npos, list.find("includes variable length: 0")) << list;
        EXPECT_EQ(4, Count(list, "(PASS)")) << list;
        EXPECT_EQ(0, Count(list, "FAIL")) << list;
        const std::string basic = List("l.tap", "listbasic");
        EXPECT_EQ("   " + c.line + " \n", basic);
    }
}

// -loader puts the program first: LOAD "" runs line 10, which loads the
// screen or the code; -oapp adds all four blocks again.
TEST_F(Tape, LoaderFromTheCommandLine)
{
    REQUIRE_COMMAND("listbasic");
    const struct {
        std::vector<std::string> args;
        std::string line;
        std::string code;
    } cases[] = {
        {{"-order=screen", "-attr=56", "-otap=title", "-loader", "title.png"},
         "10 LOAD \"\"SCREEN$",
         "\"title     \" SCREEN$  16384, 6912"},
        {{"-order=screen", "-otap=title", "-loader", "title.png"},
         "10 LOAD \"\"SCREEN$",
         "\"title     \" CODE  16384, 6144"},
        // Rows in their own order, or packed, the data are no display file:
        // CODE, at the screen's address.
        {{"-otap=title", "-org=16384", "-loader", "title.png"}, "10 LOAD \"\"CODE", "\"title     \" CODE  16384, 6144"},
        {{"-order=screen", "-zx0", "-otap=title", "-loader", "title.png"},
         "10 LOAD \"\"CODE",
         "\"title     \" CODE  16384, "},
        {{"-otap=ship", "-loader", "-mask=mb", "ship.png"},
         "10 CLEAR 32767: LOAD \"\"CODE",
         "\"ship      \" CODE  32768, 96"},
        {{"-otap=ship", "-org=60000", "-loader", "ship.png"},
         "10 CLEAR 59999: LOAD \"\"CODE",
         "\"ship      \" CODE  60000, 48"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "-ss");
        args.push_back("l.tap");
        SCOPED_TRACE(c.line + " from " + c.code);
        const SRunResult r = RunBitloom(args, m_dir.Path());
        ASSERT_EQ(0, r.status) << r.err;
        const std::string list = List("l.tap");
        const std::string name = c.code.substr(0, 12);
        const std::string::size_type program = list.find("Program: " + name + " LINE 10");
        EXPECT_NE(std::string::npos, program) << list;
        EXPECT_LT(program, list.find("Bytes: " + c.code)) << list;
        EXPECT_EQ(4, Count(list, "(PASS)")) << list;
        EXPECT_EQ("   " + c.line + " \n", List("l.tap", "listbasic"));
    }

    ASSERT_EQ(0, RunBitloom({"-ss", "-oapp", "-otap=ship", "-loader", "ship.png", "two.tap"}, m_dir.Path()).status);
    ASSERT_EQ(0,
              RunBitloom({"-ss", "-oapp", "-otap=again", "-loader", "-org=24001", "ship.png", "two.tap"}, m_dir.Path())
                  .status);
    const std::string list = List("two.tap");
    EXPECT_EQ(8, Count(list, "(PASS)")) << list;
    const std::string::size_type first = list.find("Program: \"ship      \" LINE 10");
    const std::string::size_type firstCode = list.find("Bytes: \"ship      \" CODE  32768, 48");
    const std::string::size_type second = list.find("Program: \"again     \" LINE 10");
    const std::string::size_type secondCode = list.find("Bytes: \"again     \" CODE  24001, 48");
    EXPECT_LT(first, firstCode) << list;
    EXPECT_LT(firstCode, second) << list;
    EXPECT_LT(second, secondCode) << list;
    EXPECT_NE(std::string::npos, secondCode) << list;
}

}  // namespace
