// Tape files read by a real tape tool: tzxlist (fuse-emulator-utils) lists
// each block with its type, name, length and load address, and checks its
// checksum.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/Environment.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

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

    // tzxlist's listing of a tape, or a test failure when it cannot read it.
    std::string List(const std::string& tape)
    {
        const std::string command =
            "cd " + ShellQuote(m_dir.Path()) + " && tzxlist " + ShellQuote(tape) + " >list.txt 2>&1";
        EXPECT_EQ(0, std::system(command.c_str())) << ReadFileBytes(m_dir.File("list.txt"));
        return ReadFileBytes(m_dir.File("list.txt"));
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

}  // namespace
