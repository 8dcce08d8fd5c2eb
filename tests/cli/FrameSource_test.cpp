// The frames of a run from a decoded picture: each frame of the grid from its
// corner, mirrored with -mirror, its -shift= copies with -attr= attributes,
// and the decoded picture let go once the last frame has its pixels.
#include <gtest/gtest.h>

#include <vector>

#include "cli/FrameSource.h"
#include "common/MemoryGuard.h"
#include "input/PngImage.h"
#include "support/RunInputs.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

namespace {

// 16 by 1: pixels 0, 8 and 9 white, the rest black, all opaque.
class FrameSource : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<std::uint8_t> rgba;
        for (int x = 0; x < 16; ++x) {
            const std::uint8_t level = x == 0 || x == 8 || x == 9 ? 255 : 0;
            rgba.insert(rgba.end(), {level, level, level, 255});
        }
        WriteFileBytes(m_dir.File("in.png"), EncodePng(MakeRgba(16, 1, rgba)));
    }
    // The first bitmap row of every copy of each frame in turn.
    std::vector<std::vector<int>> Rows(const std::vector<std::string>& args)
    {
        CPngImage png(m_dir.File("in.png"));
        png.ReadImage();
        const CZxOptions options = ParsedOptions(m_dir.File("in.png"), args);
        const CRunPlan plan(options, png.GetWidth(), png.GetHeight());
        CFrameSource source(png, plan, options);
        std::vector<std::vector<int>> rows;
        for (std::uint64_t k = 0; k < plan.m_frames; ++k) {
            source.Convert(k, k + 1 == plan.m_frames);
            source.EachCopy([&](const CZxImage& copy, int s) {
                EXPECT_EQ(static_cast<int>(rows.size() % plan.m_copies), s);
                std::vector<int> row(copy.ImageRow(0), copy.ImageRow(0) + copy.m_bytesPerRow);
                for (std::uint8_t attr : copy.m_attrs)
                    row.push_back(1000 + attr);
                rows.push_back(row);
            });
        }
        return rows;
    }
    CTempDir m_dir;
};

TEST_F(FrameSource, FramesCopiesMirrorAndAttributes)
{
    using VRows = std::vector<std::vector<int>>;
    EXPECT_EQ((VRows{{0x80, 0xC0}}), Rows({}));
    EXPECT_EQ((VRows{{0x80}, {0xC0}}), Rows({"-frames=2,1"}));
    EXPECT_EQ((VRows{{0x01}, {0x03}}), Rows({"-frames=2,1", "-mirror"}));
    EXPECT_EQ((VRows{{0xC0}}), Rows({"-pos=8,0", "-size=8,1"}));
    EXPECT_EQ((VRows{{0x80, 0xC0, 1000, 1000}}), Rows({"-attr=0"}));
    // Copies one byte wider, moved right by 0 and 4 pixels, each with its grid.
    EXPECT_EQ(
        (VRows{{0x80, 0x00, 1007, 1007}, {0x08, 0x00, 1007, 1007}, {0xC0, 0x00, 1007, 1007}, {0x0C, 0x00, 1007, 1007}}),
        Rows({"-frames=2,1", "-shift=2", "-attr=7"}));
}

TEST_F(FrameSource, DecodedPictureGoesOnceTheLastFrameHasItsPixels)
{
    CPngImage png(m_dir.File("in.png"));
    png.ReadImage();
    const CZxOptions options = ParsedOptions(m_dir.File("in.png"), {});
    const CRunPlan plan(options, png.GetWidth(), png.GetHeight());
    CFrameSource source(png, plan, options);
    source.Convert(0, false);
    const std::uint64_t held = CMemoryGuard::HeldBytes();
    source.Convert(0, true);
    EXPECT_LT(CMemoryGuard::HeldBytes(), held);
}

}  // namespace
