// The loader against every file of the PngSuite, when the folder is present.
// Expectations come from the suite's naming rules, not from earlier runs.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "input/PngImage.h"
#include "support/PngBytes.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

namespace {

// An empty list stands for both an unset folder and one that cannot be opened, and the tests then
// skip. The names are sorted because readdir gives no fixed order and the twin lookup below runs a
// binary search over them.
std::vector<std::string> SuiteFiles()
{
    std::vector<std::string> names;
    const std::string dir = BITLOOM_PNGSUITE_DIR;
    if (dir.empty())
        return names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            // The length test comes first so that size() - 4 cannot wrap around. Names kept here
            // have at least five characters, which lets the tests index name[0] and name[3]
            // freely.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string SuitePath(const std::string& name)
{
    return std::string(BITLOOM_PNGSUITE_DIR) + "/" + name;
}

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body, not
// in a helper.
#define SKIP_WITHOUT_SUITE(files) \
    if ((files).empty())          \
    GTEST_SKIP() << "PngSuite folder not found (set BITLOOM_PNGSUITE_DIR)"

// Every pixel of the picture, row by row.
std::vector<CRGBAPixel> Decode(const std::string& path, int& width, int& height)
{
    // Exceptions from the constructor and from ReadImage pass through to the caller.
    CPngImage png(path);
    png.ReadImage();
    width = png.GetWidth();
    height = png.GetHeight();
    std::vector<CRGBAPixel> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(png.GetPixel(x, y));
    return pixels;
}

TEST(PngSuite, CorruptFilesFailWithTheirKind)
{
    const std::vector<std::string> files = SuiteFiles();
    SKIP_WITHOUT_SUITE(files);
    int seen = 0;
    for (const std::string& name : files) {
        if (name[0] != 'x')
            continue;
        ++seen;
        SCOPED_TRACE(name);
        // xs*: damaged signature bytes; xcr/xlf: line-end conversion damaged the signature.
        const bool badSignature =
            name.compare(0, 2, "xs") == 0 || name.compare(0, 3, "xcr") == 0 || name.compare(0, 3, "xlf") == 0;
        // A damaged signature must already be refused by the constructor. Any other x file must
        // construct normally and fail only in ReadImage, so its constructor stands outside the try
        // block.
        if (badSignature) {
            EXPECT_THROW(CPngImage png(SuitePath(name)), CPngImage::CPngFileException);
            continue;
        }
        CPngImage png(SuitePath(name));
        try {
            png.ReadImage();
            // ADD_FAILURE does not return, so the remaining files are still checked.
            ADD_FAILURE() << "decoded without error";
        } catch (const CPngImage::CPngLibException& e) {
            EXPECT_STRNE("", e.what());
        }
    }
    // Without this, a folder holding no x files would pass without testing anything.
    EXPECT_GT(seen, 0);
}

TEST(PngSuite, ValidFilesDecodeAndFollowTheirColourType)
{
    const std::vector<std::string> files = SuiteFiles();
    SKIP_WITHOUT_SUITE(files);
    for (const std::string& name : files) {
        if (name[0] == 'x')
            continue;
        SCOPED_TRACE(name);
        int width = 0;
        int height = 0;
        std::vector<CRGBAPixel> pixels;
        ASSERT_NO_THROW(pixels = Decode(SuitePath(name), width, height));
        EXPECT_GT(width, 0);
        EXPECT_GT(height, 0);
        const std::string bytes = ReadFileBytes(SuitePath(name));
        // The colour type is at offset 25: 8 signature bytes, 8 for the IHDR length and type, then
        // 9 for width, height and bit depth.
        const int colourType = static_cast<unsigned char>(bytes[8 + 8 + 9]);
        const bool hasTrns = FindChunk(bytes, "tRNS") != std::string::npos;
        const bool grey = colourType == 0 || colourType == 4;
        // A picture with no alpha source is expected to give alpha 0, not 255.
        const bool noAlpha = (colourType == 0 || colourType == 2 || colourType == 3) && !hasTrns;
        int greyFaults = 0;
        int alphaFaults = 0;
        // Faults are counted, so a bad file gives one failure instead of one per pixel.
        for (const CRGBAPixel& p : pixels) {
            greyFaults += grey && (p.r != p.g || p.g != p.b);
            alphaFaults += noAlpha && p.a != 0;
        }
        EXPECT_EQ(0, greyFaults);
        EXPECT_EQ(0, alphaFaults);
    }
}

TEST(PngSuite, InterlacedFilesMatchTheirTwins)
{
    const std::vector<std::string> files = SuiteFiles();
    SKIP_WITHOUT_SUITE(files);
    int pairs = 0;
    for (const std::string& name : files) {
        if (name[0] == 'x' || name[3] != 'i')
            continue;
        // For example, basi0g01.png is compared with basn0g01.png.
        std::string twin = name;
        twin[3] = 'n';
        if (!std::binary_search(files.begin(), files.end(), twin))
            continue;
        ++pairs;
        SCOPED_TRACE(name + " against " + twin);
        int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
        const std::vector<CRGBAPixel> a = Decode(SuitePath(name), w1, h1);
        const std::vector<CRGBAPixel> b = Decode(SuitePath(twin), w2, h2);
        // Equal sizes make both vectors equally long, which keeps b[i] in range below.
        ASSERT_EQ(w2, w1);
        ASSERT_EQ(h2, h1);
        int differing = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            differing += a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b || a[i].a != b[i].a;
        EXPECT_EQ(0, differing);
    }
    EXPECT_GE(pairs, 15);
}

}  // namespace
