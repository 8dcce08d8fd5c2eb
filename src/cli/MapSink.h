// The tile map of a run (-map=): for every frame of the grid the number of
// the tile it shows, as the tile set numbered them, written after the last
// frame in the form, lead text and hex settings of the main output (a tape
// run writes it raw). The tile set stays the run's.
#pragma once

#include <ostream>

#include "cli/CopySink.h"

class CRunPlan;

class CMapSink : public CCopySink {
public:
    /// `tiles` and `plan` must outlive the sink.
    CMapSink(const CTileSet& tiles, const CRunPlan& plan);
    ~CMapSink() override;

    void Open(COutputSet& outputs) override;
    /// The map comes from the tile set: the copies add nothing.
    void Take(const CZxImage& copy, const SCopyPlace& place) override;
    /// Throws std::length_error when there are more tiles than two bytes
    /// number. A failed write shows when the run's files are put in place.
    void Finish() override;

private:
    const CTileSet& m_tiles;
    const CRunPlan& m_plan;
    std::ostream* m_out = nullptr;
};
