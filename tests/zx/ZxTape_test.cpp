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

// Writes `data` through a stream on the tape, as the run does, then the tape;
// `loader`: 0 none, 1 a loader, 2 a loader of a screen.
std::string Tape(const std::string& name, int origin, const std::string& data, int loader = 0)
{
    CZxTape tape(name, origin);
    if (loader > 0)
        tape.SetLoader(loader == 2);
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
    // One byte at the last address: the most a block holds there.
    const std::string tape = Tape("0123456789", 65535, Bytes({0x81}));
    ASSERT_EQ(2u + 19 + 2 + 3, tape.size());
    EXPECT_EQ("0123456789", tape.substr(4, 10));
    EXPECT_EQ(Bytes({0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80}), tape.substr(14, 6));
    EXPECT_EQ(Bytes({0x03, 0x00, 0xFF, 0x81, 0x7E}), tape.substr(21));
    EXPECT_EQ(Bytes({0x00, 0x00, 0x00, 0x00}), Tape(" ", 0, "").substr(14, 4)) << "no data, address 0";
}

// The data block's length counts the flag and the checksum: 65,533 bytes
// give 65,535 (loaded at 3, they end at the top of memory), one more does
// not fit, and nothing is written then.
TEST(ZxTape, LargestBlockAndOneByteMore)
{
    const std::string largest = Tape("big", 3, std::string(65533, '\x01'));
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

// A block that would pass address 65535 is refused, writing nothing.
TEST(ZxTape, BlockPastTheTopOfMemory)
{
    const struct {
        int origin;
        std::size_t size;
    } cases[] = {{65535, 2}, {4, 65533}, {58625, 6912}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.origin);
        CZxTape tape("t", c.origin);
        std::ostream in(&tape);
        in << std::string(c.size, '\x01');
        std::ostringstream out;
        try {
            tape.Write(out);
            ADD_FAILURE() << "no exception";
        } catch (const CZxTape::CExTooLarge& e) {
            EXPECT_EQ(std::to_string(c.size) + " bytes at " + std::to_string(c.origin) + " pass the top of memory",
                      e.what());
        }
        EXPECT_EQ("", out.str());
    }
}

// A loader before CODE above BASIC, worked by hand. The program is line 10
// (00 0A), 18 bytes after its length (12 00): CLEAR 32767 as typed and as a
// number (0E, 0, sign 0, FF 7F, 0), ":", LOAD ""CODE, ENTER; 22 bytes in all.
// Header checksum: 'a'^'b' = 03, ^16^0A^16 = 09. Data checksum: FF and the
// program's bytes = D4.
TEST(ZxTape, LoaderClearsBelowTheCode)
{
    const std::string program = Bytes({0x00, 0x0A, 0x12, 0x00, 0xFD, '3',  '2',  '7',  '6',  '7',  0x0E,
                                       0x00, 0x00, 0xFF, 0x7F, 0x00, 0x3A, 0xEF, 0x22, 0x22, 0xAF, 0x0D});
    EXPECT_EQ(Bytes({0x13, 0x00,                                                        // program header
                     0x00, 0x00, 'a',  'b',  ' ',  ' ',  ' ', ' ', ' ', ' ', ' ', ' ',  // flag, program, name
                     0x16, 0x00, 0x0A, 0x00, 0x16, 0x00,                                // length, line 10, length
                     0x09,                                                              // checksum
                     0x18, 0x00, 0xFF}) +
                  program +
                  Bytes({0xD4,  // program's checksum
                         0x13, 0x00, 0x00, 0x03, 'a',  'b',  ' ',  ' ', ' ', ' ', ' ', ' ', ' ', ' ',  // CODE header
                         0x03, 0x00, 0x00, 0x80, 0x00, 0x80, 0x03,  // 3 bytes at 32768
                         0x05, 0x00, 0xFF, 0x01, 0x02, 0x03, 0xFF}),
              Tape("ab", 32768, Bytes({1, 2, 3}), 1));
}

