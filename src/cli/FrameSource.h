// The frames of one run, one at a time: takes each frame's pixels from the
// decoded picture into the run's one raster (mirrored with -mirror), converts
// them in monochrome or colour into the run's one frame, and hands out the
// frame's copies (the frame itself, or its -shift= copies) with their -attr=
// attributes. The source owns the raster, the frame and the colour rule's
// clash list of the last frame; the picture stays the run's.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "input/RGBAImage.h"
#include "zx/ZxColour.h"
#include "zx/ZxImage.h"

class CPngImage;
class CRunPlan;
class CZxOptions;

class CFrameSource {
public:
    /// Takes the raster now. Throws CRGBAImage::CExBadSize for a frame size
    /// below 1, std::bad_alloc when the raster cannot fit in memory.
    /// `options` gives the conversion's and the copies' settings; it, the
    /// picture and the plan must outlive the source.
    CFrameSource(CPngImage& png, const CRunPlan& plan, const CZxOptions& options);

    /// Converts frame k of the plan's grid (counted row by row). `lastUse`:
    /// the decoded picture is closed once the frame's pixels are taken. The
    /// frame's planes are made at the first call, after its pixels are taken.
    void Convert(std::uint64_t k, bool lastUse);
    /// The colour rule, with the cells of the last frame that no attribute
    /// can show (none in monochrome).
    const CZxColour& Colour() const { return m_colour; }

    using FUse = std::function<void(const CZxImage& copy, int index)>;
    /// Hands every copy of the last frame converted to `use`, in order.
    void EachCopy(const FUse& use);

private:
    CPngImage& m_png;
    const CRunPlan& m_plan;
    const CZxOptions& m_options;
    /// One raster serves every frame: each frame overwrites all its pixels.
    CRGBAImage m_raster;
    /// The planes of one frame serve every frame, as converting overwrites
    /// them all.
    std::optional<CZxImage> m_frame;
    CZxColour m_colour;
};
