#include "pack/Zx0LiteralStarts.h"

#include <algorithm>

namespace {

/// Room per offset: no offset reaches past the start of the data, and a
/// copy's few bytes should not pay for 32,640 offsets.
std::size_t Offsets(int size)
{
    return static_cast<std::size_t>(std::min(size, CZx0Cost::kMaxOffset)) + 1;
}

}  // namespace

CZx0LiteralStarts::CZx0LiteralStarts(int size)
    : m_spread(CZx0Cost::EliasBits(static_cast<unsigned>(size)) - 1),
      m_newest(Offsets(size), SZx0Base{-1, CZx0Cost::kInfinity, -1}),
      m_older(Offsets(size)),
      m_front(Offsets(size) + kPadding, 0),
      m_deadEnd(Offsets(size) + kPadding, 0),
      m_deadLimit(Offsets(size) + kPadding, 0),
      m_liveFlag(Offsets(size) + kPadding, 0)
{
}

bool CZx0LiteralStarts::MakeRoom(std::vector<SZx0Base>& bases, int value, int spread)
{
    while (!bases.empty() && bases.back().value >= value)
        bases.pop_back();
    return bases.empty() || bases.front().value + spread > value;
}

void CZx0LiteralStarts::AddStart(int node)
{
    m_newest[1] = {0, -1, node};
    m_front[1] = -1 - CZx0Cost::RepeatSaving(1);
    MarkLive(1);
}

void CZx0LiteralStarts::AddOlder(int offset, int pos, int value, int link)
{
    // The starts worth keeping, as MakeRoom keeps them, with the last one
    // apart.
    const std::size_t o = static_cast<std::size_t>(offset);
    SZx0Base& newest = m_newest[o];
    if (value <= newest.value) {
        // Only reached with earlier starts beside the last one.
        if (value == newest.value && pos == newest.pos)
            return;  // the same state twice: the first stays
        newest = {pos, value, link};
        std::vector<SZx0Base>& older = m_older[o];
        if (!MakeRoom(older, value, m_spread)) {
            // An earlier start wins everywhere: it is the last again.
            newest = older.back();
            older.pop_back();
        }
    } else {
        const bool hasOlder = (m_liveFlag[o] & 1) != 0;
        const int front = hasOlder ? m_older[o].front().value : newest.value;
        if (newest.pos == pos || front + m_spread <= value)
            return;
        m_older[o].push_back(newest);
        newest = {pos, value, link};
    }
    const std::vector<SZx0Base>& older = m_older[o];
    m_front[o] = (older.empty() ? newest.value : older.front().value) - CZx0Cost::RepeatSaving(offset);
    m_liveFlag[o] = older.empty() ? 0x80 : 0x81;
    if (older.empty())
        std::vector<SZx0Base>().swap(m_older[o]);
}
