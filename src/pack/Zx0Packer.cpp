#include "pack/Zx0Packer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include "common/Bits.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The parse is a shortest path over states (position, last offset, whether
// the last block was a literal), costs in bits. These facts keep it exact
// while it looks at few states:
// - A new-offset block costs the same whatever came before, so only the
//   cheapest state at a position (of any offset and kind) starts one. That
//   cost never falls from one position to the next, so a copy that runs on
//   from an earlier start costs less from a later one only where its length
//   code gets shorter: the copy is found once, where it starts, and offered
//   again only at those places.
// - A literal's cost does not depend on the offset, so the cheapest state
//   ending in a match starts the literal that any later new offset follows;
//   per offset only the states that may still repeat it are kept. A match
//   state that ends inside a longer match of its offset is never one of
//   them: extending the match to its end and starting the literal there is
//   cheaper. Likewise a repeat only starts where the bytes at its offset
//   begin to match: one that starts a byte later copies less for more.
// - A state ending in a literal whose cost exceeds the cheapest state at its
//   position by more than a repeat of its offset can save never takes part
//   in a shortest path. Where two bytes match at that offset, a new-offset
//   block from the cheapest state does what the repeat does for at most
//   Elias(MSB+1) + 7 bits more. Where only one does, the saving is bounded
//   by the single-byte repeats of that offset before its next two-byte
//   match, counted there: k of them save at most 4k + 2 * BitLength(2k)
//   bits over one literal across their bytes (and a few more where that
//   match is far enough on to be taken into a literal, see PassingSlack).
//   Such states are kept, so the parse is exact also on data where an old
//   offset pays through a long row of one-byte repeats.

namespace {

constexpr int kMaxOffset = 32640;
constexpr int kInfinity = INT_MAX / 4;
constexpr int kEndBits = 18;  ///< the end marker: 1, Elias(256)

int BitLength(unsigned v)
{
#if defined(__GNUC__) || defined(__clang__)
    return v == 0 ? 0 : 32 - __builtin_clz(v);
#else
    int bits = 0;
    for (; v != 0; v >>= 1)
        ++bits;
    return bits;
#endif
}

// Eight bytes at a time: byte i of a word is the byte at address + i.
std::uint64_t Load(const std::uint8_t* at)
{
    std::uint64_t v = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(&v, at, sizeof v);
#else
    for (int i = 7; i >= 0; --i)
        v = v << 8 | at[i];
#endif
    return v;
}

#if !defined(__SSE2__)
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;

/// 0x80 in each byte where `a` and `b` hold the same byte, 0 elsewhere
/// (exact: no carry crosses a byte).
std::uint64_t EqualBytes(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t x = a ^ b;
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}
#endif

/// The index of the lowest byte of `v` that is not 0 (v is not 0).
int LowestByte(std::uint64_t v)
{
    return LowestBit(v) / 8;
}

int EliasBits(unsigned v)
{
    return 2 * BitLength(v) - 1;
}
/// The offset's code, Elias(MSB+1), by MSB (0 to 254 for offsets to
/// 32640): looked up, since every new offset found asks for it.
struct SOffsetBits {
    std::array<std::uint8_t, 256> bits{};
    constexpr SOffsetBits()
    {
        for (unsigned msb = 0; msb < 256; ++msb) {
            int length = 0;
            for (unsigned v = msb + 1; v != 0; v >>= 1)
                ++length;
            bits[msb] = static_cast<std::uint8_t>(2 * length - 1);
        }
    }
};
constexpr SOffsetBits kOffsetBits;

int OffsetBits(int offset)
{
    return kOffsetBits.bits[static_cast<std::size_t>(offset - 1) >> 7];
}
/// The class of an offset's code: (OffsetBits - 1) / 2, 0 to 7.
int ClassOf(int offset)
{
    return (OffsetBits(offset) - 1) / 2;
}
int RepeatBits(int length)
{
    return 1 + EliasBits(static_cast<unsigned>(length));
}
int NewOffsetBits(int offset, int length)
{
    return 8 + OffsetBits(offset) + EliasBits(static_cast<unsigned>(length - 1));
}
/// The most a repeat at a two-byte match saves over the same copy as a new
/// offset (see above).
int RepeatSaving(int offset)
{
    return OffsetBits(offset) + 7;
}

/// The fewest one-byte repeats that can save `bits` more than RepeatSaving.
/// Take k of them, each followed by a literal of b bytes (the last one's
/// literal ends at a repeat, a new offset or the end), into one literal
/// over their T bytes instead: each repeat and the flag and length code of
/// the literal after it cost 3 + Elias(b) bits, its byte in the one literal
/// 8, and the one literal's length code is at most 2 * BitLength(T) bits
/// longer than nothing. That saves at most
/// 6k - sum(1 + Elias(b)) + 2 * BitLength(T) <= 4k + 2 * BitLength(2k),
/// all b being 1 at best (a longer literal's length code grows as fast as
/// the one literal's).
int SingleRepeatsFor(int bits)
{
    // 2 * BitLength(2k) <= 2 * BitLength(2 * bits) for k <= bits: start
    // from below and count up.
    const int top = std::max(bits, 1);
    int k = std::max(1, (top - 2 * BitLength(static_cast<unsigned>(2 * top))) / 4);
    while (4 * k + 2 * BitLength(static_cast<unsigned>(2 * k)) < bits)
        ++k;
    return k;
}

/// SingleRepeatsFor, looked up. Past the table it gives the table's last
/// count, fewer than the true one (so a state is only ever kept for it) but
/// more than a search for them ever finds.
class CSingleRepeats {
public:
    CSingleRepeats()
    {
        for (int bits = 0; bits < kTable; ++bits)
            m_table[bits] = SingleRepeatsFor(bits);
    }
    int Get(int bits) const { return m_table[std::min(bits, kTable - 1)]; }

private:
    static constexpr int kTable = 4096;
    int m_table[kTable];
};

/// A row of one-byte repeats from q may take the two-byte match `distance`
/// bytes on into a literal instead of repeating it there. Cutting that
/// literal of a1 + 2 + a2 bytes (a1 < distance) around a repeat of the two
/// bytes costs Elias(a1) + Elias(a2) - Elias(a1 + a2 + 2) - 11 bits more, at
/// most Elias(a1) - 11: nothing below 64 bytes. The row cut there ends at
/// the match, so the count up to it bounds every row from q, give or take
/// these bits.
int PassingSlack(int distance)
{
    if (distance <= 64)
        return 0;
    return std::max(0, EliasBits(static_cast<unsigned>(distance - 1)) - 11);
}

const CSingleRepeats kSingleRepeatsFor;

int SinglesNeeded(int bits)
{
    return kSingleRepeatsFor.Get(std::max(bits, 0));
}

using EBlock = CZx0Packer::EBlock;

// One parse step: the last block of a path and the step before it.
struct SNode {
    int parent;
    int length;
    int offset;
    EBlock kind;
};

// A state ending in a match, from which a literal may start: its position and
// cost - 8 * position, so that a literal to q costs value + 8q + 1 + Elias(q-pos).
// Most starts are beaten before a literal leaves them: a start keeps the
// record of its last block and makes its node only when one does.
struct SBase {
    int pos;
    int value;
    /// Its node, or until that is made ~ the copy or repeat (m_copies) whose
    /// block it ends with.
    mutable int link;
};

// The literal starts worth keeping: a later start with no higher value wins
// everywhere; an earlier one wins everywhere when its value is lower by the
// widest spread of literal length codes.
// Drops the starts a new one of `value` beats and says whether it is kept
// (so that its node is made only then).
bool MakeRoom(std::vector<SBase>& bases, int value, int spread)
{
    while (!bases.empty() && bases.back().value >= value)
        bases.pop_back();
    return bases.empty() || bases.front().value + spread > value;
}

void AddBase(std::vector<SBase>& bases, const SBase& base, int spread)
{
    if (MakeRoom(bases, base.value, spread))
        bases.push_back(base);
}

struct SLiteral {
    int cost = kInfinity;
    const SBase* from = nullptr;
};

// The cheapest literal from one of `bases` to `q`.
SLiteral BestLiteral(const std::vector<SBase>& bases, int q)
{
    SLiteral best;
    for (const SBase& b : bases) {
        const int cost = b.value + 8 * q + 1 + EliasBits(static_cast<unsigned>(q - b.pos));
        if (cost < best.cost) {
            best.cost = cost;
            best.from = &b;
        }
    }
    return best;
}

// A match state arriving at a position.
struct SArrival {
    int offset;
    int copy;  ///< the copy or repeat (m_copies) it ends
    int last;  ///< for a copy's offsets from `offset` on, the last one; else 0
};

// New offsets found at one position that copy to one end: they cost the
// same but for the offset's code, so they share their start, its cost
// (without the offset's code) and its updates. A repeat, or a new offset of
// a start of its own, has a record of its own with its whole cost (`full`).
struct SCopy {
    int cost;  ///< without the offset's code unless `full`
    int parent;
    int length;
    int end;
    EBlock kind = EBlock::NewOffset;
    bool full = false;
};

struct SBest {
    int cost = kInfinity;
    int parent = -1;
    int length = 0;
    int offset = 0;
    EBlock kind = EBlock::Literal;

