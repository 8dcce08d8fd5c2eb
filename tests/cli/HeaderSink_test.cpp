// The C header of a run, fed copies by hand after the main data: every array
// written, under its name and size, repeats left out, then the table and the
// sizes.
#include <gtest/gtest.h>

#include "cli/DataSink.h"
#include "cli/HeaderSink.h"
#include "cli/OutputSet.h"
#include "support/RunInputs.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

namespace {

// A run of three frames whose second repeats the first: the header must count the two arrays
// written, not the three frames planned.
TEST(HeaderSink, DeclaresWhatTheMainDataWrote)
{
    CTempDir dir;
    // 24 by 2 pixels cut into 3 by 1 frames makes each frame 8 by 2: one byte a row and two rows,
    // hence SIZE 2, WIDTH 1 and HEIGHT 2 below. WIDTH counts bytes, not pixels.
    const CRunPlan plan(ParsedOptions(dir.File("walk.png"), {"-oc", "-oh=" + dir.File("walk.h"), "-table",
                                                             "-frames=3,1", dir.File("walk.c")}),
                        24, 2);
    CDataSink data(plan);
    const CTileSet tiles(false, 0);
    CHeaderSink header(data, plan, tiles);
    COutputSet outputs;
    data.Open(outputs);
    header.Open(outputs);
    const CZxImage a = HandCopy({0xF0, 0x81});
    const CZxImage b = HandCopy({0x0F, 0x00});
    // The flag marks a repeat: frames 0, 1 and 2 carry tile 0, tile 0 again and tile 1. Arrays
    // take the tile's number, so the third frame's copy is walk_1.
    for (const SCopyPlace& place :
         {SCopyPlace{{0, false}, 0, 0}, SCopyPlace{{0, true}, 1, 0}, SCopyPlace{{1, false}, 2, 0}}) {
        const CZxImage& copy = place.tile.tile == 0 ? a : b;
        // The data sink takes each copy before the header sink, which was built on it; Finish
        // keeps the same order.
        data.Take(copy, place);
        header.Take(copy, place);
    }
    data.Finish();
    header.Finish();
    outputs.Commit();
    EXPECT_EQ(
        "#ifndef WALK_H\n"
        "#define WALK_H\n"
        "extern const unsigned char walk_0[2];\n"
        "extern const unsigned char walk_1[2];\n"
        "extern const unsigned char * const walk_table[2];\n"
        "#define walk_FRAMES 2\n"
        "#define walk_COPIES 1\n"
        "#define walk_SIZE 2\n"
        "#define walk_WIDTH 1\n"
        "#define walk_HEIGHT 2\n"
        "#endif\n",
        FromPlatformText(ReadFileBytes(dir.File("walk.h"))));
    // Position 0 means the C file starts with the include, ahead of its first array.
    EXPECT_EQ(0u, FromPlatformText(ReadFileBytes(dir.File("walk.c")))
                      .find("#include \"walk.h\"\nconst unsigned char walk_0[2] = {"));
}

// With -map= the header declares the map and its grid: 1 by 1 without
// -frames=.
TEST(HeaderSink, DeclaresTheMapOfOneFrame)
{
    CTempDir dir;
    const CRunPlan plan(ParsedOptions(dir.File("pic.png"), {"-oc", "-oh=" + dir.File("pic.h"),
                                                            "-map=" + dir.File("m.c"), dir.File("pic.c")}),
                        8, 2);
    CDataSink data(plan);
    CTileSet tiles(false, 1);
    CHeaderSink header(data, plan, tiles);
    COutputSet outputs;
    data.Open(outputs);
    header.Open(outputs);
    const CZxImage copy = HandCopy({0xF0, 0x81});
    const SCopyPlace place{tiles.Place({}), 0, 0};
    data.Take(copy, place);
    header.Take(copy, place);
    data.Finish();
    header.Finish();
    outputs.Commit();
    // One frame and no -table: the array is plain pic, with no number and no table line. No map
    // sink runs in this test, so only the declaration of pic_map is checked, which gives no size.
    EXPECT_EQ(
        "#ifndef PIC_H\n"
        "#define PIC_H\n"
        "extern const unsigned char pic[2];\n"
        "extern const unsigned char pic_map[];\n"
        "#define pic_FRAMES 1\n"
        "#define pic_COPIES 1\n"
        "#define pic_SIZE 2\n"
        "#define pic_WIDTH 1\n"
        "#define pic_HEIGHT 2\n"
        "#define pic_MAP_WIDTH 1\n"
        "#define pic_MAP_HEIGHT 1\n"
        "#endif\n",
        FromPlatformText(ReadFileBytes(dir.File("pic.h"))));
}

}  // namespace