// A screen's loader: 10 LOAD ""SCREEN$, nine bytes. Header checksum:
// 't'^'t' = 0, 'i'^'l' = 05, ^'e' = 60, ^' ' (five of them) = 40, ^09^0A^09 =
// 4A. Data checksum: FF^0A^05^EF^AA^0D = B8.
TEST(ZxTape, LoaderOfAScreen)
{
    const std::string tape = Tape("title", 16384, std::string(6912, '\0'), 2);
    ASSERT_EQ(2u + 19 + 2 + 11 + 2 + 19 + 2 + 6914, tape.size());
    EXPECT_EQ(
        Bytes({0x13, 0x00, 0x00, 0x00, 't',  'i',  't',  'l',  'e',  ' ',  ' ',  ' ',  ' ',  ' ',  0x09, 0x00, 0x0A,
               0x00, 0x09, 0x00, 0x4A, 0x0B, 0x00, 0xFF, 0x00, 0x0A, 0x05, 0x00, 0xEF, 0x22, 0x22, 0xAA, 0x0D, 0xB8}),
        tape.substr(0, 34));
    EXPECT_EQ(Bytes({0x13, 0x00, 0x00, 0x03}), tape.substr(34, 4));
    EXPECT_EQ(Bytes({0x00, 0x1B, 0x00, 0x40}), tape.substr(48, 4)) << "6912 bytes at 16384";
}

// Which line the loader has: SCREEN$ only for a screen's 6,144 or 6,912 bytes
// at 16384 (longer data stop LOAD ""SCREEN$ with a loading error); CLEAR only
// from 24001 on.
TEST(ZxTape, LoaderLineForEachPlace)
{
    const std::string code = Bytes({0x00, 0x0A, 0x05, 0x00, 0xEF, 0x22, 0x22, 0xAF, 0x0D});
    const std::string screen = Bytes({0x00, 0x0A, 0x05, 0x00, 0xEF, 0x22, 0x22, 0xAA, 0x0D});
    const struct {
        int loader;
        int origin;
        std::size_t size;
        std::string program;
    } cases[] = {
        {2, 16384, 6144, screen},
        {2, 16384, 6912, screen},
        {2, 16384, 6143, code},
        {2, 16384, 12288, code},
        {2, 16385, 6912, code},
        {1, 16384, 6912, code},
        {1, 24000, 4, code},
        {1, 24001, 4, Bytes({0x00, 0x0A, 0x12, 0x00, 0xFD, '2',  '4',  '0',  '0',  '0',  0x0E,
                             0x00, 0x00, 0xC0, 0x5D, 0x00, 0x3A, 0xEF, 0x22, 0x22, 0xAF, 0x0D})},
        {2, 65535, 1, Bytes({0x00, 0x0A, 0x12, 0x00, 0xFD, '6',  '5',  '5',  '3',  '4',  0x0E,
                             0x00, 0x00, 0xFE, 0xFF, 0x00, 0x3A, 0xEF, 0x22, 0x22, 0xAF, 0x0D})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("loader " + std::to_string(c.loader) + " at " + std::to_string(c.origin) + ", " +
                     std::to_string(c.size) + " bytes");
        const std::string tape = Tape("x", c.origin, std::string(c.size, '\1'), c.loader);
        ASSERT_GT(tape.size(), 24 + c.program.size());
        EXPECT_EQ(c.program, tape.substr(24, c.program.size()));
        // The header gives the program's length twice and line 10.
        const char length = static_cast<char>(c.program.size());
        EXPECT_EQ(std::string({length, 0x00, 0x0A, 0x00, length, 0x00}), tape.substr(14, 6));
    }
}

// Data too large for the CODE block leaves the loader off the tape too.
TEST(ZxTape, NothingOfTheLoaderWhenTheDataDoNotFit)
{
    CZxTape tape("big", 32768);
    tape.SetLoader(false);
    std::ostream in(&tape);
    in << std::string(65534, '\1');
    std::ostringstream out;
    EXPECT_THROW(tape.Write(out), CZxTape::CExTooLarge);
    EXPECT_EQ("", out.str());
}

}  // namespace
