// The preview of a run, fed copies by hand: every copy, repeats included, in
// the grid of frames; nothing in place before the set's commit.
#include <gtest/gtest.h>

#include <png.h>

#include "cli/OutputSet.h"
#include "cli/PreviewSink.h"
#include "support/RunInputs.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

namespace {

TEST(PreviewSink, ShowsEveryCopyRepeatsIncludedInTheGrid)
{
    CTempDir dir;
    const CRunPlan plan(ParsedOptions(dir.File("in.png"), {"-frames=2,2", "-preview=" + dir.File("p.png")}), 16, 2);
    CPreviewSink preview(plan);
    COutputSet outputs;
    preview.Open(outputs);
    const CZxImage on = HandCopy({0xFF});
    const CZxImage off = HandCopy({0x00});
    preview.Take(on, SCopyPlace{{0, false}, 0, 0});
    preview.Take(off, SCopyPlace{{1, false}, 1, 0});
    preview.Take(off, SCopyPlace{{1, true}, 2, 0});
    preview.Take(on, SCopyPlace{{0, true}, 3, 0});
    preview.Finish();
    EXPECT_FALSE(FileExists(dir.File("p.png")));
    outputs.Commit();

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const std::string bytes = ReadFileBytes(dir.File("p.png"));
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    ASSERT_EQ(16u, image.width);
    ASSERT_EQ(2u, image.height);
    // White on the diagonal of the grid, black off it; all opaque.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 16; ++x) {
            const std::uint8_t level = (x < 8) == (y == 0) ? 255 : 0;
            const std::uint8_t* p = &pixels[(y * 16 + x) * 4];
            EXPECT_EQ(level, p[0]) << x << "," << y;
            EXPECT_EQ(255, p[3]) << x << "," << y;
        }
}

}  // namespace
