/*
 * Passes each call on to the sinks the plan wants, through two lists of the same sinks in
 * different orders. An exception from one sink ends the walk, so those after it are not called.
 */
#include "cli/RunSinks.h"

#include "cli/AttrFileSink.h"
#include "cli/DataSink.h"
#include "cli/HeaderSink.h"
#include "cli/MapSink.h"
#include "cli/PreviewSink.h"
#include "cli/RunPlan.h"
#include "cli/TapeSink.h"

CRunSinks::CRunSinks(const CRunPlan& plan, const CTileSet& tiles) : m_data(std::make_unique<CDataSink>(plan))
{
    auto keep = [this](std::unique_ptr<CCopySink> sink) {
        m_owned.push_back(std::move(sink));
        return m_owned.back().get();
    };
    // With a tape, the lists hold the tape sink in place of the data sink, which it calls itself;
    // with both, each copy would be taken twice.
    CCopySink* const main = plan.m_tape ? keep(std::make_unique<CTapeSink>(*m_data, plan)) : m_data.get();
    CCopySink* const preview = plan.m_previewFile.empty() ? nullptr : keep(std::make_unique<CPreviewSink>(plan));
    CCopySink* const map = plan.m_mapFile.empty() ? nullptr : keep(std::make_unique<CMapSink>(tiles, plan));
    CCopySink* const header =
        plan.m_headerFile.empty() ? nullptr : keep(std::make_unique<CHeaderSink>(*m_data, plan, tiles));
    CCopySink* const attrs = plan.m_attrFile.empty() ? nullptr : keep(std::make_unique<CAttrFileSink>(plan));
    for (CCopySink* sink : {main, preview, map, header, attrs})
        if (sink != nullptr)
            m_opening.push_back(sink);
    for (CCopySink* sink : {main, header, preview, map, attrs})
        if (sink != nullptr)
            m_taking.push_back(sink);
}

// Members go in reverse order of declaration: m_owned before m_data, so the sinks that refer to
// the data sink go first.
CRunSinks::~CRunSinks() = default;

void CRunSinks::Open(COutputSet& outputs)
{
    for (CCopySink* sink : m_opening)
        sink->Open(outputs);
}

void CRunSinks::Take(const CZxImage& copy, const SCopyPlace& place)
{
    for (CCopySink* sink : m_taking)
        sink->Take(copy, place);
}

void CRunSinks::Finish()
{
    for (CCopySink* sink : m_taking)
        sink->Finish();
}
