// The tape of a run, fed copies by hand: one CODE block of the raw data and
// its table, put on the tape only after the last copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/DataSink.h"
#include "cli/OutputSet.h"
#include "cli/TapeSink.h"
#include "support/RunInputs.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

namespace {

// The tape of two frames of 16 by 2, fed the copies F0 81 and 0F by hand,
// with `switches` before the output file `t`.
std::string TapeOfTwoCopies(const CTempDir& dir, std::vector<std::string> switches)
{
    switches.push_back(dir.File("t"));
    const CRunPlan plan(ParsedOptions(dir.File("in.png"), switches), 16, 2);
    CDataSink data(plan);
    CTapeSink tape(data, plan);
    COutputSet outputs;
    tape.Open(outputs);
    tape.Take(HandCopy({0xF0, 0x81}), SCopyPlace{{0, false}, 0, 0});
    tape.Take(HandCopy({0x0F}), SCopyPlace{{1, false}, 1, 0});
    tape.Finish();
    outputs.Commit();
    return ReadFileBytes(dir.File("t"));
}

TEST(TapeSink, HoldsTheRawDataAsOneCodeBlock)
{
    CTempDir dir;
    const std::string t = TapeOfTwoCopies(dir, {"-otap=SPRITE", "-org=40000", "-frames=2,1"});
    // Header block: 19 bytes, flag 0, type 3 (CODE), the name padded to 10,
    // the length 3, the origin 40000 (0x9C40), 32768, checksum. Then the data
    // block: 5 bytes, flag 255, the data, checksum.
    std::string header = std::string("\x13\x00\x00\x03", 4) + "SPRITE    " + std::string("\x03\x00\x40\x9C\x00\x80", 6);
    std::uint8_t sum = 0;
    for (std::size_t i = 2; i < header.size(); ++i)
        sum ^= static_cast<std::uint8_t>(header[i]);
    header += static_cast<char>(sum);
    const std::string block = std::string("\x05\x00\xFF\xF0\x81\x0F", 6) + static_cast<char>(0xFF ^ 0xF0 ^ 0x81 ^ 0x0F);
    EXPECT_EQ(header + block, t);
}

// With -table the offsets are the first bytes of the data block: 4 and 6
// from the table's start, which loads at the origin.
TEST(TapeSink, TableIsInsideTheDataBlock)
{
    CTempDir dir;
    const std::string t = TapeOfTwoCopies(dir, {"-otap=T", "-table", "-frames=2,1"});
    ASSERT_EQ(21u + 2 + 1 + 7 + 1, t.size());
    EXPECT_EQ(std::string("\x07\x00", 2), t.substr(14, 2)) << "the CODE block holds the table too";
    EXPECT_EQ(std::string("\x09\x00\xFF\x04\x00\x06\x00\xF0\x81\x0F", 10), t.substr(21, 10));
}

TEST(TapeSink, OutputPastOneBlockIsRefusedWritingNothing)
{
    CTempDir dir;
    const CRunPlan plan(ParsedOptions(dir.File("in.png"), {"-otap=BIG", dir.File("t")}), 8, 65534);
    CDataSink data(plan);
    CTapeSink tape(data, plan);
    COutputSet outputs;
    tape.Open(outputs);
    tape.Take(HandCopy(std::vector<std::uint8_t>(65534, 0xAA)), SCopyPlace{{0, false}, 0, 0});
    try {
        tape.Finish();
        ADD_FAILURE() << "not refused";
    } catch (const CZxTape::CExTooLarge& e) {
        EXPECT_STREQ("65534 bytes do not fit one tape block", e.what());
    }
    EXPECT_FALSE(FileExists(dir.File("t")));
}

}  // namespace
