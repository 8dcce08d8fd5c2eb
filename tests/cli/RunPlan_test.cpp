// The plan of a run, made in-process from parsed switches and a picture size:
// the frame grid and size, the names, the outputs wanted, and the refusals
// that come before any memory is taken. Sizes are worked out by hand.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "cli/RunPlan.h"
#include "cli/ZxOptions.h"
#include "common/MemoryGuard.h"
#include "input/RGBAImage.h"
#include "pack/Zx0Packer.h"
#include "support/RunInputs.h"
#include "zx/ZxPreview.h"

namespace {

CRunPlan Plan(const std::vector<std::string>& args, int width, int height, const std::string& input = "in.png")
{
    return CRunPlan(ParsedOptions(input, args), width, height);
}

TEST(RunPlan, GridAndFrameSize)
{
    const struct {
        std::vector<std::string> args;
        int pictureWidth, pictureHeight;
        int columns, rows, width, height;
        std::uint64_t frames;
    } cases[] = {
        {{}, 10, 2, 1, 1, 10, 2, 1},
        // The grid splits the picture; what the division drops is left over.
        {{"-frames=2,3"}, 21, 7, 2, 3, 10, 2, 6},
        // A size wins over the split, and needs both values.
        {{"-frames=2,3", "-size=4,5"}, 21, 7, 2, 3, 4, 5, 6},
        {{"-size=4,0"}, 21, 7, 1, 1, 21, 7, 1},
        {{"-size=0,4"}, 21, 7, 1, 1, 21, 7, 1},
        // More frames than pixels: frames of width 0, for the raster to refuse.
        {{"-frames=4,1"}, 3, 7, 4, 1, 0, 7, 4},
        {{"-frames=4096,4096"}, 1, 1, 4096, 4096, 0, 0, 4096u * 4096u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CRunPlan plan = Plan(c.args, c.pictureWidth, c.pictureHeight);
        EXPECT_EQ(c.columns, plan.m_columns);
        EXPECT_EQ(c.rows, plan.m_rows);
        EXPECT_EQ(c.width, plan.m_width);
        EXPECT_EQ(c.height, plan.m_height);
        EXPECT_EQ(c.frames, plan.m_frames);
        EXPECT_EQ(c.width >= 1 && c.height >= 1, plan.ValidSize());
    }
}

TEST(RunPlan, FramesStandRowByRowFromTheOrigin)
{
    const CRunPlan plan = Plan({"-frames=3,2", "-pos=-5,4", "-size=8,6"}, 40, 40);
    const std::int64_t expected[][2] = {{-5, 4}, {3, 4}, {11, 4}, {-5, 10}, {3, 10}, {11, 10}};
    for (std::uint64_t k = 0; k < 6; ++k) {
        EXPECT_EQ(expected[k][0], plan.FrameX(k)) << k;
        EXPECT_EQ(expected[k][1], plan.FrameY(k)) << k;
    }
    // Far from the picture the corners go past the int range without wrapping.
    const CRunPlan far = Plan({"-frames=4096,4096", "-pos=2147483647,2147483647", "-size=2147483647,2147483647"}, 1, 1);
    EXPECT_EQ(2147483647LL * 4096, far.FrameX(4095));
    EXPECT_EQ(2147483647LL * 4096, far.FrameY(4096 * 4095));
}

TEST(RunPlan, UnusedPartOfThePictureIsWarnedOfOnlyForASplitGrid)
{
    EXPECT_EQ("Warning: frames of 10 by 2 leave 1 columns and 1 rows of the picture unused",
              Plan({"-frames=2,3"}, 21, 7).UnusedPictureWarning());
    EXPECT_EQ("Warning: frames of 0 by 7 leave 3 columns and 0 rows of the picture unused",
              Plan({"-frames=4,1"}, 3, 7).UnusedPictureWarning());
    EXPECT_EQ("Warning: frames of 21 by 3 leave 0 columns and 1 rows of the picture unused",
              Plan({"-frames=1,2"}, 21, 7).UnusedPictureWarning());
    EXPECT_EQ("", Plan({"-frames=2,3"}, 20, 6).UnusedPictureWarning());
    EXPECT_EQ("", Plan({"-frames=2,3", "-size=4,5"}, 21, 7).UnusedPictureWarning());
    EXPECT_EQ("", Plan({}, 21, 7).UnusedPictureWarning());
}

TEST(RunPlan, NamesCarryTheTileAndCopyNumbers)
{
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::uint64_t tile;
        int copy;
        std::string label;
    } cases[] = {
        {{"-otxt"}, "in.png", 0, 0, ""},
        {{"-otxt", "-label=walk"}, "in.png", 0, 0, "walk"},
        {{"-otxt", "-label=walk", "-frames=2,1"}, "in.png", 1, 0, "walk_1"},
        {{"-otxt", "-label=walk", "-shift=4"}, "in.png", 0, 3, "walk_3"},
        {{"-otxt", "-label=walk", "-frames=2,1", "-shift=2"}, "in.png", 5, 1, "walk_5_1"},
        // C arrays are always named: after the input without -label=.
        {{"-oc"}, "art/my-pic.png", 0, 0, "my_pic"},
        {{"-oc", "-frames=1,2"}, "art/my-pic.png", 1, 0, "my_pic_1"},
        {{"-oc", "-label=x"}, "art/my-pic.png", 0, 0, "x"},
        // The last form given counts.
        {{"-oc", "-otxt"}, "art/my-pic.png", 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(c.label, Plan(c.args, 16, 16, c.input).Label(c.tile, c.copy));
    }
}

TEST(RunPlan, OutputsWanted)
{
    const CRunPlan plain = Plan({}, 8, 8);
    EXPECT_EQ(EZxForm::Raw, plain.m_form);
    EXPECT_FALSE(plain.m_textForm);
    EXPECT_EQ("in.png.out", plain.m_outputName);
    EXPECT_EQ("", plain.m_previewFile);
    EXPECT_EQ("", plain.m_headerFile);
    EXPECT_EQ("", plain.m_mapFile);
    EXPECT_FALSE(plain.m_tape);
    EXPECT_FALSE(plain.m_table);
    EXPECT_FALSE(plain.m_zx0);
    EXPECT_EQ(1, plain.m_copies);

    const CRunPlan all = Plan({"-oc", "-oh=a.h", "-table", "-preview=p.png", "-map=m.map", "-unique", "-frames=2,2",
                               "-shift=8", "-zx0", "out.c"},
                              16, 16);
    EXPECT_EQ(EZxForm::C, all.m_form);
    EXPECT_TRUE(all.m_textForm);
    EXPECT_EQ("out.c", all.m_outputName);
    EXPECT_EQ("p.png", all.m_previewFile);
    EXPECT_EQ("a.h", all.m_headerFile);
    EXPECT_EQ("m.map", all.m_mapFile);
    EXPECT_TRUE(all.m_table);
    EXPECT_TRUE(all.m_zx0);
    EXPECT_TRUE(all.m_unique);
    EXPECT_EQ(8, all.m_copies);
    EXPECT_EQ(2, all.m_previewColumns);

    const CRunPlan tape = Plan({"-otap=GAME", "-ostd"}, 8, 8);
    EXPECT_TRUE(tape.m_tape);
    EXPECT_EQ(EZxForm::Tape, tape.m_form);
    EXPECT_EQ("", tape.m_outputName) << "standard output has no name";
    EXPECT_EQ("GAME", tape.m_tapeName);
    EXPECT_EQ(32768, tape.m_tapeOrigin);
    EXPECT_EQ(16384, Plan({"-otap=S", "-order=screen"}, 256, 192).m_tapeOrigin);
    EXPECT_EQ(40000, Plan({"-otap=S", "-order=screen", "-org=40000"}, 256, 192).m_tapeOrigin);
    EXPECT_EQ(EZxForm::Text, Plan({"-otap=S", "-otxt"}, 8, 8).m_form);
    EXPECT_EQ(0, Plan({}, 8, 8).m_previewColumns) << "without a grid the preview puts every frame in one row";
}

// Memory, by hand: a 10 by 2 frame has a raster of 80 bytes and planes of
// 2 bytes a row, 8 in all.
TEST(RunPlan, MemoryNeedCountsEveryPartHeldAtOnce)
{
    const std::uint64_t entry = CZxPreview::kEntryBytes;
    const struct {
        std::vector<std::string> args;
        int pictureWidth;
        std::uint64_t decoded;
        std::uint64_t need;
    } cases[] = {
        {{}, 10, 0, 80 + 8},
        // One frame lets the decoded picture go first, but the raster is
        // taken while it is there.
        {{}, 10, 50, 80},
        {{}, 10, 5, 83},
        {{"-frames=2,1"}, 20, 50, 80 + 8},
        // A copy of 3 bytes a row beside the frame.
        {{"-shift=2"}, 10, 0, 80 + 8 + 12},
        // The attribute grids of frame and copy: one cell row of 2 cells.
        {{"-colour"}, 10, 0, 80 + 8 + 4},
        {{"-attr=7"}, 10, 0, 80 + 8 + 4},
        // Cells of 1 row: 2 cell rows of 2 cells; in character cells of 2
        // rows the copy is 8 rows high: 4 cell rows.
        {{"-colour", "-cellh=1"}, 10, 0, 80 + 8 + 8},
        {{"-colour", "-cellh=2", "-order=cells"}, 10, 0, 80 + 8 + 16},
        // The attribute block apart from the copies holds every copy's grid.
        {{"-colour", "-cellh=1", "-aplace=end"}, 10, 0, 80 + 8 + 8 + 4},
        {{"-frames=2,1", "-attr=7", "-oattr=a.att"}, 20, 0, 80 + 8 + 4 + 2 * 2},
        // Two copies' planes and entries, and five RGBA rows of 32 pixels.
        {{"-frames=2,1", "-preview=p.png"}, 20, 0, 80 + 8 + 16 + 2 * entry + 5 * 129},
        // The packer's parse of the copy (2 rows of 2 bytes, or 4 with the
        // mask beside the bitmap, and with the attributes in the copy 2 more),
        // its raw bytes and its stream.
        {{"-zx0"}, 10, 0, 80 + 8 + CZx0Packer::MemoryNeed(4) + 3 * 4},
        {{"-zx0", "-mask=mb"}, 10, 0, 80 + 8 + CZx0Packer::MemoryNeed(8) + 3 * 8},
        {{"-zx0=v1", "-colour"}, 10, 0, 80 + 8 + 4 + CZx0Packer::MemoryNeed(6) + 3 * 6},
        // ... and the preview's attribute grid of each copy.
        {{"-frames=2,1", "-preview=p.png", "-colour"}, 20, 0, 80 + 8 + 16 + 2 * entry + 5 * 129 + 4 + 2 * 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args) + " decoded " + std::to_string(c.decoded));
        EXPECT_EQ(c.need, Plan(c.args, c.pictureWidth, 2).MemoryNeed(c.decoded));
    }
}

TEST(RunPlan, TheLargestPackedStreamIsACopyOrTheAttributeBlock)
{
    const struct {
        std::vector<std::string> args;
        std::uint64_t bytes;
    } cases[] = {
        // 2 rows of 2 bytes; a shifted copy is a byte wider.
        {{"-zx0"}, 4},
        {{"-zx0", "-mask=m"}, 4},
        {{"-zx0", "-mask=bm"}, 8},
        {{"-zx0", "-shift=2"}, 6},
        // Attributes in the copy: one cell row of 2.
        {{"-zx0", "-attr=7"}, 6},
        // Apart from the copies: the block at the end holds every copy's, 3
        // frames of 2 cells; in a file of their own they are not packed.
        {{"-zx0", "-colour", "-aplace=end", "-frames=3,1", "-size=10,2"}, 6},
        {{"-zx0", "-colour", "-aplace=end", "-frames=1,1", "-cellh=1", "-mask=mb"}, 8},
        {{"-zx0", "-attr=7", "-oattr=a.att"}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(c.bytes, Plan(c.args, 10, 2).LargestPackedBytes());
    }
}

class RunPlanLimit : public ::testing::Test {
protected:
    void TearDown() override { CMemoryGuard::SetLimit(m_before); }
    void Limit(std::uint64_t bytes) { m_before = CMemoryGuard::SetLimit(CMemoryGuard::HeldBytes() + bytes); }
    std::uint64_t m_before = 0;
};

TEST_F(RunPlanLimit, MemoryIsRefusedBeforeItIsTaken)
{
    const CRunPlan plan = Plan({"-frames=2,1"}, 20, 2);
    Limit(88);
    EXPECT_NO_THROW(plan.Check()) << "exactly the limit fits";
    CMemoryGuard::SetLimit(CMemoryGuard::HeldBytes() + 87);
    EXPECT_THROW(plan.Check(), std::bad_alloc);
    // Sizes whose sum passes 64 bits are refused, not wrapped to a small one.
    CMemoryGuard::SetLimit(CMemoryGuard::HeldBytes() + (std::uint64_t{1} << 40));
    EXPECT_THROW(Plan({"-size=2147483647,2147483647", "-colour"}, 1, 1).Check(), std::bad_alloc);
}

TEST_F(RunPlanLimit, SizesNoOutputCanTakeAreRefusedFirst)
{
    Limit(1);  // any memory check would refuse: these come before it
    const struct {
        std::vector<std::string> args;
        int width, height;
        std::string message;
    } cases[] = {
        {{"-order=screen"}, 10, 2, "(10,2) is not (256,64), (256,128) or (256,192)"},
        {{"-order=rcs", "-size=256,191"}, 300, 300, "(256,191) is not (256,64), (256,128) or (256,192)"},
        {{"-shift=2", "-size=2147483647,1"},
         1,
         1,
         "shifted copies of (2147483647,1) would be wider than 2147483647 pixels"},
        {{"-preview=p.png", "-frames=4096,1", "-size=524288,1"},
         1,
         1,
         "a preview of 2147483648 by 1 is larger than a PNG can hold"},
        {{"-preview=p.png", "-frames=1,2", "-size=1,1073741824"},
         1,
         1,
         "a preview of 8 by 2147483648 is larger than a PNG can hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        try {
            Plan(c.args, c.width, c.height).Check();
            ADD_FAILURE() << "not refused";
        } catch (const CRGBAImage::CExBadSize& e) {
            EXPECT_EQ(c.message, e.what());
        }
    }
    // The largest preview a PNG holds goes on to the memory check.
    EXPECT_THROW(Plan({"-preview=p.png", "-frames=4096,1", "-size=524280,1"}, 1, 1).Check(), std::bad_alloc);
    // Whole thirds of the screen go on to the memory check.
    EXPECT_THROW(Plan({"-order=screen", "-size=256,128"}, 1, 1).Check(), std::bad_alloc);
    // An empty frame is left for the raster to report.
    EXPECT_NO_THROW(Plan({"-frames=4,1", "-preview=p.png"}, 3, 7).Check());
}

TEST(RunPlanNames, DefaultArrayNameForms)
{
    const struct {
        const char* input;
        const char* name;
    } cases[] = {
        {"sprite.png", "sprite"},
        {"dir/sub/my-pic.png", "my_pic"},
        {"/abs/Ok_Name9.v1.png", "Ok_Name9"},
        {"a.b.c", "a"},
        {"", "_"},
        {"-", "_"},
        {".png", "_"},
        {"dir/", "_"},
        {"123", "_123"},
        {"x+y z", "x_y_z"},
        {"\xC3\xA9t\xC3\xA9.png", "__t__"},
#ifdef _WIN32
        {"C:\\art\\hero.png", "hero"},
#else
        {"art\\hero.png", "art_hero"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(c.name, DefaultArrayName(c.input));
    }
}

TEST(RunPlanNames, CopyNameSuffixes)
{
    EXPECT_EQ("walk", CopyName("walk", false, 0, false, 0));
    EXPECT_EQ("walk_3", CopyName("walk", true, 3, false, 0));
    EXPECT_EQ("walk_7", CopyName("walk", false, 0, true, 7));
    EXPECT_EQ("walk_3_7", CopyName("walk", true, 3, true, 7));
    EXPECT_EQ("w_16777215_0", CopyName("w", true, 16777215, true, 0));
}

}  // namespace
