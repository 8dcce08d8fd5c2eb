// When a run tells its colour clashes, and the line it tells them in.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "cli/ClashReport.h"
#include "input/RGBAImage.h"
#include "zx/ZxImage.h"

namespace {

// The colour rule after converting a picture of `cells` 8 by 8 cells, every
// `clashing`th of them in red, green and blue (which no attribute shows),
// the others black; the cells run left to right, four to a cell row.
class CClashingPicture {
public:
    CClashingPicture(int cells, int clashing) : m_raster(32, 8 * ((cells + 3) / 4)), m_zx(32, 8 * ((cells + 3) / 4))
    {
        const CRGBAPixel black{0, 0, 0, 255};
        const CRGBAPixel three[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
        for (int y = 0; y < m_raster.GetHeight(); ++y)
            for (int x = 0; x < 32; ++x) {
                const int cell = (y / 8) * 4 + x / 8;
                m_raster.At(y, x) = cell < cells && clashing > 0 && cell % clashing == 0 ? three[x % 3] : black;
            }
        m_colour.Convert(m_zx, m_raster);
    }
    const CZxColour& Colour() const { return m_colour; }

private:
    CRGBAImage m_raster;
    CZxImage m_zx;
    CZxColour m_colour;
};

using EWhen = CClashReport::EWhen;

TEST(ClashReport, TimingFollowsTheFramesTheModeAndTheDestination)
{
    const struct {
        bool colour;
        EZxClash clash;
        std::uint64_t frames;
        bool toStdout;
        EWhen when;
    } cases[] = {
        {false, EZxClash::Error, 1, false, EWhen::Never},       {false, EZxClash::Warn, 4, true, EWhen::Never},
        {true, EZxClash::Ignore, 4, true, EWhen::Never},        {true, EZxClash::Warn, 1, false, EWhen::AfterTheFrame},
        {true, EZxClash::Error, 1, true, EWhen::AfterTheFrame}, {true, EZxClash::Error, 2, false, EWhen::BeforeOutput},
        {true, EZxClash::Warn, 2, true, EWhen::BeforeOutput},   {true, EZxClash::Warn, 2, false, EWhen::AtTheEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.colour << " " << static_cast<int>(c.clash) << " " << c.frames << " " << c.toStdout);
        std::ostringstream warnings;
        EXPECT_EQ(c.when, CClashReport(c.colour, c.clash, c.frames, c.toStdout, warnings).When());
    }
}

TEST(ClashReport, ToldOnceAtItsTime)
{
    // Cells 0 and 6 clash: corners (0,0) and (16,8).
    const CClashingPicture picture(8, 6);
    const CZxColour& cells = picture.Colour();
    const CClashingPicture clean(4, 0);
    {
        // One frame: told right after it, nothing again at the end.
        std::ostringstream warnings;
        CClashReport report(true, EZxClash::Warn, 1, false, warnings);
        report.Add(cells, 16, -8);
        EXPECT_EQ("", warnings.str());
        report.FrameDone();
        EXPECT_EQ("Warning: colour clash at (16,-8) (32,0)\n", warnings.str());
        report.Add(cells, 0, 0);
        report.Report();
        EXPECT_EQ("Warning: colour clash at (16,-8) (32,0)\n", warnings.str());
    }
    {
        // Many frames to a file: gathered over all frames, told at the end.
        std::ostringstream warnings;
        CClashReport report(true, EZxClash::Warn, 3, false, warnings);
        report.Add(cells, 0, 0);
        report.FrameDone();
        report.Add(clean.Colour(), 8, 0);
        report.FrameDone();
        report.Add(cells, 0, 8);
        report.FrameDone();
        EXPECT_EQ("", warnings.str());
        report.Report();
        EXPECT_EQ("Warning: colour clash at (0,0) (16,8) (0,8) (16,16)\n", warnings.str());
    }
    {
        // A first pass told them: the writing pass adds nothing.
        std::ostringstream warnings;
        CClashReport report(true, EZxClash::Error, 2, false, warnings);
        report.Add(cells, 0, 0);
        EXPECT_THROW(report.Report(), CZxColour::CExClash);
        report.Add(cells, 0, 0);
        report.FrameDone();
        EXPECT_NO_THROW(report.Report());
        EXPECT_EQ("", warnings.str()) << "an error is no warning";
    }
    {
        // Monochrome and -clash=ignore tell nothing, whatever was added.
        std::ostringstream warnings;
        CClashReport report(true, EZxClash::Ignore, 1, false, warnings);
        report.Add(cells, 0, 0);
        report.FrameDone();
        report.Report();
        EXPECT_EQ("", warnings.str());
        EXPECT_EQ("colour clash at", report.Text());
    }
    {
        // No clashes: nothing to tell, not even under -clash=error.
        std::ostringstream warnings;
        CClashReport report(true, EZxClash::Error, 1, false, warnings);
        report.Add(clean.Colour(), 0, 0);
        EXPECT_NO_THROW(report.FrameDone());
        EXPECT_EQ("", warnings.str());
    }
}

TEST(ClashReport, ErrorListsTheFirstEightCornersAndCountsTheRest)
{
    const CClashingPicture picture(11, 1);
    std::ostringstream warnings;
    CClashReport report(true, EZxClash::Error, 1, false, warnings);
    report.Add(picture.Colour(), 2147483647, 0);
    try {
        report.FrameDone();
        ADD_FAILURE() << "not thrown";
    } catch (const CZxColour::CExClash& e) {
        EXPECT_STREQ(
            "colour clash at (2147483647,0) (2147483655,0) (2147483663,0) (2147483671,0) (2147483647,8) "
            "(2147483655,8) (2147483663,8) (2147483671,8) and 3 more",
            e.what());
    }
}

}  // namespace
