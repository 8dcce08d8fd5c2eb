// The exact parse of a ZX0 stream: the shortest path over the states
// (position, last offset, last block a literal or not), costs in bits, and
// the pruning that keeps it exact while it looks at few of them
// (doc/zx0-parse.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "pack/Zx0Block.h"
#include "pack/Zx0Cost.h"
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
        }
        SArrival& arrival = here.emplace_back();  // filled in place, as CZx0Pool::grow
        arrival.offset = offset;
        arrival.copy = copy;
        arrival.last = last;
    }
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