    void Offer(int c, int p, int len, int off, EBlock k)
    {
        if (c < cost) {
            cost = c;
            parent = p;
            length = len;
            offset = off;
            kind = k;
        }
    }
};

/// Room per offset: no offset reaches past the start of the data, and
/// a copy's few bytes should not pay for 32,640 offsets.
std::size_t Offsets(int size)
{
    return static_cast<std::size_t>(std::min(size, kMaxOffset)) + 1;
}

class CParse {
public:
    CParse(const std::uint8_t* data, int size);
    int Run(std::vector<CZx0Packer::SBlock>& blocks);

private:
    int MatchLength(int p, int x) const;
    /// Whether one-byte repeats of `offset` from `q` on, up to its next
    /// two-byte match, may save `bits` more than RepeatSaving (true also
    /// when the search gives up).
    bool SinglesMayPay(int q, int offset, int bits)
    {
        if (SinglesNeeded(bits) <= 1)
            return true;  // the byte at q is one
        // The last count of this offset that reached its two-byte match holds
        // for every later position before it, at most.
        const std::size_t o = static_cast<std::size_t>(offset);
        const SCount& last = m_counts[o];
        if (q >= last.from && q < last.until)
            return last.count >= SinglesNeeded(bits - PassingSlack(last.until - q));
        return CountSinglesMayPay(q, offset, bits);
    }
    /// SinglesMayPay's count, made anew.
    [[gnu::noinline]] bool CountSinglesMayPay(int q, int offset, int bits);
    /// Bit i: whether the byte at t + i equals the one `offset` before it,
    /// for `count` positions (at most 64).
    std::uint64_t MatchBits(int t, int offset, int count) const;
    int AddNode(int parent, int length, int offset, EBlock kind)
    {
        m_nodes.push_back({parent, length, offset, kind});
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
        const std::size_t e = static_cast<std::size_t>(end);
        std::pair<int, int>& at = m_copyAt[e];
        if (at.first != p)
            at = {p, NewCopy(p, end, fromCost + 8 + EliasBits(static_cast<unsigned>(end - p - 1)), fromNode)};
        return at.second;
    }
    /// A copy from p to `end` at `cost` (without the offset's code), with
    /// the places noted where its length code from a later start gets
    /// shorter.
    int NewCopy(int p, int end, int cost, int parent)
    {
        const int copy = static_cast<int>(m_copies.size());
        m_copies.push_back({cost, parent, end - p, end, EBlock::NewOffset, false});
        for (int span = 2; end - span > p; span *= 2) {
            int u = m_freeUpdate;
            if (u >= 0) {
                m_freeUpdate = m_updates[static_cast<std::size_t>(u)].next;
            } else {
                u = static_cast<int>(m_updates.size());
                m_updates.push_back({});
            }
            int& head = m_updateHead[static_cast<std::size_t>(end - span)];
            m_updates[static_cast<std::size_t>(u)] = {copy, head};
            head = u;
        }
        return copy;
    }
    void AddArrival(int pos, int offset, int copy, int last = 0)
    {
        std::vector<SArrival>& here = m_arrive[static_cast<std::size_t>(pos)];
        if (here.capacity() == 0 && !m_spare.empty()) {
            here.swap(m_spare.back());
            m_spare.pop_back();
        }
        here.push_back({offset, copy, last});
    }
    /// A match state that ends a repeat or another block of its own cost.
    int AddEnd(int cost, int parent, int length, int end, EBlock kind)
    {
        m_copies.push_back({cost, parent, length, end, kind, true});
        return static_cast<int>(m_copies.size()) - 1;
    }
    int NodeOf(const SBase& base, int offset)
    {
        if (base.link < 0) {
            const SCopy& c = m_copies[static_cast<std::size_t>(~base.link)];
            base.link = AddNode(c.parent, c.length, offset, c.kind);
        }
        return base.link;
    }
    /// A state ending in a match of `offset` from which a literal may start,
    /// at `pos`. A later one nearly always beats the offset's last one, so
    /// that one is kept apart from any earlier ones (m_older).
    void AddOffsetBase(int offset, int pos, int value, int ref)
    {
        SBase& newest = m_newest[static_cast<std::size_t>(offset)];
        if (value <= newest.value && (m_liveFlag[static_cast<std::size_t>(offset)] & 1) == 0) {
            if (value == newest.value && pos == newest.pos)
                return;  // the same state twice: the first stays
            newest = {pos, value, ~ref};
            m_front[static_cast<std::size_t>(offset)] = value - RepeatSaving(offset);
            MarkLive(offset);
            return;
        }
        AddOlderBase(offset, pos, value, ref);
    }
    /// AddOffsetBase where the offset's last state is cheaper than the new
    /// one or earlier ones are kept too: the literal starts worth keeping,
    /// as MakeRoom keeps them, with the last one apart.
    [[gnu::noinline]] void AddOlderBase(int offset, int pos, int value, int ref)
    {
        const std::size_t o = static_cast<std::size_t>(offset);
        SBase& newest = m_newest[o];
        if (value <= newest.value) {
            // Only reached with earlier starts beside the last one.
            if (value == newest.value && pos == newest.pos)
                return;  // the same state twice: the first stays
            newest = {pos, value, ~ref};
            std::vector<SBase>& older = m_older[offset];
            if (!MakeRoom(older, value, m_spread)) {
                // An earlier start wins everywhere: it is the last again.
                newest = older.back();
                older.pop_back();
            }
        } else {
            const bool hasOlder = (m_liveFlag[o] & 1) != 0;
            const int front = hasOlder ? m_older[offset].front().value : newest.value;
            if (newest.pos == pos || front + m_spread <= value)
                return;
            m_older[offset].push_back(newest);
            newest = {pos, value, ~ref};
        }
        const std::vector<SBase>& older = m_older[offset];
        m_front[o] = (older.empty() ? newest.value : older.front().value) - RepeatSaving(offset);
        m_liveFlag[o] = older.empty() ? 0x80 : 0x81;
        if (older.empty())
            m_older.erase(offset);
    }
    /// The cheapest literal to q from the states of `offset`.
    SLiteral OffsetLiteral(int offset, int q) const
    {
        SLiteral best;
        if ((m_liveFlag[static_cast<std::size_t>(offset)] & 1) != 0)
            best = BestLiteral(m_older.at(offset), q);
        const SBase& b = m_newest[static_cast<std::size_t>(offset)];
        const int cost = b.value + 8 * q + 1 + EliasBits(static_cast<unsigned>(q - b.pos));
        if (cost < best.cost) {
            best.cost = cost;
            best.from = &b;
        }
        return best;
    }
    void MarkLive(int offset)
    {
        m_liveFlag[static_cast<std::size_t>(offset)] = 0x80;
        m_liveEnd = std::max(m_liveEnd, offset);
    }
    void AddLiteralStates(int q, int cheapest);
    /// New offsets inside the run of one byte that ends at `end` (or goes
    /// on), from sources in the same run: every offset there copies to the
    /// run's end, so they are taken together instead of one source at a time.
    void AddRunMatches(int q, int runStart);
    void AddRunArrivals(int end, int runStart);

