/*
 * Lends the data sink the tape's buffer from Open until Finish, which then writes the gathered
 * tape to the real output.
 */
#include "cli/TapeSink.h"

#include "cli/DataSink.h"
#include "cli/RunPlan.h"

CTapeSink::CTapeSink(CDataSink& data, const CRunPlan& plan) : m_data(data), m_tape(plan.m_tapeName, plan.m_tapeOrigin)
{
    if (plan.m_loader)
        m_tape.SetLoader(plan.m_screenData);
}

CTapeSink::~CTapeSink() = default;

void CTapeSink::Open(COutputSet& outputs)
{
    m_data.Open(outputs);
    m_output = m_data.Redirect(&m_tape);
}

void CTapeSink::Take(const CZxImage& copy, const SCopyPlace& place)
{
    m_data.Take(copy, place);
}

void CTapeSink::Finish()
{
    m_data.WriteEnd();
    // With the tape's buffer still in place, the tape would be written into itself.
    m_data.Stream().rdbuf(m_output);
    m_tape.Write(m_data.Stream());
    m_data.Flush();
}
