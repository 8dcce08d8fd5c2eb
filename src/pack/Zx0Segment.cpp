/*
 * Finds the cheapest chain by a forward pass over positions with two costs at each, one for ending
 * in a repeat and one for ending in a literal. Literal runs start from repeat states and repeats
 * from literal states, so the kinds alternate. The recorded origins are then walked back from the
 * end.
 */
#include "pack/Zx0Segment.h"

#include "pack/Zx0Cost.h"
#include "pack/Zx0LiteralStarts.h"

// Needs `offset` <= `from` + 1, and `to` reachable by a repeat.
void CZx0Segment::Blocks(int from, int to, int offset, std::vector<SZx0Block>& blocks)
{
    const std::size_t span = static_cast<std::size_t>(to - from) + 1;
    m_match.assign(span, CZx0Cost::kInfinity);
    m_literal.assign(span, CZx0Cost::kInfinity);
    m_matchFrom.assign(span, -1);
    m_literalFrom.assign(span, -1);
    const auto at = [from](int p) { return static_cast<std::size_t>(p - from); };
    const int spread = CZx0Cost::EliasBits(static_cast<unsigned>(to - from)) - 1;
    std::vector<SZx0Base> starts;
    m_match[0] = 0;
    for (int p = from; p <= to; ++p) {
        if (p > from) {
            const SZx0Literal lit = CZx0LiteralStarts::Best(starts, p);
            if (lit.from != nullptr) {
                m_literal[at(p)] = lit.cost;
                m_literalFrom[at(p)] = lit.from->pos;
            }
        }
        // A repeat starts where the bytes at the offset begin to match (or
        // right after the first literal), as in the parse.
        const int lit = m_literal[at(p)];
        if (lit < CZx0Cost::kInfinity && p < to && m_data[p] == m_data[p - offset] &&
            (p == from + 1 || m_data[p - 1] != m_data[p - 1 - offset])) {
            int end = p;
            while (end < to && m_data[end] == m_data[end - offset])
                ++end;
            for (int y = p + 1; y <= end; ++y) {
                const int cost = lit + CZx0Cost::RepeatBits(y - p);
                if (cost < m_match[at(y)]) {
                    m_match[at(y)] = cost;
                    m_matchFrom[at(y)] = p;
                }
            }
        }
        // Added after the lookup at p, so no literal run is empty. Taking off 8 * p lets starts
        // compare whatever the end: cost 20 at 5 is kept as -20, and up to 7 gives -20 + 56 = 36,
        // before the length code.
        if (m_match[at(p)] < CZx0Cost::kInfinity)
            CZx0LiteralStarts::Add(starts, {p, m_match[at(p)] - 8 * p, -1}, spread);
    }
    for (int p = to; p > from;) {
        const int r = m_matchFrom[at(p)];
        const int b = m_literalFrom[at(r)];
        blocks.push_back({EZx0Block::Repeat, p - r, 0});
        blocks.push_back({EZx0Block::Literal, r - b, 0});
        p = b;
    }
}
