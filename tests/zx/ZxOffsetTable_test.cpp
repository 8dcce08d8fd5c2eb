#include "zx/ZxOffsetTable.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "common/MemoryGuard.h"

namespace {

// The copies written through a stream on the table, as the run writes them
// (one byte on its own, then the rest), then the table and the bytes.
std::string Indexed(const std::vector<std::string>& copies)
{
    CZxOffsetTable table;
    std::ostream in(&table);
    for (const std::string& copy : copies) {
        table.StartCopy();
        if (!copy.empty())
            in.put(copy[0]);
        if (copy.size() > 1)
            in.write(copy.data() + 1, static_cast<std::streamsize>(copy.size() - 1));
    }
    EXPECT_TRUE(in.flush());
    EXPECT_EQ(copies.size(), table.Copies());
    std::ostringstream out;
    table.Write(out);
    return out.str();
}

// Three copies of 2, 3 and 1 bytes behind a table of 6: offsets 6, 8, 11.
TEST(ZxOffsetTable, WordsOfTheOffsetsFromTheTablesFirstByte)
{
    EXPECT_EQ(std::string("\x06\x00\x08\x00\x0B\x00"
                          "ab"
                          "cde"
                          "f",
                          12),
              Indexed({"ab", "cde", "f"}));
    EXPECT_EQ(std::string("\x02\x00xyz", 5), Indexed({"xyz"}));
    EXPECT_EQ(std::string("\x04\x00\x04\x00q", 5), Indexed({"", "q"})) << "an empty copy starts where the next does";
}

// The last offset that fits, low byte first: 4 + 65531 = 65535 = FF FF; one
// byte more in the first copy puts the second at 65536, and nothing is
// written then. A first copy of any length has the offset of the table's size.
TEST(ZxOffsetTable, OffsetsPast65535Fail)
{
    const std::string fits = Indexed({std::string(65531, '\x01'), "z"});
    ASSERT_EQ(4u + 65531 + 1, fits.size());
    EXPECT_EQ(std::string("\x04\x00\xFF\xFF", 4), fits.substr(0, 4));
    EXPECT_EQ("z", fits.substr(fits.size() - 1));
    EXPECT_EQ(std::string("\x02\x00", 2), Indexed({std::string(100000, '\x01')}).substr(0, 2));

    for (const std::size_t first : {65532u, 70000u}) {
        SCOPED_TRACE(first);
        CZxOffsetTable table;
        std::ostream in(&table);
        table.StartCopy();
        in << std::string(first, '\x01');
        table.StartCopy();
        in << "yz";
        table.StartCopy();
        in << "w";
        std::ostringstream out;
        try {
            table.Write(out);
            ADD_FAILURE() << "no exception";
        } catch (const COutputSizeException& e) {
            EXPECT_EQ("copy 1 starts at offset " + std::to_string(6 + first) +
                          ", more than a 2-byte table entry holds (65535)",
                      e.what());
        }
        EXPECT_EQ("", out.str());
    }
}

// Once a copy starts past any offset, the run fails: what comes after takes
// no memory (here 1 MB under a limit of 200,000 bytes).
TEST(ZxOffsetTable, NothingKeptPastTheLastOffset)
{
    const std::uint64_t before = CMemoryGuard::SetLimit(200000);
    CZxOffsetTable table;
    std::ostream in(&table);
    table.StartCopy();
    in << std::string(70000, '\x01');
    table.StartCopy();
    in << std::string(1000000, '\x02');
    EXPECT_TRUE(in.good()) << "the bytes past the last offset took memory";
    CMemoryGuard::SetLimit(before);
    std::ostringstream out;
    EXPECT_THROW(table.Write(out), COutputSizeException);
}

}  // namespace
