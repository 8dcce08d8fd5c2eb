// The exact parse of a ZX0 stream: the shortest path over the states
// (position, last offset, last block a literal or not), costs in bits, and
// the pruning that keeps it exact while it looks at few of them
// (doc/zx0-parse.md).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "pack/Zx0Block.h"
#include "pack/Zx0Cost.h"
#include "pack/Zx0Greedy.h"
#include "pack/Zx0LiteralStarts.h"
#include "pack/Zx0Pool.h"
#include "pack/Zx0Sources.h"

class CZx0Parse {
public:
    /// For `size` bytes (at least 1) at `data`, which stay put meanwhile;
    /// `room` (if not 0) is how many nodes and copies may be made between
    /// two collections instead of the parse's own choice.
    CZx0Parse(const std::uint8_t* data, int size, std::size_t room = 0);

    /// The cheapest block sequence, in order; returns its length in bits
    /// with the end marker.
    int Run(std::vector<SZx0Block>& blocks);

private:
    /// What a step of a path writes: one block, or a literal and the repeat
    /// after it (a state that repeats its offset makes both at once).
    enum class EStep : std::uint8_t { Literal, Repeat, NewOffset, LiteralRepeat, Segment };
    /// One parse step: its blocks and the step before it. `word` holds the
    /// kind in bits 28 to 30 and below them the offset of a new offset or of
    /// a folded row of literals and repeats (whose `length` is the bytes it
    /// covers), or the length of a literal before a repeat.
    struct SNode {
        int parent;
        int length;
        int word;

        EStep Kind() const { return static_cast<EStep>(word >> 28); }
        int Extra() const { return word & 0x0FFFFFFF; }
    };
    /// A match state arriving at a position.
    struct SArrival {
        int offset;
        int copy;  ///< the copy or repeat (m_copies) it ends
        int last;  ///< for a copy's offsets from `offset` on, the last one; else 0
    };
    /// New offsets found at one position that copy to one end: they cost
    /// the same but for the offset's code, so they share their start, its
    /// cost (without the offset's code) and its updates. A repeat, or a new
    /// offset of a start of its own, has a record of its own with its whole
    /// cost (`full`).
    struct SCopy {
        int cost;  ///< without the offset's code unless `full`
        int parent;
        int length;
        int end;
        int literal = 0;  ///< the literal before a repeat
        EStep kind = EStep::NewOffset;
        bool full = false;
    };
    /// The cheapest state ending in a match at a position so far.
    struct SBest {
        int cost = CZx0Cost::kInfinity;
        int parent = -1;
        int length = 0;
        int extra = 0;  ///< as in SNode
        EStep kind = EStep::Literal;

        void Offer(int c, int p, int len, int x, EStep k)
        {
            if (c < cost) {
                cost = c;
                parent = p;
                length = len;
                extra = x;
                kind = k;
            }
        }
    };
    /// A pending update of a new-offset copy that runs through a position.
    struct SUpdate {
        int copy;
        int next;
    };

