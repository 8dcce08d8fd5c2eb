/*
 * Decides up front when a run's colour clashes are told, gathers them frame by frame and tells
 * them at most once. Add() fills the list, and Report() turns it into an exception or a warning
 * line. m_told closes both, so a second pass over the frames adds nothing.
 */
#include "cli/ClashReport.h"

namespace {

CClashReport::EWhen Timing(bool colour, EZxClash clash, std::uint64_t frames, bool toStdout)
{
    if (!colour || clash == EZxClash::Ignore)
        return CClashReport::EWhen::Never;
    // Tested before the error and standard output cases, so a single frame needs no separate first
    // pass.
    if (frames == 1)
        return CClashReport::EWhen::AfterTheFrame;
    if (clash == EZxClash::Error || toStdout)
        return CClashReport::EWhen::BeforeOutput;
    return CClashReport::EWhen::AtTheEnd;
}

}  // namespace

CClashReport::CClashReport(bool colour, EZxClash clash, std::uint64_t frames, bool toStdout, std::ostream& warnings)
    : m_clash(clash),
      m_when(Timing(colour, clash, frames, toStdout)),
      m_told(m_when == EWhen::Never),
      m_warnings(warnings)
{
}

void CClashReport::Add(const CZxColour& colour, std::int64_t originX, std::int64_t originY)
{
    if (m_told)
        return;
    for (const CZxColour::SCellAt& cell : colour.Clashes()) {
        // Cells past kShown are still counted, which keeps memory bounded.
        if (m_corners.size() < kShown) {
            const std::pair<std::int64_t, std::int64_t> corner = colour.Corner(cell);
            m_corners.emplace_back(originX + corner.first, originY + corner.second);
        }
        ++m_count;
    }
}

void CClashReport::FrameDone()
{
    if (m_when == EWhen::AfterTheFrame)
        Report();
}

void CClashReport::Report()
{
    if (m_told)
        return;
    // Set even when there is nothing to tell, so later calls return at once.
    m_told = true;
    if (m_count == 0)
        return;
    if (m_clash == EZxClash::Error)
        throw CZxColour::CExClash(Text());
    m_warnings << "Warning: " << Text() << std::endl;
}

std::string CClashReport::Text() const
{
    std::string text = "colour clash at";
    for (const auto& corner : m_corners)
        text += " (" + std::to_string(corner.first) + "," + std::to_string(corner.second) + ")";
    // With 11 clashes, 8 corners are listed, then "and 3 more".
    if (m_count > m_corners.size())
        text += " and " + std::to_string(m_count - m_corners.size()) + " more";
    return text;
}
