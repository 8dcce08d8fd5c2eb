// The main data of a run, fed copies by hand: repeats left out, names with
// the tile number, the table after the last copy, ZX0 streams, the output
// appended to or replaced only when the set puts it in place.
#include <gtest/gtest.h>

#include "cli/DataSink.h"
#include "cli/OutputSet.h"
#include "pack/Zx0Packer.h"
#include "support/RunInputs.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPng.h"
#include "support/Zx0Decoder.h"

namespace {

class DataSink : public ::testing::Test {
protected:
    // Runs the sink of `args` over three frames, the second a repeat of the
    // first; returns the main output.
    std::string Written(const std::vector<std::string>& args)
    {
        std::vector<std::string> all = args;
        all.push_back(m_dir.File("out"));
        const CRunPlan plan(ParsedOptions(m_dir.File("in.png"), all), 24, 2);
        CDataSink sink(plan);
        COutputSet outputs;
        sink.Open(outputs);
        const CZxImage a = HandCopy({0xF0, 0x81});
        const CZxImage b = HandCopy({0x0F, 0x00});
        sink.Take(a, SCopyPlace{{0, false}, 0, 0});
        sink.Take(a, SCopyPlace{{0, true}, 1, 0});
        sink.Take(b, SCopyPlace{{1, false}, 2, 0});
        sink.Finish();
        m_beforeCommit = FileExists(m_dir.File("out")) ? ReadFileBytes(m_dir.File("out")) : "(none)";
        outputs.Commit();
        return ReadFileBytes(m_dir.File("out"));
    }
    CTempDir m_dir;
    std::string m_beforeCommit;
};

TEST_F(DataSink, RepeatsAreLeftOutAndNamesCarryTheTile)
{
    EXPECT_EQ(std::string("\xF0\x81\x0F\x00", 4), Written({"-frames=3,1"}));
    EXPECT_EQ("(none)", m_beforeCommit) << "a new file is put in place by the commit";
    EXPECT_EQ("w_0:\ndb 240\ndb 129\nw_1:\ndb 15\ndb 0\n",
              FromPlatformText(Written({"-frames=3,1", "-otxt", "-label=w"})));
}

TEST_F(DataSink, Zx0CopiesAreOneStreamEach)
{
    const std::string out = Written({"-frames=3,1", "-zx0"});
    const std::vector<std::uint8_t> a = {0xF0, 0x81}, b = {0x0F, 0x00};
    std::vector<std::uint8_t> first;
    CZx0Packer(EZx0Format::Current).Pack(a.data(), a.size(), first);
    ASSERT_LT(first.size(), out.size());
    const std::vector<std::uint8_t> bytes(out.begin(), out.end());
    EXPECT_EQ(a, CZx0Decoder(EZx0Format::Current).Decode({bytes.begin(), bytes.begin() + first.size()}));
    EXPECT_EQ(b, CZx0Decoder(EZx0Format::Current).Decode({bytes.begin() + first.size(), bytes.end()}));
}

// Raw output with -table: a word per written copy (the repeat has none), the
// copy's offset from the table's first byte: 4, then 4 + 2.
TEST_F(DataSink, RawTableGivesEveryWrittenCopysOffsetFirst)
{
    EXPECT_EQ(std::string("\x04\x00\x06\x00\xF0\x81\x0F\x00", 8), Written({"-frames=3,1", "-table"}));
    // ZX0 streams, each where its word says.
    const std::string out = Written({"-frames=3,1", "-zx0", "-table"});
    ASSERT_GT(out.size(), 4u);
    const std::vector<std::uint8_t> bytes(out.begin(), out.end());
    const std::size_t first = bytes[0] | static_cast<std::size_t>(bytes[1]) << 8;
    const std::size_t second = bytes[2] | static_cast<std::size_t>(bytes[3]) << 8;
    ASSERT_EQ(4u, first);
    ASSERT_LT(second, out.size());
    EXPECT_EQ(std::vector<std::uint8_t>({0xF0, 0x81}),
              CZx0Decoder(EZx0Format::Current).Decode({bytes.begin() + first, bytes.begin() + second}));
    EXPECT_EQ(std::vector<std::uint8_t>({0x0F, 0x00}),
              CZx0Decoder(EZx0Format::Current).Decode({bytes.begin() + second, bytes.end()}));
}

TEST_F(DataSink, AppendKeepsWhatTheFileHeld)
{
    WriteFileBytes(m_dir.File("out"), "old");
    EXPECT_EQ(std::string("old\xF0\x81\x0F\x00", 7), Written({"-frames=3,1", "-oapp"}));
}

// With -aplace=end the copies are their bitmaps, then the written copies'
// attributes follow as one block (the repeat's are not in it), before the
// table; the bytes that tell repeats apart still hold the attributes.
TEST_F(DataSink, AttributesAtTheEndAreOneBlockBeforeTheTable)
{
    std::vector<std::string> all = {"-frames=3,1", "-attr=0", "-aplace=end",    "-otxt",
                                    "-label=w",    "-table",  m_dir.File("out")};
    const CRunPlan plan(ParsedOptions(m_dir.File("in.png"), all), 24, 2);
    CDataSink sink(plan);
    COutputSet outputs;
    sink.Open(outputs);
    CZxImage a = HandCopy({0xF0, 0x81});
    CZxImage b = HandCopy({0x0F, 0x00});
    a.FillAttributes(7);
    b.FillAttributes(56);
    std::vector<std::uint8_t> compared;
    sink.CompareBytes(a, compared);
    EXPECT_EQ((std::vector<std::uint8_t>{0xF0, 0x81, 7}), compared);
    sink.Take(a, SCopyPlace{{0, false}, 0, 0});
    sink.Take(a, SCopyPlace{{0, true}, 1, 0});
    sink.Take(b, SCopyPlace{{1, false}, 2, 0});
    sink.Finish();
    outputs.Commit();
    EXPECT_EQ(
        "w_0:\ndb 240\ndb 129\nw_1:\ndb 15\ndb 0\nw_attr:\ndb 7\ndb 56\n"
        "w_table:\ndw w_0\ndw w_1\ndw w_attr\n"
        "w_FRAMES: equ 2\nw_COPIES: equ 1\nw_SIZE: equ 2\nw_WIDTH: equ 1\nw_HEIGHT: equ 2\n",
        FromPlatformText(ReadFileBytes(m_dir.File("out"))));
    EXPECT_TRUE(sink.WroteAttrBlock());
    EXPECT_EQ(2u, sink.AttrBlockSize());
}

}  // namespace