    int NewRecord(int cost, int parent, int length, int end, int literal, EStep kind, bool full)
    {
        SCopy& copy = m_copies.grow();
        copy.cost = cost;
        copy.parent = parent;
        copy.length = length;
        copy.end = end;
        copy.literal = literal;
        copy.kind = kind;
        copy.full = full;
        return static_cast<int>(m_copies.size()) - 1;
    }
    int AddNode(int parent, int length, int extra, EStep kind)
    {
        SNode& node = m_nodes.grow();
        node.parent = parent;
        node.length = length;
        node.word = static_cast<int>(kind) << 28 | extra;
        return static_cast<int>(m_nodes.size()) - 1;
    }
    void AddMatches(int p, int runStart);
    /// The furthest end a copy of the class `cls` of offset code reaches,
    /// and the lowest offset of the class that reaches it.
    void NoteClassEnd(int cls, int end, int offset)
    {
        if (end > m_classEnd[cls] || (end == m_classEnd[cls] && offset < m_classOffset[cls])) {
            m_classEnd[cls] = end;
            m_classOffset[cls] = offset;
        }
    }
    /// The copy from p, the cheapest state there (`fromCost`, `fromNode`),
    /// to `end`: one for all offsets found at p that reach it.
    int CopyTo(int p, int end, int fromCost, int fromNode)
    {
        std::pair<int, int>& at = m_copyAt[static_cast<std::size_t>(end)];
        if (at.first != p)
            at = {p, NewCopy(p, end, fromCost + CZx0Cost::NewCopyBits(end - p), fromNode)};
        return at.second;
    }
    /// A copy from p to `end` at `cost` (without the offset's code), with
    /// the places noted where its length code from a later start gets
    /// shorter.
    int NewCopy(int p, int end, int cost, int parent);
    void AddArrival(int pos, int offset, int copy, int last = 0)
    {
        std::vector<SArrival>& here = m_arrive[static_cast<std::size_t>(pos)];
        if (here.capacity() == 0 && !m_spare.empty()) {
            here.swap(m_spare.back());
            m_spare.pop_back();
        } else if (here.size() == here.capacity() && here.size() >= kSpareRoom / 4 && !m_large.empty()) {
            MoveToLarge(here);
        }
        SArrival& arrival = here.emplace_back();  // filled in place, as CZx0Pool::grow
        arrival.offset = offset;
        arrival.copy = copy;
        arrival.last = last;
    }
    /// A list about to grow for a busy position goes into one of the large
    /// lists kept from earlier busy positions instead.
    void MoveToLarge(std::vector<SArrival>& here);
    /// A match state that ends a repeat or another block of its own cost.
    int AddEnd(int cost, int parent, int length, int end, EStep kind, int literal = 0)
    {
        return NewRecord(cost, parent, length, end, literal, kind, true);
    }
    int NodeOf(const SZx0Base& base, int offset)
    {
        if (base.link < 0) {
            const SCopy& c = m_copies[static_cast<std::size_t>(~base.link)];
            base.link = AddNode(c.parent, c.length, c.kind == EStep::NewOffset ? offset : c.literal, c.kind);
        }
        return base.link;
    }
    void AddLiteralStates(int q, int cheapest);
    /// For a literal state of `offset` at q that matches one byte and costs
    /// `bits` (or more) over the cheapest state there and what a repeat
    /// saves: 0 where its one-byte repeats may pay before the next two-byte
    /// match of its offset, else by how many bits they fall short at the
    /// least (doc/zx0-parse.md, F8). Asked after SinglesMayPay, which finds
    /// that match.
    int CatchUpShortfall(int q, int offset, int bits, int& pair) const
    {
        int singles = 0;
        if (!m_sources.PairAhead(q, offset, pair, singles))
            return 0;
        const int before = m_greedy.Before(q);
        if (before < 0)
            return 0;
        // Repeating at the two-byte match: at least what the one-byte
        // repeats and the literals between them cost up to there, against
        // the most the cheapest state can grow meanwhile.
        const int distance = pair - q;
        int shortfall =
            bits + 8 * distance - 4 * singles - (m_greedy.After(pair) - before + CZx0Cost::PassingSlack(distance));
        if (shortfall <= 0)
            return 0;
        // Or becoming the cheapest state at some e up to there: at least
        // lead + 8 e - 4 k, k the one-byte repeats before e, against at most
        // After(e). No two matches lie side by side before the two-byte
        // match, so from e on each byte adds at least 6 to the former:
        // Rise bounds every later e at once. A later state of the offset
        // has one repeat fewer ahead of it, so it falls 4 bits further short.
        const int lead = bits + CZx0Cost::RepeatSaving(offset) - 2 + before - 8 * q;
        int k = 0;
        for (int e = q + 1; e <= pair; ++e) {
            if (m_data[e - 1] == m_data[e - 1 - offset])
                ++k;
            const int exit = lead + 8 * e - 4 * k - m_greedy.After(e);
            if (exit <= 0)
                return 0;
            shortfall = std::min(shortfall, exit + 4);
            const int rest = lead + 2 * e - 4 * k - 2 - m_greedy.Rise(e);
            if (rest > 0)
                return std::min(shortfall, rest + 4);
        }
        return shortfall;
    }
    /// Whether the state falls short (CatchUpShortfall); if so its offset
    /// is marked so that its later one-byte states up to the two-byte match
    /// are left out unlooked-at while the cheapest state, less the quick
    /// parse's bits (`level` here), grows by less than the shortfall.
    bool MarkIfBehind(int q, int offset, int bits, int level)
    {
        int pair = 0;
        const int shortfall = CatchUpShortfall(q, offset, bits, pair);
        if (shortfall <= 0)
            return false;
        m_starts.MarkDead(offset, pair, level + shortfall);
        return true;
    }
    /// New offsets inside the run of one byte that ends at `end` (or goes
    /// on), from sources in the same run: every offset there copies to the
    /// run's end, so they are taken together instead of one source at a time.
    void AddRunMatches(int q, int runStart);
    void AddRunArrivals(int end, int runStart);
    /// The match states that arrive at q, the cheapest per offset, as starts
    /// of literals.
    void TakeArrivals(int q);
    /// Before position q: drops the nodes and copies that no state still
    /// held reaches, and renumbers the rest, so that the parse's memory
    /// follows what it holds, not what it has made.
    void Collect(int q);
    /// Folds rows of literal and repeat steps of one offset that nothing
    /// else holds into one node each (CZx0Segment finds their blocks again).
    void FoldChains();
    /// The offset that a row of literal and repeat steps ending at `node`
    /// repeats, or -1.
    int ChainOffset(int node) const;
    static int Span(const SNode& node)
    {
        return node.Kind() == EStep::LiteralRepeat ? node.Extra() + node.length : node.length;
    }
    bool ShouldCollect() const { return m_nodes.size() > m_nodeLimit || m_copies.size() > m_copyLimit; }

