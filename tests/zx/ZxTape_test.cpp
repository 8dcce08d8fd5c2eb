#include "zx/ZxTape.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// Writes `data` through a stream on the tape, as the run does, then the tape.
std::string Tape(const std::string& name, int origin, const std::string& data)
{
    CZxTape tape(name, origin);
    std::ostream in(&tape);
    // One byte on its own, then the rest in one piece: both ways in.
    if (!data.empty())
        in.put(data[0]);
    in.write(data.data() + (data.empty() ? 0 : 1), static_cast<std::streamsize>(data.size() - (data.empty() ? 0 : 1)));
    EXPECT_TRUE(in.flush());
    std::ostringstream out;
    tape.Write(out);
    return out.str();
}

// Worked by hand: the header's checksum is 00^03^'a'^'b'^(8 spaces: 0)
// ^03^00^34^12^00^80 = A5; the data's FF^01^02^03 = FF.
TEST(ZxTape, HeaderAndDataBlocks)
{
    EXPECT_EQ(Bytes({0x13, 0x00,                                                        // header block: 19 bytes
                     0x00, 0x03, 'a',  'b',  ' ',  ' ',  ' ', ' ', ' ', ' ', ' ', ' ',  // flag, CODE, name
                     0x03, 0x00, 0x34, 0x12, 0x00, 0x80,                                // length, address, 32768
                     0xA5,                                                              // checksum
                     0x05, 0x00, 0xFF, 0x01, 0x02, 0x03, 0xFF}),                        // data block
              Tape("ab", 0x1234, Bytes({1, 2, 3})));
}

// A name of ten characters fills the field; the checksum of the data block
// is the flag's when the data cancel out.
TEST(ZxTape, FullNameAndEveryAddress)
{
    const std::string tape = Tape("0123456789", 65535, Bytes({0x81, 0x81}));
    ASSERT_EQ(2u + 19 + 2 + 4, tape.size());
    EXPECT_EQ("0123456789", tape.substr(4, 10));
    EXPECT_EQ(Bytes({0x02, 0x00, 0xFF, 0xFF, 0x00, 0x80}), tape.substr(14, 6));
    EXPECT_EQ(Bytes({0x04, 0x00, 0xFF, 0x81, 0x81, 0xFF}), tape.substr(21));
    EXPECT_EQ(Bytes({0x00, 0x00, 0x00, 0x00}), Tape(" ", 0, "").substr(14, 4)) << "no data, address 0";
}

// The data block's length counts the flag and the checksum: 65,533 bytes
// give 65,535, one more does not fit, and nothing is written then.
TEST(ZxTape, LargestBlockAndOneByteMore)
{
    const std::string largest = Tape("big", 32768, std::string(65533, '\x01'));
    ASSERT_EQ(2u + 19 + 2 + 65535, largest.size());
    EXPECT_EQ(Bytes({0xFD, 0xFF}), largest.substr(14, 2));
    EXPECT_EQ(Bytes({0xFF, 0xFF, 0xFF}), largest.substr(21, 3));
    // 65,533 bytes of 1 XOR to 1, and with the flag to FE.
    EXPECT_EQ('\xFE', largest.back());

    for (const std::size_t size : {65534u, 200000u}) {
        CZxTape tape("big", 32768);
        std::ostream in(&tape);
        in << std::string(size, '\x01');
        EXPECT_EQ(size, tape.Size());
        std::ostringstream out;
        try {
            tape.Write(out);
            ADD_FAILURE() << "no exception";
        } catch (const CZxTape::CExTooLarge& e) {
            EXPECT_EQ(std::to_string(size) + " bytes do not fit one tape block", e.what());
        }
        EXPECT_EQ("", out.str());
    }
}

}  // namespace