    static constexpr int kSearchLimit = 512;
    /// Room either side of the reversed data and after the flags for loads
    /// of 16 bytes that start at their last byte.
    static constexpr int kPadding = 32;

    const std::uint8_t* m_data;
    int m_size;
    int m_spread;                 ///< the widest spread of literal length codes
    std::vector<int> m_run;       ///< length of the run of equal bytes from each position
    std::vector<int> m_runStart;  ///< where the run of equal bytes through each position starts
    /// Earlier positions grouped by the two bytes there and the byte before:
    /// per group the latest position and per position the one before it in
    /// its group; per pair of bytes its first group, per group the next one
    /// with the same pair and the byte before (256 at position 0).
    std::vector<int> m_groupOf;
    std::vector<int> m_groupHead;
    std::vector<int> m_groupNext;
    std::vector<int> m_groupBefore;
    std::vector<int> m_pairFirst;
    std::vector<int> m_chain;
    /// Per position the pending updates of new-offset arrivals whose copy
    /// runs through it, one list in a pool.
    struct SUpdate {
        int copy;
        int next;
    };
    std::vector<int> m_updateHead;
    std::vector<SUpdate> m_updates;
    int m_freeUpdate = -1;
    std::vector<SCopy> m_copies;
    /// Per end, the last position where a copy to it was found, and that copy.
    std::vector<std::pair<int, int>> m_copyAt;
    /// Per class of offset code: the furthest end of a copy found so far,
    /// its offset, and the furthest end offered to positions in between.
    static constexpr int kClasses = 8;
    int m_classEnd[kClasses] = {};
    int m_classOffset[kClasses] = {};
    int m_classOffered[kClasses] = {};
    std::vector<SNode> m_nodes;
    std::vector<SBest> m_match;  ///< best state ending in a match, per position
    /// Offset match states per position; the room of spent positions'
    /// lists is used again.
    std::vector<std::vector<SArrival>> m_arrive;
    std::vector<std::vector<SArrival>> m_spare;
    static constexpr std::size_t kSpareRoom = 1024;
    std::vector<SBase> m_newest;  ///< per offset: its last state (pos -1: none)
    /// Per offset that has any (bit 0 of its live flag): its earlier states
    /// still worth keeping, oldest first.
    std::unordered_map<int, std::vector<SBase>> m_older;
    /// Per offset: the lowest value of its bases less RepeatSaving.
    std::vector<int> m_front;
    std::vector<int> m_spots;
    std::vector<SBase> m_anyBases;
    std::vector<std::pair<int, int>> m_lits;  ///< literal states at this position: offset, node
    std::vector<int> m_litCost;
    std::vector<int> m_bestCost;  ///< the cheapest state per position
    std::vector<int> m_bestNode;
    /// Per length code k: the starts of offset-1 copies that reach this
    /// position with a code of 2k+1 bits, cheapest first (a sliding minimum).
    std::vector<std::vector<int>> m_window;
    std::vector<std::size_t> m_windowHead;
    std::vector<std::pair<int, int>> m_suffix;
    /// Per offset: the one-byte matches counted from `from` up to the
    /// two-byte match at `until`.
    struct SCount {
        int from = 0;
        int until = 0;
        int count = 0;
    };
    std::vector<SCount> m_counts;
    /// Per offset (and kPadding more): 0x80 where it has bases, else 0, and
    /// bit 0 set where it has earlier ones in m_older; and one past the
    /// highest offset with bases.
    std::vector<std::uint8_t> m_liveFlag;
    int m_liveEnd = 0;
    /// The data backwards, with kPadding bytes to spare either side.
    std::vector<std::uint8_t> m_reversedData;
};

CParse::CParse(const std::uint8_t* data, int size)
    : m_data(data),
      m_size(size),
      m_spread(EliasBits(static_cast<unsigned>(size)) - 1),
      m_run(static_cast<std::size_t>(size) + 1, 0),
      m_runStart(static_cast<std::size_t>(size) + 1, 0),
      m_groupOf(static_cast<std::size_t>(size), -1),
      m_pairFirst(65536, -1),
      m_chain(static_cast<std::size_t>(size), -1),
      m_updateHead(static_cast<std::size_t>(size) + 1, -1),
      m_copyAt(static_cast<std::size_t>(size) + 1, {-1, -1}),
      m_match(static_cast<std::size_t>(size) + 1),
      m_arrive(static_cast<std::size_t>(size) + 1),
      m_newest(Offsets(size), SBase{-1, kInfinity, -1}),
      m_front(Offsets(size) + kPadding, 0),
      m_bestCost(static_cast<std::size_t>(size) + 1, kInfinity),
      m_bestNode(static_cast<std::size_t>(size) + 1, -1),
      m_window(static_cast<std::size_t>(BitLength(static_cast<unsigned>(size)) + 1)),
      m_windowHead(m_window.size(), 0),
      m_counts(Offsets(size)),
      m_liveFlag(Offsets(size) + kPadding, 0),
      m_reversedData(static_cast<std::size_t>(size) + 2 * kPadding, 0)
{
    // Room for the nodes and copies that screens and sprites make (about 25
    // and 15 per byte), so that they are not moved while they grow; larger
    // inputs grow them as they go.
    const std::size_t room = static_cast<std::size_t>(std::min(size, 65536));
    m_nodes.reserve(room * 32);
    m_copies.reserve(room * 16);
    std::reverse_copy(data, data + size, m_reversedData.begin() + kPadding);
    {
        // Open addressing over the three-byte keys, twice as many slots as
        // positions at least.
        std::size_t slots = 16;
        while (slots < 2 * static_cast<std::size_t>(size))
            slots *= 2;
        std::vector<int> keyOf(slots, -1);
        std::vector<int> groupIn(slots, -1);
        for (int i = 0; i + 1 < size; ++i) {
            const int before = i == 0 ? 256 : data[i - 1];
            const int pair = data[i] << 8 | data[i + 1];
            const int key = before << 16 | pair;
            std::size_t slot = (static_cast<std::uint32_t>(key) * 2654435761U) & (slots - 1);
            while (keyOf[slot] >= 0 && keyOf[slot] != key)
                slot = (slot + 1) & (slots - 1);
            if (keyOf[slot] < 0) {
                keyOf[slot] = key;
                groupIn[slot] = static_cast<int>(m_groupHead.size());
                m_groupHead.push_back(-1);
                m_groupBefore.push_back(before);
                m_groupNext.push_back(m_pairFirst[static_cast<std::size_t>(pair)]);
                m_pairFirst[static_cast<std::size_t>(pair)] = groupIn[slot];
            }
            m_groupOf[static_cast<std::size_t>(i)] = groupIn[slot];
        }
    }
    for (int i = size - 1; i >= 0; --i)
        m_run[i] = (i + 1 < size && data[i + 1] == data[i]) ? m_run[i + 1] + 1 : 1;
    for (int i = 1; i < size; ++i)
        m_runStart[i] = data[i] == data[i - 1] ? m_runStart[i - 1] : i;
}

int CParse::MatchLength(int p, int x) const
{
    // Eight bytes at a time, and whole runs at a time where a long run of
    // one byte starts: two runs of one byte match up to the shorter, and
    // past it only when both end together.
    int a = p;
    int b = x;
    while (a + 8 <= m_size) {
        const int ra = m_run[static_cast<std::size_t>(a)];
        if (ra >= 16) {
            if (m_data[a] != m_data[b])
                return a - p;
            const int rb = m_run[static_cast<std::size_t>(b)];
            if (ra != rb)
                return a - p + std::min(ra, rb);
            a += ra;
            b += ra;
            continue;
        }
        const std::uint64_t diff = Load(m_data + a) ^ Load(m_data + b);
        if (diff != 0)
            return a - p + LowestByte(diff);
        a += 8;
        b += 8;
    }
    while (a < m_size && m_data[a] == m_data[b]) {
        ++a;
        ++b;
    }
    return a - p;
}

bool CParse::CountSinglesMayPay(int q, int offset, int bits)
{
    const std::size_t o = static_cast<std::size_t>(offset);
    // Enough for any two-byte match inside the search.
    const int enough = SinglesNeeded(bits - PassingSlack(kSearchLimit));
    int count = 0;
    const int end = std::min(m_size, q + kSearchLimit);
    int stop = -1;
    // 64 positions a time: the matches there and whether the next position
    // matches too (a two-byte match).
    for (int t = q; t < end;) {
        const int span = std::min(64, end - t);
        const std::uint64_t here = MatchBits(t, offset, span);
        const bool after = t + span < m_size && m_data[t + span] == m_data[t + span - offset];
        const std::uint64_t pairs = here & (here >> 1 | static_cast<std::uint64_t>(after) << (span - 1));
        if (pairs != 0) {
            const int first = LowestBit(pairs);
            count += CountBits(here & ((1ULL << first) - 1));
            stop = t + first;
            break;
        }
        count += CountBits(here);
        if (count >= enough)
            return true;
        t += span;
    }
    if (stop < 0)  // no two-byte match to pass: the end, or the search gave up
        return end < m_size || count >= SinglesNeeded(bits);
    m_counts[o] = {q, stop, count};
    return count >= SinglesNeeded(bits - PassingSlack(stop - q));
}

std::uint64_t CParse::MatchBits(int t, int offset, int count) const
{
    std::uint64_t bits = 0;
#if defined(__SSE2__)
    if (count == 64) {
        for (int i = 0; i < 4; ++i) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_data + t + 16 * i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_data + t - offset + 16 * i));
            const unsigned equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
            bits |= static_cast<std::uint64_t>(equal) << (16 * i);
        }
        return bits;
    }
