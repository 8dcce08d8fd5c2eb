#include "cli/FrameSource.h"

#include <algorithm>
#include <climits>

#include "cli/RunPlan.h"
#include "cli/ZxOptions.h"
#include "input/PngImage.h"

namespace {

// A frame origin far right of or below the picture: every position from an
// int origin on is outside too, so clamping changes no pixel.
std::int32_t ClampOrigin(std::int64_t origin)
{
    return static_cast<std::int32_t>(std::min<std::int64_t>(origin, INT_MAX));
}

SZxDither Dithering(const CZxOptions& options)
{
    SZxDither dither;
    dither.method = options.m_dither;
    dither.serpentine = options.m_serpentine;
    dither.diffuse = options.m_diffuse;
    return dither;
}

// Every setting of the options that the conversion and the writer read.
void ApplySettings(const CZxOptions& options, EZxForm form, CZxImage& frame)
{
    frame.m_invertImage = options.m_invertImage;
    frame.m_invertMask = options.m_invertMask;
    frame.m_maskFormat = options.m_maskFormat;
    if (options.m_useMaskColour) {
        for (int c = 0; c < 4; ++c)
            frame.m_maskColour[c] = options.m_maskColour[c];
        frame.m_useMaskColour = true;
    }
    frame.m_clearMasked = options.m_clearMasked;
    frame.m_imageThreshold = options.m_brightThreshold;
    frame.m_alphaThreshold = options.m_alphaThreshold;
    // Under -colour the cells dither themselves, between their own colours.
    if (!options.m_colour)
        frame.m_dither = Dithering(options);
    frame.m_textOutput = form == EZxForm::Text || form == EZxForm::C;
    frame.m_rightToLeft = options.m_rightToLeft;
    frame.m_upsideDown = options.m_upsideDown;
    frame.m_zigZag = options.m_zigZag;
    frame.m_cellHeight = options.m_cellHeight;
    frame.m_cellPadding = options.m_order == EZxOrder::Cells;  // the grid covers the padding rows
    frame.SetLeadText(options.m_numberForm.leadText);
    frame.SetHexOutput(options.m_numberForm.hex, options.m_numberForm.hexPrefix);
}

}  // namespace

CFrameSource::CFrameSource(CPngImage& png, const CRunPlan& plan, const CZxOptions& options)
    : m_png(png), m_plan(plan), m_options(options), m_raster(plan.m_width, plan.m_height), m_colour(options.m_paper)
{
    m_colour.m_fitByError = options.m_fit == EZxFit::Error;
    m_colour.m_dither = Dithering(options);
}

void CFrameSource::Convert(std::uint64_t k, bool lastUse)
{
    m_raster.CopyFrom(m_png, ClampOrigin(m_plan.FrameX(k)), ClampOrigin(m_plan.FrameY(k)));
    if (lastUse)
        m_png.Close();  // the decoded picture is not needed any more
    if (m_options.m_mirror)
        m_raster.MirrorRows();
    if (!m_frame) {
        m_frame.emplace(m_plan.m_width, m_plan.m_height);
        ApplySettings(m_options, m_plan.m_form, *m_frame);
    }
    if (m_plan.m_colour)
        m_colour.Convert(*m_frame, m_raster);
    else
        m_frame->Convert(m_raster);
}

void CFrameSource::EachCopy(const FUse& use)
{
    auto withAttributes = [&](CZxImage& copy, int s) {
        if (m_plan.m_attr >= 0)
            copy.FillAttributes(static_cast<std::uint8_t>(m_plan.m_attr));
        use(copy, s);
    };
    if (m_plan.m_shift == 0) {
        withAttributes(*m_frame, 0);
        return;
    }
    for (int s = 0; s < m_plan.m_shift; ++s) {
        CZxImage copy = m_frame->Shifted(s * (8 / m_plan.m_shift));
        withAttributes(copy, s);
    }
}
