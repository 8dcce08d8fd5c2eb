/*
 * Opens the map's file at the start but fills it only in Finish(), from the tile set's finished
 * numbering; Open() must come first, since m_out is null until then.
 */
#include "cli/MapSink.h"

#include "cli/OutputSet.h"
#include "cli/RunPlan.h"
#include "zx/ZxMapWriter.h"

CMapSink::CMapSink(const CTileSet& tiles, const CRunPlan& plan) : m_tiles(tiles), m_plan(plan) {}

CMapSink::~CMapSink() = default;

void CMapSink::Open(COutputSet& outputs)
{
    m_out = &outputs.Open(m_plan.m_mapFile, m_plan.m_textForm, false);
}

void CMapSink::Take(const CZxImage&, const SCopyPlace&) {}

void CMapSink::Finish()
{
    CZxMapWriter map(*m_out);
    map.m_form = m_plan.m_form == EZxForm::Tape ? EZxForm::Raw : m_plan.m_form;
    map.m_name = m_plan.m_baseName;
    map.m_numberForm = m_plan.m_numberForm;
    // In the other forms the writer keeps its own default, whatever the plan's header name.
    if (map.m_form == EZxForm::C)
        map.m_header = m_plan.m_headerFile;
    map.Write(m_tiles.Map(), m_plan.m_columns, m_tiles.TileCount());
}