#endif
    for (int i = 0; i < count; ++i)
        bits |= static_cast<std::uint64_t>(m_data[t + i] == m_data[t + i - offset]) << i;
    return bits;
}

void CParse::AddMatches(int p, int runStart)
{
    if (p + 1 >= m_size)
        return;
    const int fromCost = m_bestCost[static_cast<std::size_t>(p)];
    const int fromNode = m_bestNode[static_cast<std::size_t>(p)];
    // A copy that started before p ends where it ends: from p it costs less
    // only where its length code gets shorter (the cheapest state never
    // gets cheaper further on), and those places were noted when it was
    // found.
    for (int u = m_updateHead[static_cast<std::size_t>(p)]; u >= 0;) {
        const SUpdate& update = m_updates[static_cast<std::size_t>(u)];
        SCopy& copy = m_copies[static_cast<std::size_t>(update.copy)];
        const int length = copy.end - p;
        const int cost = fromCost + 8 + EliasBits(static_cast<unsigned>(length - 1));
        if (cost < copy.cost) {
            copy.cost = cost;
            copy.parent = fromNode;
            copy.length = length;
        }
        const int next = update.next;
        m_updates[static_cast<std::size_t>(u)].next = m_freeUpdate;
        m_freeUpdate = u;
        u = next;
    }
    m_updateHead[static_cast<std::size_t>(p)] = -1;
    // The sources in p's own run are AddRunMatches' (offset 1 covers the
    // lengths they reach).
    int covered = 1;
    const bool inRun = runStart < p && m_data[p + 1] == m_data[p];
    if (inRun)
        covered = m_run[static_cast<std::size_t>(p)];
    // Only the copies that start here: a source whose byte before matches
    // the one before p continues a copy found before.
    const int before = m_data[p - 1];
    const int pair = m_data[p] << 8 | m_data[p + 1];
    // Where both bytes are one byte, so are the source's: two runs of it
    // match up to the shorter, and past it only when both end together.
    const bool runs = m_data[p] == m_data[p + 1];
    const int run = m_run[static_cast<std::size_t>(p)];
    for (int g = m_pairFirst[static_cast<std::size_t>(pair)]; g >= 0; g = m_groupNext[static_cast<std::size_t>(g)]) {
        if (m_groupBefore[static_cast<std::size_t>(g)] == before)
            continue;
        // The inside of earlier runs of p's byte, when p starts a run of
        // it: every source there with more of the byte after it than p has
        // copies p's run and no more, so those offsets arrive together.
        const bool inside = runs && m_groupBefore[static_cast<std::size_t>(g)] == m_data[p];
        for (int x = m_groupHead[static_cast<std::size_t>(g)]; x >= 0 && p - x <= kMaxOffset;) {
            const auto single = [&](int offset, int length) {
                const int offsetBits = OffsetBits(offset);
                NoteClassEnd((offsetBits - 1) / 2, p + length, offset);
                AddArrival(p + length, offset, CopyTo(p, p + length, fromCost, fromNode));
            };
            if (inRun && x >= runStart) {
                x = m_chain[static_cast<std::size_t>(x)];
                continue;
            }
            if (inside) {
                const int low = std::max(m_runStart[static_cast<std::size_t>(x)] + 1, p - kMaxOffset);
                const int runEnd = x + m_run[static_cast<std::size_t>(x)];
                const int longer = std::min(x, runEnd - run - 1);  // the last source with more of the byte
                for (int y = x; y > std::max(longer, low - 1); --y) {
                    const int rest = runEnd - y;
                    single(p - y, rest < run ? rest : run + MatchLength(p + run, y + run));
                }
                if (longer >= low) {
                    // Offsets p - longer to p - low, the lowest of each class.
                    const int first = p - longer;
                    const int last = p - low;
                    for (int cls = ClassOf(first); cls <= ClassOf(last); ++cls)
                        NoteClassEnd(cls, p + run, std::max(first, 128 * ((1 << cls) - 1) + 1));
                    AddArrival(p + run, first, CopyTo(p, p + run, fromCost, fromNode), last);
                }
                x = m_chain[static_cast<std::size_t>(low)];
                continue;
            }
            int length = run;
            if (!runs) {
                length = MatchLength(p, x);
            } else if (m_run[static_cast<std::size_t>(x)] != run) {
                length = std::min(run, m_run[static_cast<std::size_t>(x)]);
            } else {
                length += MatchLength(p + run, x + run);
            }
            single(p - x, length);
            x = m_chain[static_cast<std::size_t>(x)];
        }
    }
    // Per class, the cheapest new offset to every position the class's
    // longest copy reaches: from here to the positions it reaches for the
    // first time, and to those whose length code is shorter from here than
    // from one step before (lengths 2, 4, 8 and on).
    for (int cls = 0; cls < kClasses; ++cls) {
        const int end = m_classEnd[cls];
        if (end < p + 2)
            continue;
        const int offset = m_classOffset[cls];
        const int fresh = std::max(m_classOffered[cls], p + covered);
        for (int y = fresh + 1; y <= end; ++y)
            m_match[static_cast<std::size_t>(y)].Offer(fromCost + NewOffsetBits(offset, y - p), fromNode, y - p, offset,
                                                       EBlock::NewOffset);
        m_classOffered[cls] = std::max(m_classOffered[cls], end);
        for (int length = 2; p + length <= std::min(end, fresh); length *= 2)
            if (length > covered)
                m_match[static_cast<std::size_t>(p + length)].Offer(fromCost + NewOffsetBits(offset, length), fromNode,
                                                                    length, offset, EBlock::NewOffset);
    }
}

