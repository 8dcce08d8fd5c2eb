// The tile map of a run: the tile set's numbers of every frame, in the main
// output's form and number settings, raw for a tape.
#include <gtest/gtest.h>

#include "cli/MapSink.h"
#include "cli/OutputSet.h"
#include "support/RunInputs.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

namespace {

TEST(MapSink, WritesTheTileSetsNumbersInTheOutputsForm)
{
    const struct {
        std::vector<std::string> args;
        // The length 4 is needed: the raw map starts with a zero byte, where a std::string built
        // from the bare literal would end, leaving it empty.
        std::string map;
    } cases[] = {
        {{}, std::string("\x00\x01\x01\x00", 4)},
        {{"-otap=T"}, std::string("\x00\x01\x01\x00", 4)},
        {{"-otxt", "-label=lv", "-odb=defb", "-ohex=&"}, "lv_map:\ndefb &00,&01\ndefb &01,&00\n"},
        {{"-oc", "-label=lv"}, "const unsigned char lv_map[4] = {\n  0,1,\n  1,0\n};\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        CTempDir dir;
        std::vector<std::string> args = c.args;
        args.push_back("-frames=2,2");
        args.push_back("-unique");
        args.push_back("-map=" + dir.File("m"));
        const CRunPlan plan(ParsedOptions(dir.File("in.png"), args), 16, 4);
        CTileSet tiles(true, 4);
        // Equal bytes share a number: {1} becomes 0 and {2} becomes 1, so the four frames give
        // 0,1,1,0, which the 2 by 2 grid breaks into the text rows 0,1 and 1,0.
        for (const std::vector<std::uint8_t>& frame : {std::vector<std::uint8_t>{1}, {2}, {2}, {1}})
            tiles.Place(frame);
        CMapSink map(tiles, plan);
        COutputSet outputs;
        map.Open(outputs);
        // One copy is enough: the map still has all four numbers, because they come from the tile
        // set and not from the copies taken.
        map.Take(HandCopy({0}), SCopyPlace{{0, false}, 0, 0});
        map.Finish();
        outputs.Commit();
        const std::string written = ReadFileBytes(dir.File("m"));
        EXPECT_EQ(c.map, plan.m_textForm ? FromPlatformText(written) : written);
    }
}

}  // namespace
