// The C header of a run (-oh=): declares every array the main data wrote,
// under the name and with the size it was written with, then the pointer
// table (-table), the tile map (-map=) and the sizes. The sink owns the
// header's names and numbers; the main data sink and the tile set stay the
// run's.
#pragma once

#include <ostream>

#include "cli/CopySink.h"
#include "zx/ZxHeader.h"

class CDataSink;
class CRunPlan;

class CHeaderSink : public CCopySink {
public:
    /// Takes what `data` wrote, so it takes each copy after `data` does;
    /// `data`, `plan` and `tiles` must outlive the sink.
    CHeaderSink(const CDataSink& data, const CRunPlan& plan, const CTileSet& tiles);
    ~CHeaderSink() override;

    void Open(COutputSet& outputs) override;
    void Take(const CZxImage& copy, const SCopyPlace& place) override;
    void Finish() override;

private:
    const CDataSink& m_data;
    const CRunPlan& m_plan;
    const CTileSet& m_tiles;
    CZxHeader m_header;
    std::ostream* m_out = nullptr;
};