void CParse::AddRunMatches(int q, int runStart)
{
    // Copies at offset 1 from p in [lo, q-2] to q; a code of 2k+1 bits for
    // q-p-1 in [2^k, 2^(k+1)).
    const int lo = std::max(runStart + 1, 1);
    for (std::size_t k = 0; k < m_window.size(); ++k) {
        std::vector<int>& window = m_window[k];
        std::size_t& head = m_windowHead[k];
        const int span = 1 << k;
        const int enter = q - 1 - span;
        if (enter >= lo) {
            const int cost = m_bestCost[static_cast<std::size_t>(enter)];
            while (window.size() > head && m_bestCost[static_cast<std::size_t>(window.back())] >= cost)
                window.pop_back();
            window.push_back(enter);
        }
        while (window.size() > head && window[head] < q - 2 * span)
            ++head;
        if (window.size() > head) {
            const int p = window[head];
            m_match[static_cast<std::size_t>(q)].Offer(
                m_bestCost[static_cast<std::size_t>(p)] + 9 + 2 * static_cast<int>(k) + 1,
                m_bestNode[static_cast<std::size_t>(p)], q - p, 1, EBlock::NewOffset);
        }
    }
}

void CParse::AddRunArrivals(int end, int runStart)
{
    // Offset o copies from any p in [runStart + o, end - 2] to the end; the
    // cheapest p per o comes from the minimum over the suffixes.
    const int length = end - runStart;
    if (length < 3)
        return;
    m_suffix.assign(static_cast<std::size_t>(length), {kInfinity, -1});
    for (int p = end - 2; p > runStart && p >= 1; --p) {
        std::pair<int, int> here = {
            m_bestCost[static_cast<std::size_t>(p)] + EliasBits(static_cast<unsigned>(end - p - 1)), p};
        const std::pair<int, int>& later = m_suffix[static_cast<std::size_t>(p + 1 - runStart)];
        if (later.first < here.first)
            here = later;
        m_suffix[static_cast<std::size_t>(p - runStart)] = here;
    }
    for (int offset = 1; offset <= std::min(length - 2, kMaxOffset); ++offset) {
        const std::pair<int, int>& from = m_suffix[static_cast<std::size_t>(offset)];
        if (from.second < 0)
            continue;
        AddArrival(end, offset,
                   AddEnd(from.first + 8 + OffsetBits(offset), m_bestNode[static_cast<std::size_t>(from.second)],
                          end - from.second, end, EBlock::NewOffset));
    }
}

