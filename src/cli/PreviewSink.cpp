/*
 * Gathers the run's copies in memory and writes them as one picture in Finish, through the stream
 * that Open must have set before.
 */
#include "cli/PreviewSink.h"

#include "cli/OutputSet.h"
#include "cli/RunPlan.h"
#include "common/CheckedMath.h"
#include "common/Exceptions.h"

CPreviewSink::CPreviewSink(const CRunPlan& plan) : m_plan(plan), m_preview(plan.m_previewColumns)
{
    // A negative height, cast to unsigned below, would ask for a huge room.
    if (!plan.ValidSize())
        return;  // the raster reports a bad size
    // A width of 20 takes (20 + 7) / 8 = 3 bytes a row, or 4 with a shift.
    const std::uint64_t copyBytesPerRow =
        (static_cast<std::uint64_t>(plan.m_width) + 7) / 8 + (plan.m_shift > 0 ? 1 : 0);
    m_preview.Reserve(SaturatingMul(plan.m_frames, static_cast<std::uint64_t>(plan.m_copies)),
                      static_cast<std::uint64_t>(plan.m_height) * copyBytesPerRow);
}

CPreviewSink::~CPreviewSink() = default;

void CPreviewSink::Open(COutputSet& outputs)
{
    m_out = &outputs.Open(m_plan.m_previewFile, false, false);
}

void CPreviewSink::Take(const CZxImage& copy, const SCopyPlace& place)
{
    m_preview.Add(copy, static_cast<long long>(place.frame));
}

void CPreviewSink::Finish()
{
    try {
        m_preview.Write(*m_out);
    } catch (const CWriteException& e) {
        throw CWriteException(COutputSet::FileDestination(m_plan.m_previewFile) + " (" + e.what() + ")");
    }
}
