// The preview picture of a run (-preview=): every copy of every frame,
// repeats included, in the frames' grid, written as a PNG after the last
// frame. The sink owns the preview and its copy of the planes.
#pragma once

#include <ostream>

#include "cli/CopySink.h"
#include "zx/ZxPreview.h"

class CRunPlan;

class CPreviewSink : public CCopySink {
public:
    /// Takes the preview's room for all its copies at once (for a frame
    /// size of at least 1), which the plan's check counted, so that adding
    /// them never holds a plane twice. Throws std::bad_alloc when it cannot
    /// fit. `plan` must outlive the sink.
    explicit CPreviewSink(const CRunPlan& plan);
    ~CPreviewSink() override;

    void Open(COutputSet& outputs) override;
    void Take(const CZxImage& copy, const SCopyPlace& place) override;
    /// Throws CWriteException naming the preview file when libpng fails.
    void Finish() override;

private:
    const CRunPlan& m_plan;
    CZxPreview m_preview;
    std::ostream* m_out = nullptr;
};