void CParse::AddLiteralStates(int q, int cheapest)
{
    m_lits.clear();
    m_litCost.clear();
    // The live offsets whose byte matches here but not the byte before,
    // eight offsets a time: the bytes q - offset for ascending offsets lie
    // ascending in the reversed data, and each live offset has a flag byte
    // of 0x80. An offset's bases, once it has some, never run out.
    const std::uint8_t here = m_data[q];
    const std::uint8_t before = m_data[q - 1];
    // And whether the next byte matches too (never at the last byte).
    const bool hasNext = q + 1 < m_size;
    const std::uint8_t next = hasNext ? m_data[q + 1] : 0;
    const int last = std::min(q, m_liveEnd);
    const std::uint8_t* reversed = m_reversedData.data() + kPadding + (m_size - 1 - q);
    const std::uint8_t* live = m_liveFlag.data();
    m_spots.clear();
    // The lowest value of an offset's bases with the shortest length code
    // bounds every literal from them from below.
    const int least = cheapest - 8 * q - 2;
#if defined(__SSE2__)
    const __m128i hereBytes = _mm_set1_epi8(static_cast<char>(here));
    const __m128i beforeBytes = _mm_set1_epi8(static_cast<char>(before));
    const __m128i nextBytes = _mm_set1_epi8(static_cast<char>(next));
    const unsigned nextMask = hasNext ? 0xFFFFU : 0U;
    const auto equal = [](const std::uint8_t* at, __m128i bytes) {
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), bytes)));
    };
    for (int base = 1; base <= last; base += 16) {
        unsigned hits =
            equal(reversed + base, hereBytes) &
            static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(live + base))));
        if (hits == 0)
            continue;
        // Offset q has no byte before its source (the padding there is no
        // byte of the data).
        unsigned previous = equal(reversed + base + 1, beforeBytes);
        if (q - base < 16)
            previous &= ~(1U << (q - base));
        hits &= ~previous;
        const unsigned pairs = hits & nextMask & equal(reversed + base - 1, nextBytes);
        if (pairs != 0) {
            // A repeat of two bytes or more from a literal above that bound
            // never beats a new offset (below): those offsets are left out
            // here already.
            const __m128i bound = _mm_set1_epi32(least);
            const int* front = m_front.data() + base;
            const auto above = [&](int i) {
                return _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(front + 4 * i)), bound);
            };
            const __m128i words =
                _mm_packs_epi16(_mm_packs_epi32(above(0), above(1)), _mm_packs_epi32(above(2), above(3)));
            hits &= ~(pairs & static_cast<unsigned>(_mm_movemask_epi8(words)));
        }
        for (; hits != 0; hits &= hits - 1) {
            const int bit = LowestBit(hits);
            const int offset = base + bit;
            if (offset <= last)
                m_spots.push_back(2 * offset + static_cast<int>((pairs >> bit) & 1));
        }
    }
