// The states ending in a match from which a literal may start: per offset
// the ones that may still repeat it, and the rule that drops the starts
// every literal from another start beats (doc/zx0-parse.md).
#pragma once

#include <cstdint>
#include <vector>

#include "pack/Zx0Cost.h"

/// A state ending in a match, from which a literal may start: its position
/// and cost - 8 * position, so that a literal to q costs
/// value + 8q + 1 + Elias(q - pos). Most starts are beaten before a literal
/// leaves them: a start keeps the record of its last block and makes its
/// node only when one does.
struct SZx0Base {
    int pos;
    int value;
    /// Its node, or until that is made ~ the copy or repeat whose block it
    /// ends with.
    mutable int link;
};

/// The cheapest literal to a position from a list of starts.
struct SZx0Literal {
    int cost = CZx0Cost::kInfinity;
    const SZx0Base* from = nullptr;
};

class CZx0LiteralStarts {
public:
    /// For `size` bytes: their offsets and the spread of their literals'
    /// length codes.
    explicit CZx0LiteralStarts(int size);

    /// The starts worth keeping: a later start with no higher value wins
    /// everywhere; an earlier one wins everywhere when its value is lower by
    /// the widest spread of literal length codes. Drops the starts a new one
    /// of `value` beats and says whether it is kept (so that its node is
    /// made only then).
    static bool MakeRoom(std::vector<SZx0Base>& bases, int value, int spread);
    static void Add(std::vector<SZx0Base>& bases, const SZx0Base& base, int spread)
    {
        if (MakeRoom(bases, base.value, spread))
            bases.push_back(base);
    }
    /// The cheapest literal from one of `bases` to `q`.
    static SZx0Literal Best(const std::vector<SZx0Base>& bases, int q)
    {
        SZx0Literal best;
        for (const SZx0Base& b : bases) {
            const int cost = b.value + 8 * q + 1 + CZx0Cost::EliasBits(static_cast<unsigned>(q - b.pos));
            if (cost < best.cost) {
                best.cost = cost;
                best.from = &b;
            }
        }
        return best;
    }

    int Spread() const { return m_spread; }

    /// A state ending in a match of `offset` at `pos`, `link` its node or
    /// ~ its copy (as SZx0Base). A later one nearly always beats the
    /// offset's last one, so that one is kept apart from any earlier ones.
    void Add(int offset, int pos, int value, int link)
    {
        const std::size_t o = static_cast<std::size_t>(offset);
        m_deadEnd[o] = 0;
        // With no earlier starts the front is the last one's value less
        // RepeatSaving: compared there, the last start itself is only
        // written, not read, when the new one is lower.
        const std::uint8_t flag = m_liveFlag[o];
        if ((flag & 1) == 0) {
            const int front = value - CZx0Cost::RepeatSaving(offset);
            if (flag == 0 || front < m_front[o]) {
                m_newest[o] = {pos, value, link};
                m_front[o] = front;
                MarkLive(offset);
                return;
            }
            if (front == m_front[o]) {
                SZx0Base& newest = m_newest[o];
                if (pos == newest.pos)
                    return;  // the same state twice: the first stays
                newest = {pos, value, link};
                return;
            }
        }
        AddOlder(offset, pos, value, link);
    }
    /// The start state: offset 1 at position 0, node `node`.
    void AddStart(int node);

    /// The cheapest literal to q from the states of `offset`.
    SZx0Literal Literal(int offset, int q) const
    {
        SZx0Literal best;
        if ((m_liveFlag[static_cast<std::size_t>(offset)] & 1) != 0)
            best = Best(m_older[static_cast<std::size_t>(offset)], q);
        const SZx0Base& b = m_newest[static_cast<std::size_t>(offset)];
        const int cost = b.value + 8 * q + 1 + CZx0Cost::EliasBits(static_cast<unsigned>(q - b.pos));
        if (cost < best.cost) {
            best.cost = cost;
            best.from = &b;
        }
        return best;
    }

    /// Calls `visit` on every start kept, so that the links can be renumbered.
    template <class F>
    void ForEachBase(F visit)
    {
        for (SZx0Base& b : m_newest)
            if (b.pos >= 0)
                visit(b);
        for (std::vector<SZx0Base>& older : m_older)
            for (SZx0Base& b : older)
                visit(b);
    }

    /// Room after the flags and fronts for loads of 16 of them.
    static constexpr int kPadding = 32;
    /// Per offset: 0x80 where it has starts, else 0, and bit 0 set where it
    /// has earlier ones beside its last; and one past the highest offset
    /// with starts.
    const std::uint8_t* Live() const { return m_liveFlag.data(); }
    int LiveEnd() const { return m_liveEnd; }
    /// Per offset: the lowest value of its starts less RepeatSaving.
    const int* Fronts() const { return m_front.data(); }
    /// An offset whose one-byte literal states the parse found of no use
    /// up to `end`, for as long as the cheapest state less the quick
    /// parse's bits stays below `limit` and no start is added
    /// (doc/zx0-parse.md, F8).
    void MarkDead(int offset, int end, int limit)
    {
        m_deadEnd[static_cast<std::size_t>(offset)] = end;
        m_deadLimit[static_cast<std::size_t>(offset)] = limit;
    }
    const int* DeadEnds() const { return m_deadEnd.data(); }
    const int* DeadLimits() const { return m_deadLimit.data(); }
    bool Dead(int offset, int q, int level) const
    {
        return q < m_deadEnd[static_cast<std::size_t>(offset)] && level < m_deadLimit[static_cast<std::size_t>(offset)];
    }
    int Front(int offset) const { return m_front[static_cast<std::size_t>(offset)]; }

private:
    /// Add where the offset's last state is cheaper than the new one or
    /// earlier ones are kept too.
    [[gnu::noinline]] void AddOlder(int offset, int pos, int value, int link);
    void MarkLive(int offset)
    {
        m_liveFlag[static_cast<std::size_t>(offset)] = 0x80;
        if (offset > m_liveEnd)
            m_liveEnd = offset;
    }

    int m_spread;                    ///< the widest spread of literal length codes
    std::vector<SZx0Base> m_newest;  ///< per offset: its last state (pos -1: none)
    /// Per offset that has any (bit 0 of its live flag): its earlier states
    /// still worth keeping, oldest first.
    std::vector<std::vector<SZx0Base>> m_older;
    std::vector<int> m_front;
    std::vector<int> m_deadEnd;
    std::vector<int> m_deadLimit;
    std::vector<std::uint8_t> m_liveFlag;
    int m_liveEnd = 0;
};