    const std::uint8_t* m_data;
    int m_size;
    CZx0Sources m_sources;
    CZx0Greedy m_greedy;
    CZx0LiteralStarts m_starts;
    /// Per position the pending updates of new-offset arrivals whose copy
    /// runs through it, one list in a pool.
    std::vector<int> m_updateHead;
    std::vector<SUpdate> m_updates;
    int m_freeUpdate = -1;
    CZx0Pool<SCopy> m_copies;
    /// Per end, the last position where a copy to it was found, and that copy.
    std::vector<std::pair<int, int>> m_copyAt;
    /// Per class of offset code: the furthest end of a copy found so far,
    /// its offset, and the furthest end offered to positions in between.
    static constexpr int kClasses = 8;
    int m_classEnd[kClasses] = {};
    int m_classOffset[kClasses] = {};
    int m_classOffered[kClasses] = {};
    CZx0Pool<SNode> m_nodes;
    std::vector<SBest> m_match;  ///< best state ending in a match, per position
    /// Offset match states per position; the room of spent positions'
    /// lists is used again.
    std::vector<std::vector<SArrival>> m_arrive;
    std::vector<std::vector<SArrival>> m_spare;
    /// The room of a few busy positions' lists (their arrivals counted in
    /// thousands), kept so that the next busy ones need not grow theirs.
    std::vector<std::vector<SArrival>> m_large;
    static constexpr std::size_t kLargeLists = 16;
    static constexpr std::size_t kLargeRoom = std::size_t{1} << 15;
    static constexpr std::size_t kSpareRoom = 1024;
    std::vector<int> m_spots;
    std::vector<SZx0Base> m_anyBases;
    /// The literal states at this position: their offset, the node the
    /// literal leaves, its length, the state's cost and whether two bytes
    /// match at the offset (else one does).
    struct SLiteralState {
        int offset;
        int parent;
        int literal;
        int cost;
        bool pair;
    };
    std::vector<SLiteralState> m_lits;
    std::vector<int> m_bestCost;  ///< the cheapest state per position
    std::vector<int> m_bestNode;
    /// Per length code k: the starts of offset-1 copies that reach this
    /// position with a code of 2k+1 bits, cheapest first (a sliding minimum).
    std::vector<std::vector<int>> m_window;
    std::vector<std::size_t> m_windowHead;
    std::vector<std::pair<int, int>> m_suffix;
    /// When to collect: when what was made since the last collection
    /// exceeds the room reserved at the start and half what it kept.
    static constexpr std::size_t kNodeRoom = std::size_t{1} << 20;
    static constexpr std::size_t kCopyRoom = std::size_t{1} << 19;
    std::size_t m_nodeRoom;
    std::size_t m_copyRoom;
    std::size_t m_nodeLimit;
    std::size_t m_copyLimit;
    std::vector<int> m_renumber;
};
