#include "cli/HeaderSink.h"

#include "cli/DataSink.h"
#include "cli/OutputSet.h"
#include "cli/RunPlan.h"
#include "zx/ZxMapWriter.h"

CHeaderSink::CHeaderSink(const CDataSink& data, const CRunPlan& plan, const CTileSet& tiles)
    : m_data(data), m_plan(plan), m_tiles(tiles), m_header(plan.m_headerFile)
{
}

CHeaderSink::~CHeaderSink() = default;

void CHeaderSink::Open(COutputSet& outputs)
{
    m_out = &outputs.Open(m_plan.m_headerFile, true, false);
}

void CHeaderSink::Take(const CZxImage&, const SCopyPlace& place)
{
    if (!place.tile.repeat)
        m_header.AddArray(m_data.LastLabel(), m_data.LastSize());
}

// The header holds the arrays already (added as they were written): the
// table's declaration and the sizes go after them. A failed write shows when
// the run's files are put in place.
void CHeaderSink::Finish()
{
    const SZxTable& table = m_data.Table();
    if (m_data.WroteAttrBlock())
        m_header.AddArray(m_plan.AttrLabel(), m_data.AttrBlockSize());
    if (m_plan.m_table)
        m_header.SetTable(table.name + "_table", table.Entries());
    for (const auto& constant : table.Constants())
        m_header.AddConstant(constant.first, constant.second);
    // The map is a C file of its own too (a header is only written with C).
    if (!m_plan.m_mapFile.empty())
        m_header.SetMap(CZxMapWriter::ArrayName(m_plan.m_baseName), m_plan.m_baseName,
                        static_cast<std::uint64_t>(m_plan.m_columns), static_cast<std::uint64_t>(m_plan.m_rows),
                        CZxMapWriter::Words(m_tiles.TileCount()));
    m_header.Write(*m_out);
}