#else
    const std::uint64_t broadcast = 0x0101010101010101ULL * here;
    const std::uint64_t broadcastBefore = 0x0101010101010101ULL * before;
    const std::uint64_t broadcastNext = 0x0101010101010101ULL * next;
    const std::uint64_t nextMask = hasNext ? ~0ULL : 0;
    for (int base = 1; base <= last; base += 8) {
        std::uint64_t hits = EqualBytes(Load(reversed + base), broadcast) & Load(live + base);
        if (hits == 0)
            continue;
        std::uint64_t previous = EqualBytes(Load(reversed + 1 + base), broadcastBefore);
        if (q - base < 8)
            previous &= ~(0x80ULL << (8 * (q - base)));
        hits &= ~previous;
        const std::uint64_t pairs = hits & nextMask & EqualBytes(Load(reversed - 1 + base), broadcastNext);
        for (; hits != 0; hits &= hits - 1) {
            const int byte = LowestByte(hits);
            const int offset = base + byte;
            if (offset <= last)
                m_spots.push_back(2 * offset + static_cast<int>((pairs >> (8 * byte + 7)) & 1));
        }
    }
#endif
    const std::size_t spots = m_spots.size();
    for (std::size_t i = 0; i < spots; ++i) {
        const int offset = m_spots[i] >> 1;
        const bool pair = (m_spots[i] & 1) != 0;
        const int above = m_front[static_cast<std::size_t>(offset)] - least;
        if (above > 0) {
            if (pair)
                continue;
            // The same test as below on the bound: fewer one-byte matches
            // than the bound needs are fewer than the excess needs.
            if (!SinglesMayPay(q, offset, above))
                continue;
        }
        const SLiteral lit = OffsetLiteral(offset, q);
        const int excess = lit.cost - cheapest;
        if (excess > RepeatSaving(offset)) {
            if (pair)
                continue;
            if (!SinglesMayPay(q, offset, excess - RepeatSaving(offset)))
                continue;
        }
        m_lits.push_back({offset, AddNode(NodeOf(*lit.from, offset), q - lit.from->pos, offset, EBlock::Literal)});
        m_litCost.push_back(lit.cost);
    }
}

int CParse::Run(std::vector<CZx0Packer::SBlock>& blocks)
{
    const int n = m_size;
    // The start: a literal without its flag bit, the last offset 1.
    const int start = AddNode(-1, 0, 1, EBlock::Repeat);
    m_match[0].Offer(-1, -1, 0, 1, EBlock::Repeat);
    int bestNode = start;
    int bestCost = 0;
    int runStart = 0;  // of the run of one byte that q-1 is in
    for (int q = 0; q <= n; ++q) {
        if (q >= 2) {
            if (m_data[q - 1] != m_data[q - 2]) {
                runStart = q - 1;
                for (std::size_t k = 0; k < m_window.size(); ++k) {
                    m_window[k].clear();
                    m_windowHead[k] = 0;
                }
            }
            AddRunMatches(q, runStart);
            if (q == n || m_data[q] != m_data[q - 1])
                AddRunArrivals(q, runStart);
        }
        // The states ending in a match here.
        const SBest& m = m_match[static_cast<std::size_t>(q)];
        int matchNode = -1;
        if (q == 0)
            matchNode = start;
        else if (m.cost < kInfinity)
            matchNode = AddNode(m.parent, m.length, m.offset, m.kind);
        // The cheapest literal ending here; the cheapest state of both kinds.
        const SLiteral anyLit = BestLiteral(m_anyBases, q);
        const int literalBest = anyLit.cost;
        if (anyLit.from != nullptr && literalBest <= m.cost) {
            bestCost = literalBest;
            bestNode = AddNode(anyLit.from->link, q - anyLit.from->pos, 0, EBlock::Literal);
        } else {
            bestCost = m.cost;
            bestNode = matchNode;
        }
        m_bestCost[static_cast<std::size_t>(q)] = bestCost;
        m_bestNode[static_cast<std::size_t>(q)] = bestNode;
        if (q == n)
            break;
        // Literal states that may repeat their offset here.
        if (q > 0)
            AddLiteralStates(q, bestCost);
        // Match states from here on literals.
        if (matchNode >= 0)
            AddBase(m_anyBases, {q, m.cost - 8 * q, matchNode}, m_spread);
        if (q == 0) {
            m_newest[1] = {0, -1, start};
            m_front[1] = -1 - RepeatSaving(1);
            MarkLive(1);
        }
        // Match states that arrive here, the cheapest per offset. Offsets
        // that arrive together share their copy. The latest found are
        // taken first; of equal states the first taken stays.
        std::vector<SArrival>& arrivals = m_arrive[static_cast<std::size_t>(q)];
        for (auto it = arrivals.rbegin(); it != arrivals.rend(); ++it) {
            const SArrival& a = *it;
            const SCopy& copy = m_copies[static_cast<std::size_t>(a.copy)];
            const int value = copy.cost - 8 * q;
            if (copy.full) {
                AddOffsetBase(a.offset, q, value, a.copy);
                continue;
            }
            const int last = std::max(a.last, a.offset);
            for (int offset = a.offset; offset <= last; ++offset)
                AddOffsetBase(offset, q, value + OffsetBits(offset), a.copy);
        }
        // The room of a spent list is kept for another position, unless it
        // grew large for one busy position: that goes back to the heap.
        if (arrivals.capacity() > kSpareRoom) {
            std::vector<SArrival>().swap(arrivals);
        } else if (arrivals.capacity() != 0) {
            arrivals.clear();
            m_spare.emplace_back();
            m_spare.back().swap(arrivals);
        }
        // Repeats from the literal states.
        for (std::size_t i = 0; i < m_lits.size(); ++i) {
            const int offset = m_lits[i].first;
            const int node = m_lits[i].second;
            const int cost = m_litCost[i];
            const int length = MatchLength(q, q - offset);
            for (int l = 1; l <= length; ++l)
                m_match[static_cast<std::size_t>(q + l)].Offer(cost + RepeatBits(l), node, l, offset, EBlock::Repeat);
            AddArrival(q + length, offset, AddEnd(cost + RepeatBits(length), node, length, q + length, EBlock::Repeat));
        }
        // New offsets from the cheapest state (the first block is a literal).
        if (q > 0)
            AddMatches(q, m_data[q] == m_data[q - 1] ? runStart : q);
        if (q + 1 < n) {
            const int group = m_groupOf[static_cast<std::size_t>(q)];
            m_chain[static_cast<std::size_t>(q)] = m_groupHead[static_cast<std::size_t>(group)];
            m_groupHead[static_cast<std::size_t>(group)] = q;
        }
    }
    // The blocks from the end back.
    blocks.clear();
    for (int node = bestNode; node != start; node = m_nodes[static_cast<std::size_t>(node)].parent) {
        const SNode& s = m_nodes[static_cast<std::size_t>(node)];
        blocks.push_back({s.kind, s.length, s.offset});
    }
    std::reverse(blocks.begin(), blocks.end());
    return bestCost + kEndBits;
}

}  // namespace

