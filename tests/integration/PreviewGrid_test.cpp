// The preview of a sheet through the program: whatever the grid's columns and
// rows, frame k = j * columns + i of the sheet stands at grid column i, row j
// of the picture, and the picture is exactly the grid of frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/PngImage.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

namespace {

// A sheet of `columns` by `rows` frames of `width` by `height` pixels, black
// but for one white pixel in the top row of each frame, at x = its number k
// (frame (i, j) is number j * columns + i): the pixel names the frame.
std::string Sheet(int columns, int rows, int width, int height)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(columns * width * rows * height) * 4, 0);
    for (std::size_t p = 3; p < rgba.size(); p += 4)
        rgba[p] = 255;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const int k = j * columns + i;
            const std::size_t at = (static_cast<std::size_t>(j * height) * (columns * width) + i * width + k) * 4;
            rgba[at] = rgba[at + 1] = rgba[at + 2] = 255;
        }
    return EncodePng(MakeRgba(columns * width, rows * height, rgba));
}

TEST(PreviewGrid, FrameJTimesColumnsPlusIStandsAtColumnIRowJ)
{
    const struct {
        int columns, rows;
        int width, height;
        int shift;       // -shift= copies (0: none)
        int frameWidth;  // of a frame in the preview: its copies side by side
    } cases[] = {
        {3, 2, 8, 2, 0, 8},   {2, 3, 8, 2, 0, 8},   {1, 4, 8, 3, 0, 8},  {4, 1, 8, 1, 0, 8},
        {3, 3, 16, 2, 0, 16}, {5, 2, 16, 1, 0, 16}, {2, 3, 8, 2, 2, 32},
    };
    for (const auto& c : cases) {
        const std::string frames = "-frames=" + std::to_string(c.columns) + "," + std::to_string(c.rows);
        SCOPED_TRACE(frames + " of " + std::to_string(c.width) + " by " + std::to_string(c.height) + ", shift " +
                     std::to_string(c.shift));
        CTempDir dir;
        WriteFileBytes(dir.File("sheet.png"), Sheet(c.columns, c.rows, c.width, c.height));
        std::vector<std::string> args = {"-ss", frames, "-preview=p.png", "sheet.png", "out.bin"};
        if (c.shift > 0)
            args.insert(args.begin(), "-shift=" + std::to_string(c.shift));
        const SRunResult r = RunBitloom(args, dir.Path());
        ASSERT_EQ(0, r.status) << r.err;

        CPngImage preview(dir.File("p.png"));
        preview.ReadImage();
        ASSERT_EQ(c.columns * c.frameWidth, preview.GetWidth());
        ASSERT_EQ(c.rows * c.height, preview.GetHeight());
        for (int j = 0; j < c.rows; ++j)
            for (int i = 0; i < c.columns; ++i) {
                const int k = j * c.columns + i;
                SCOPED_TRACE("grid column " + std::to_string(i) + ", row " + std::to_string(j));
                // The frame's first copy is unshifted: its white pixel is the
                // frame's number.
                for (int x = 0; x < c.width; ++x)
                    EXPECT_EQ(x == k ? 255 : 0, preview.GetPixel(i * c.frameWidth + x, j * c.height).r) << "x " << x;
            }
    }
}

}  // namespace
