/*
 * Gathers the attribute lines of copies into one block while the frames pass and writes it only in
 * Finish(), so Open() must have come first.
 */
#include "cli/AttrFileSink.h"

#include "cli/OutputSet.h"
#include "cli/RunPlan.h"
#include "common/Exceptions.h"

CAttrFileSink::CAttrFileSink(const CRunPlan& plan) : m_plan(plan), m_out(nullptr), m_writer(m_out)
{
    m_writer.m_form = plan.m_form;
    m_writer.m_order = plan.m_order;
    m_writer.m_attrOrder = plan.m_attrOrder;
    m_writer.m_numberForm = plan.m_numberForm;
    m_writer.m_label = plan.AttrLabel();
}

CAttrFileSink::~CAttrFileSink() = default;

void CAttrFileSink::Open(COutputSet& outputs)
{
    // Only the buffer is borrowed: m_writer stays bound to m_out, and the set's stream must
    // outlive Finish().
    m_out.rdbuf(outputs.Open(m_plan.m_attrFile, m_plan.m_textForm, m_plan.m_append).rdbuf());
    m_out.clear();
}

void CAttrFileSink::Take(const CZxImage& copy, const SCopyPlace& place)
{
    if (!place.tile.repeat)
        m_writer.KeepAttributes(copy, m_block);
}

void CAttrFileSink::Finish()
{
    m_writer.WriteAttributes(m_block);
    // Flushing here makes a failed write of buffered bytes show as an exception.
    if (!m_out.flush())
        throw CWriteException(COutputSet::FileDestination(m_plan.m_attrFile));
}