std::size_t CZx0Packer::Parse(const std::uint8_t* data, std::size_t size, std::vector<SBlock>& blocks)
{
    if (size == 0)
        throw std::invalid_argument("a ZX0 stream needs at least one byte");
    if (size > static_cast<std::size_t>(INT_MAX / 16))
        throw std::length_error("too many bytes for one ZX0 stream");
    CParse parse(data, static_cast<int>(size));
    return static_cast<std::size_t>(parse.Run(blocks));
}

namespace {

// Bits most significant first into bytes taken from the stream when the
// last one is full; whole bytes go to the stream in between.
class CBitSink {
public:
    explicit CBitSink(std::vector<std::uint8_t>& out) : m_out(out) {}

    void Bit(bool bit)
    {
        if (m_mask == 0) {
            m_mask = 0x80;
            m_at = m_out.size();
            m_out.push_back(0);
        }
        if (bit)
            m_out[m_at] = static_cast<std::uint8_t>(m_out[m_at] | m_mask);
        m_mask >>= 1;
    }
    void Byte(std::uint8_t byte) { m_out.push_back(byte); }

private:
    std::vector<std::uint8_t>& m_out;
    std::size_t m_at = 0;
    unsigned m_mask = 0;
};

// The interlaced Elias code of `value` as bits: a marker before each value
// bit below the leading 1, a closing marker at the end. `backwards` swaps
// the markers, `invert` the value bits.
void EliasCode(unsigned value, bool backwards, bool invert, std::vector<bool>& bits)
{
    bits.clear();
    for (int bit = BitLength(value) - 2; bit >= 0; --bit) {
        bits.push_back(backwards);
        bits.push_back((((value >> bit) & 1U) != 0) != invert);
    }
    bits.push_back(!backwards);
}

}  // namespace

void CZx0Packer::Write(const std::uint8_t* data, const std::vector<SBlock>& blocks,
                       std::vector<std::uint8_t>& out) const
{
    const bool backwards = m_format == EZx0Format::Backwards;
    const bool invert = m_format == EZx0Format::Current;
    CBitSink sink(out);
    std::vector<bool> bits;
    auto elias = [&](unsigned value, bool inverted) {
        EliasCode(value, backwards, inverted, bits);
        for (bool b : bits)
            sink.Bit(b);
    };
    std::size_t at = 0;
    bool first = true;
    for (const SBlock& block : blocks) {
        switch (block.kind) {
        case EBlock::Literal:
            if (!first)
                sink.Bit(false);
            elias(static_cast<unsigned>(block.length), false);
            for (int i = 0; i < block.length; ++i)
                sink.Byte(data[at + static_cast<std::size_t>(i)]);
            break;
        case EBlock::Repeat:
            sink.Bit(false);
            elias(static_cast<unsigned>(block.length), false);
            break;
        case EBlock::NewOffset: {
            sink.Bit(true);
            const unsigned low = static_cast<unsigned>(block.offset - 1) % 128;
            elias(static_cast<unsigned>(block.offset - 1) / 128 + 1, invert);
            // The offset's low byte carries the first bit of the length code.
            EliasCode(static_cast<unsigned>(block.length - 1), backwards, false, bits);
            const unsigned lsb = backwards ? low : 127 - low;
            sink.Byte(static_cast<std::uint8_t>(lsb << 1 | (bits[0] ? 1U : 0U)));
            for (std::size_t i = 1; i < bits.size(); ++i)
                sink.Bit(bits[i]);
            break;
        }
        }
        first = false;
        at += static_cast<std::size_t>(block.length);
    }
    sink.Bit(true);
    elias(256, invert);
}

void CZx0Packer::Pack(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out)
{
    const std::uint8_t* input = data;
    if (m_format == EZx0Format::Backwards) {
        m_reversed.assign(data, data + size);
        std::reverse(m_reversed.begin(), m_reversed.end());
        input = m_reversed.data();
    }
    m_bits = Parse(input, size, m_blocks);
    const std::size_t start = out.size();
    Write(input, m_blocks, out);
    if (m_format == EZx0Format::Backwards)
        std::reverse(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
}
