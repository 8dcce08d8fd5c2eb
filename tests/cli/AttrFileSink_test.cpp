// The attribute file of a run: the attribute lines of every copy written (a
// repeated frame's are not), in the order taken, as one block in the main
// output's form; -oapp appends to it.
#include <gtest/gtest.h>

#include "cli/AttrFileSink.h"
#include "cli/OutputSet.h"
#include "support/RunInputs.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

namespace {

// Three copies of 8 by 4 in cells of 2 rows, attributes 1 2, 3 4 (a repeat)
// and 5 6: the block holds 1 2 5 6, one line a cell row.
TEST(AttrFileSink, WritesTheWrittenCopiesAttributesInTheOutputsForm)
{
    const struct {
        std::vector<std::string> args;
        std::string block;
    } cases[] = {
        {{}, "\x01\x02\x05\x06"},
        {{"-otxt"}, "db 1\ndb 2\ndb 5\ndb 6\n"},
        {{"-otxt", "-label=t", "-ohex=&", "-aorder=cells"}, "t_attr:\ndb &01,&02\ndb &05,&06\n"},
        {{"-oc"}, "const unsigned char in_attr[4] = {\n  1,\n  2,\n  5,\n  6\n};\n"},
        {{"-oapp"}, "old\x01\x02\x05\x06"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        CTempDir dir;
        WriteFileBytes(dir.File("a.att"), "old");
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-frames=3,1", "-attr=0", "-cellh=2", "-oattr=" + dir.File("a.att")});
        const CRunPlan plan(ParsedOptions(dir.File("in.png"), args), 24, 4);
        CAttrFileSink sink(plan);
        COutputSet outputs;
        sink.Open(outputs);
        const std::uint8_t attrs[3][2] = {{1, 2}, {3, 4}, {5, 6}};
        for (int k = 0; k < 3; ++k) {
            CZxImage copy = HandCopy({0, 0, 0, 0});
            copy.m_cellHeight = 2;
            copy.m_attrs.assign(attrs[k], attrs[k] + 2);
            sink.Take(
                copy,
                SCopyPlace{{static_cast<std::uint32_t>(k == 2 ? 1 : 0), k == 1}, static_cast<std::uint64_t>(k), 0});
        }
        sink.Finish();
        outputs.Commit();
        const std::string written = ReadFileBytes(dir.File("a.att"));
        EXPECT_EQ(c.block, plan.m_textForm ? FromPlatformText(written) : written);
    }
}

}  // namespace
