#include "pack/Zx0Parse.h"

#include <algorithm>

#include "common/Bits.h"
#include "pack/Zx0Segment.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

CZx0Parse::CZx0Parse(const std::uint8_t* data, int size, std::size_t room)
    : m_data(data),
      m_size(size),
      m_sources(data, size),
      m_greedy(data, size),
      m_starts(size),
      m_updateHead(static_cast<std::size_t>(size) + 1, -1),
      m_copyAt(static_cast<std::size_t>(size) + 1, {-1, -1}),
      m_match(static_cast<std::size_t>(size) + 1),
      m_arrive(static_cast<std::size_t>(size) + 1),
      m_bestCost(static_cast<std::size_t>(size) + 1, CZx0Cost::kInfinity),
      m_bestNode(static_cast<std::size_t>(size) + 1, -1),
      m_window(static_cast<std::size_t>(CZx0Cost::BitLength(static_cast<unsigned>(size)) + 1)),
      m_windowHead(m_window.size(), 0)
{
    // What may be made between two collections: all that a screen makes
    // (about 25 nodes and 15 copies a byte), and for larger inputs a few a
    // byte, at least some megabytes' worth.
    const std::size_t bytes = static_cast<std::size_t>(size);
    m_nodeRoom = room != 0 ? room : std::max<std::size_t>(bytes * 4, std::min<std::size_t>(bytes * 32, kNodeRoom));
    m_copyRoom = room != 0 ? room : std::max<std::size_t>(bytes * 2, std::min<std::size_t>(bytes * 16, kCopyRoom));
    m_nodeLimit = m_nodeRoom;
    m_copyLimit = m_copyRoom;
}

int CZx0Parse::NewCopy(int p, int end, int cost, int parent)
{
    const int copy = NewRecord(cost, parent, end - p, end, 0, EStep::NewOffset, false);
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

void CZx0Parse::AddMatches(int p, int runStart)
{
    if (p + 1 >= m_size)
        return;
    const int fromCost = m_bestCost[static_cast<std::size_t>(p)];
    const int fromNode = m_bestNode[static_cast<std::size_t>(p)];
    // A copy that started before p ends where it ends: from p it costs less
    // only where its length code gets shorter (the cheapest state never
    // gets cheaper further on), and those places were noted when it was
    // found (doc/zx0-parse.md, F1 and F2).
    for (int u = m_updateHead[static_cast<std::size_t>(p)]; u >= 0;) {
        const SUpdate& update = m_updates[static_cast<std::size_t>(u)];
        SCopy& copy = m_copies[static_cast<std::size_t>(update.copy)];
        const int length = copy.end - p;
        const int cost = fromCost + 8 + CZx0Cost::EliasBits(static_cast<unsigned>(length - 1));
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
        covered = m_sources.Run(p);
    // Only the copies that start here: a source whose byte before matches
    // the one before p continues a copy found before.
    const int before = m_data[p - 1];
    const int pair = m_data[p] << 8 | m_data[p + 1];
    // Where both bytes are one byte, so are the source's: two runs of it
    // match up to the shorter, and past it only when both end together.
    const bool runs = m_data[p] == m_data[p + 1];
    const int run = m_sources.Run(p);
    for (int g = m_sources.PairFirst(pair); g >= 0; g = m_sources.GroupNext(g)) {
        if (m_sources.GroupBefore(g) == before)
            continue;
        // The inside of earlier runs of p's byte, when p starts a run of
        // it: every source there with more of the byte after it than p has
        // copies p's run and no more, so those offsets arrive together.
        const bool inside = runs && m_sources.GroupBefore(g) == m_data[p];
        for (int place = m_sources.NewestPlace(g), x = m_sources.At(place); x >= 0 && p - x <= CZx0Cost::kMaxOffset;) {
            const auto single = [&](int offset, int length) {
                const int offsetBits = CZx0Cost::OffsetBits(offset);
                NoteClassEnd((offsetBits - 1) / 2, p + length, offset);
                AddArrival(p + length, offset, CopyTo(p, p + length, fromCost, fromNode));
            };
            if (inRun && x >= runStart) {
                x = m_sources.At(--place);
                continue;
            }
            if (inside) {
                const int low = std::max(m_sources.RunStart(x) + 1, p - CZx0Cost::kMaxOffset);
                const int runEnd = x + m_sources.RunAt(place);
                const int longer = std::min(x, runEnd - run - 1);  // the last source with more of the byte
                for (int y = x; y > std::max(longer, low - 1); --y) {
                    const int rest = runEnd - y;
                    single(p - y, rest < run ? rest : run + m_sources.MatchLength(p + run, y + run));
                }
                if (longer >= low) {
                    // Offsets p - longer to p - low, the lowest of each class.
                    const int first = p - longer;
                    const int last = p - low;
                    for (int cls = CZx0Cost::ClassOf(first); cls <= CZx0Cost::ClassOf(last); ++cls)
                        NoteClassEnd(cls, p + run, std::max(first, 128 * ((1 << cls) - 1) + 1));
                    AddArrival(p + run, first, CopyTo(p, p + run, fromCost, fromNode), last);
                }
                place = m_sources.PlaceOf(low) - 1;
                x = m_sources.At(place);
                continue;
            }
            int length = run;
            if (!runs) {
                length = m_sources.MatchLength(p, x);
            } else if (m_sources.RunAt(place) != run) {
                length = std::min(run, m_sources.RunAt(place));
            } else {
                length += m_sources.MatchLength(p + run, x + run);
            }
            single(p - x, length);
            x = m_sources.At(--place);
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
            m_match[static_cast<std::size_t>(y)].Offer(fromCost + CZx0Cost::NewOffsetBits(offset, y - p), fromNode,
                                                       y - p, offset, EStep::NewOffset);
        m_classOffered[cls] = std::max(m_classOffered[cls], end);
        for (int length = 2; p + length <= std::min(end, fresh); length *= 2)
            if (length > covered)
                m_match[static_cast<std::size_t>(p + length)].Offer(fromCost + CZx0Cost::NewOffsetBits(offset, length),
                                                                    fromNode, length, offset, EStep::NewOffset);
    }
}

void CZx0Parse::AddRunMatches(int q, int runStart)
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
                m_bestNode[static_cast<std::size_t>(p)], q - p, 1, EStep::NewOffset);
        }
    }
}

void CZx0Parse::AddRunArrivals(int end, int runStart)
{
    // Offset o copies from any p in [runStart + o, end - 2] to the end; the
    // cheapest p per o comes from the minimum over the suffixes.
    const int length = end - runStart;
    if (length < 3)
        return;
    m_suffix.assign(static_cast<std::size_t>(length), {CZx0Cost::kInfinity, -1});
    for (int p = end - 2; p > runStart && p >= 1; --p) {
        std::pair<int, int> here = {
            m_bestCost[static_cast<std::size_t>(p)] + CZx0Cost::EliasBits(static_cast<unsigned>(end - p - 1)), p};
        const std::pair<int, int>& later = m_suffix[static_cast<std::size_t>(p + 1 - runStart)];
        if (later.first < here.first)
            here = later;
        m_suffix[static_cast<std::size_t>(p - runStart)] = here;
    }
    for (int offset = 1; offset <= std::min(length - 2, CZx0Cost::kMaxOffset); ++offset) {
        const std::pair<int, int>& from = m_suffix[static_cast<std::size_t>(offset)];
        if (from.second < 0)
            continue;
        AddArrival(end, offset,
                   AddEnd(from.first + 8 + CZx0Cost::OffsetBits(offset),
                          m_bestNode[static_cast<std::size_t>(from.second)], end - from.second, end, EStep::NewOffset));
    }
}

void CZx0Parse::AddLiteralStates(int q, int cheapest)
{
    m_lits.clear();
    // The live offsets whose byte matches here but not the byte before,
    // eight offsets a time: the bytes q - offset for ascending offsets lie
    // ascending in the reversed data, and each live offset has a flag byte
    // of 0x80. An offset's bases, once it has some, never run out. Which
    // states are kept: doc/zx0-parse.md, F4 and F6.
    const std::uint8_t here = m_data[q];
    const std::uint8_t before = m_data[q - 1];
    // And whether the next byte matches too (never at the last byte).
    const bool hasNext = q + 1 < m_size;
    const std::uint8_t next = hasNext ? m_data[q + 1] : 0;
    const int last = std::min(q, m_starts.LiveEnd());
    const std::uint8_t* reversed = m_sources.Reversed(q);
    const std::uint8_t* live = m_starts.Live();
    m_spots.clear();
    // The lowest value of an offset's bases with the shortest length code
    // bounds every literal from them from below.
    const int least = cheapest - 8 * q - 2;
    // Offsets marked as falling short (F8) are left out while the cheapest
    // state less the quick parse's bits stays below their mark.
    const int quick = m_greedy.Before(q);
    const bool marks = quick >= 0;
    const int level = marks ? cheapest - quick : 0;
#if defined(__SSE2__)
    const __m128i hereBytes = _mm_set1_epi8(static_cast<char>(here));
    const __m128i beforeBytes = _mm_set1_epi8(static_cast<char>(before));
    const __m128i nextBytes = _mm_set1_epi8(static_cast<char>(next));
    const unsigned nextMask = hasNext ? 0xFFFFU : 0U;
    // The eight bytes after q, where they are all in the data.
    const bool near = q + 8 < m_size;
    __m128i aheadBytes[8];
    for (int i = 0; i < 8; ++i)
        aheadBytes[i] = _mm_set1_epi8(static_cast<char>(near ? m_data[q + 1 + i] : 0));
    const auto equal = [](const std::uint8_t* at, __m128i bytes) {
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), bytes)));
    };
    // Sixteen offsets' tests, four at a time (part(i) for offsets 4i to
    // 4i + 3, all bits set where one holds), as one bit each.
    const auto sixteen = [](const auto& part) {
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(part(0), part(1)), _mm_packs_epi32(part(2), part(3)))));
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
        // Whether the fronts of offsets base + 4i to base + 4i + 3 lie above
        // `bound`.
        const int* front = m_starts.Fronts() + base;
        const auto frontAbove = [front](int i, __m128i bound) {
            return _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(front + 4 * i)), bound);
        };
        if (pairs != 0) {
            // A repeat of two bytes or more from a literal above that bound
            // never beats a new offset (below): those offsets are left out
            // here already.
            const __m128i bound = _mm_set1_epi32(least);
            hits &= ~(pairs & sixteen([&](int i) { return frontAbove(i, bound); }));
        }
        if (marks && (hits & ~pairs) != 0) {
            const __m128i at = _mm_set1_epi32(q);
            const __m128i below = _mm_set1_epi32(level);
            const int* ends = m_starts.DeadEnds() + base;
            const int* limits = m_starts.DeadLimits() + base;
            const auto dead = [&](int i) {
                const __m128i end = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ends + 4 * i));
                const __m128i limit = _mm_loadu_si128(reinterpret_cast<const __m128i*>(limits + 4 * i));
                return _mm_and_si128(_mm_cmpgt_epi32(end, at), _mm_cmpgt_epi32(limit, below));
            };
            hits &= ~(~pairs & sixteen(dead));
        }
        // The one-byte matches up to a two-byte match within the next eight
        // bytes, for the offsets whose bound is above what one repeat saves:
        // where one is found, a state whose lowest literal is above what k
        // of them can save (at most 6 k + 2 bits) is left out here already
        // (F6).
        const unsigned singles = hits & ~pairs;
        const __m128i one = _mm_set1_epi32(least + CZx0Cost::kOneRepeatBits);
        const unsigned counted =
            singles != 0 && near ? singles & sixteen([&](int i) { return frontAbove(i, one); }) : 0U;
        if (counted != 0) {
            __m128i open = _mm_set1_epi8(-1);
            __m128i count = _mm_setzero_si128();
            __m128i match =
                _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(reversed + base)), hereBytes);
            for (int i = 0; i < 8; ++i) {
                const __m128i after = _mm_cmpeq_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(reversed + base - i - 1)), aheadBytes[i]);
                open = _mm_andnot_si128(_mm_and_si128(match, after), open);
                count = _mm_sub_epi8(count, _mm_and_si128(match, open));
                match = after;
            }
            const unsigned found = counted & ~static_cast<unsigned>(_mm_movemask_epi8(open));
            if (found != 0) {
                const __m128i zero = _mm_setzero_si128();
                const auto saving = [](__m128i k) {
                    return _mm_add_epi16(_mm_mullo_epi16(k, _mm_set1_epi16(6)), _mm_set1_epi16(2));
                };
                const __m128i low = saving(_mm_unpacklo_epi8(count, zero));
                const __m128i high = saving(_mm_unpackhi_epi8(count, zero));
                const auto beyond = [&](int i) {
                    const __m128i half = i < 2 ? low : high;
                    const __m128i most = (i & 1) == 0 ? _mm_unpacklo_epi16(half, zero) : _mm_unpackhi_epi16(half, zero);
                    return frontAbove(i, _mm_add_epi32(most, _mm_set1_epi32(least)));
                };
                hits &= ~(found & sixteen(beyond));
            }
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
        std::uint64_t hits =
            CZx0Sources::EqualBytes(CZx0Sources::Load(reversed + base), broadcast) & CZx0Sources::Load(live + base);
        if (hits == 0)
            continue;
        std::uint64_t previous = CZx0Sources::EqualBytes(CZx0Sources::Load(reversed + 1 + base), broadcastBefore);
        if (q - base < 8)
            previous &= ~(0x80ULL << (8 * (q - base)));
        hits &= ~previous;
        const std::uint64_t pairs =
            hits & nextMask & CZx0Sources::EqualBytes(CZx0Sources::Load(reversed - 1 + base), broadcastNext);
        for (; hits != 0; hits &= hits - 1) {
            const int byte = CZx0Sources::LowestByte(hits);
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
#if !defined(__SSE2__)
        if (!pair && marks && m_starts.Dead(offset, q, level))
            continue;
#endif
        // The test below first on the bound, which is no higher than the
        // excess: fewer one-byte matches than the bound needs are fewer than
        // the excess needs. (Where two bytes match, an offset above the
        // bound has been left out already, or fails the test below.)
        const int above = m_starts.Front(offset) - least;
        if (!pair && above > CZx0Cost::kOneRepeatBits &&
            (!m_sources.SinglesMayPay(q, offset, above) || MarkIfBehind(q, offset, above, level)))
            continue;
        const SZx0Literal lit = m_starts.Literal(offset, q);
        const int excess = lit.cost - cheapest - CZx0Cost::RepeatSaving(offset);
        // At a two-byte match a state is kept within what a repeat saves, at
        // one byte within what one one-byte repeat saves, and past that
        // where enough one-byte repeats follow.
        if (excess > (pair ? 0 : CZx0Cost::kOneRepeatBits) &&
            (pair || !m_sources.SinglesMayPay(q, offset, excess) || MarkIfBehind(q, offset, excess, level)))
            continue;
        // Written field by field where it lies: a record put together
        // first and copied would be read back whole before its parts are
        // stored, which stalls on every state.
        const int parent = NodeOf(*lit.from, offset);
        SLiteralState& state = m_lits.emplace_back();
        state.offset = offset;
        state.parent = parent;
        state.literal = q - lit.from->pos;
        state.cost = lit.cost;
        state.pair = pair;
    }
}

void CZx0Parse::TakeArrivals(int q)
{
    // Match states that arrive here, the cheapest per offset. Offsets
    // that arrive together share their copy. The latest found are
    // taken first; of equal states the first taken stays (doc/zx0-parse.md,
    // F5 and F7).
    std::vector<SArrival>& arrivals = m_arrive[static_cast<std::size_t>(q)];
    for (auto it = arrivals.rbegin(); it != arrivals.rend(); ++it) {
        const SArrival& a = *it;
        const SCopy& copy = m_copies[static_cast<std::size_t>(a.copy)];
        const int value = copy.cost - 8 * q;
        if (copy.full) {
            m_starts.Add(a.offset, q, value, ~a.copy);
            continue;
        }
        const int last = std::max(a.last, a.offset);
        for (int offset = a.offset; offset <= last; ++offset)
            m_starts.Add(offset, q, value + CZx0Cost::OffsetBits(offset), ~a.copy);
    }
    // The room of a spent list is kept for another position; of one that
    // grew large for a busy position, only a few, the rest goes back to the
    // heap.
    if (arrivals.capacity() > kSpareRoom) {
        if (m_large.size() < kLargeLists && arrivals.capacity() <= kLargeRoom) {
            arrivals.clear();
            m_large.emplace_back();
            m_large.back().swap(arrivals);
        } else {
            std::vector<SArrival>().swap(arrivals);
        }
    } else if (arrivals.capacity() != 0) {
        arrivals.clear();
        m_spare.emplace_back();
        m_spare.back().swap(arrivals);
    }
}

void CZx0Parse::MoveToLarge(std::vector<SArrival>& here)
{
    if (m_large.back().capacity() <= here.capacity())
        return;
    std::vector<SArrival> large = std::move(m_large.back());
    m_large.pop_back();
    large.assign(here.begin(), here.end());
    here.swap(large);
    // The small room goes back with the spent lists.
    large.clear();
    m_spare.push_back(std::move(large));
}

void CZx0Parse::Collect(int q)
{
    const std::size_t from = static_cast<std::size_t>(q);
    const std::size_t ends = static_cast<std::size_t>(m_size) + 1;
    // The copies that arrivals, pending updates and literal starts hold.
    std::vector<int>& copyTo = m_renumber;
    copyTo.assign(m_copies.size(), -1);
    for (std::size_t y = from; y < ends; ++y) {
        for (const SArrival& a : m_arrive[y])
            copyTo[static_cast<std::size_t>(a.copy)] = 0;
        for (int u = m_updateHead[y]; u >= 0; u = m_updates[static_cast<std::size_t>(u)].next)
            copyTo[static_cast<std::size_t>(m_updates[static_cast<std::size_t>(u)].copy)] = 0;
    }
    m_starts.ForEachBase([&copyTo](SZx0Base& b) {
        if (b.link < 0)
            copyTo[static_cast<std::size_t>(~b.link)] = 0;
    });
    std::size_t kept = 0;
    for (std::size_t c = 0; c < m_copies.size(); ++c)
        if (copyTo[c] == 0) {
            copyTo[c] = static_cast<int>(kept);
            m_copies[kept++] = m_copies[c];
        }
    m_copies.shrink(kept);
    for (std::size_t y = from; y < ends; ++y) {
        for (SArrival& a : m_arrive[y])
            a.copy = copyTo[static_cast<std::size_t>(a.copy)];
        for (int u = m_updateHead[y]; u >= 0; u = m_updates[static_cast<std::size_t>(u)].next) {
            SUpdate& update = m_updates[static_cast<std::size_t>(u)];
            update.copy = copyTo[static_cast<std::size_t>(update.copy)];
        }
    }
    m_starts.ForEachBase([&copyTo](SZx0Base& b) {
        if (b.link < 0)
            b.link = ~copyTo[static_cast<std::size_t>(~b.link)];
    });
    // The nodes those copies, the literal starts, the cheapest state of
    // every position and the match states offered ahead hold, and their
    // paths back, each with the count of what holds it: a node's parent was
    // made before it, so one sweep down counts them all.
    std::vector<int>& nodeTo = m_renumber;
    nodeTo.assign(m_nodes.size(), 0);
    const auto hold = [&nodeTo](int node) {
        if (node >= 0)
            ++nodeTo[static_cast<std::size_t>(node)];
    };
    // What holds a path, counted here and renumbered below: one list, so
    // that the two cannot go apart.
    const auto eachRoot = [&](const auto& visit) {
        for (std::size_t p = 0; p < from; ++p)
            visit(m_bestNode[p]);
        for (std::size_t y = from; y < ends; ++y)
            visit(m_match[y].parent);
        for (std::size_t c = 0; c < m_copies.size(); ++c)
            visit(m_copies[c].parent);
        m_starts.ForEachBase([&visit](SZx0Base& b) { visit(b.link); });
        for (SZx0Base& b : m_anyBases)
            visit(b.link);
    };
    hold(0);
    eachRoot(hold);
    std::size_t live = 0;
    for (std::size_t i = m_nodes.size(); i-- > 0;)
        if (nodeTo[i] > 0) {
            hold(m_nodes[i].parent);
            ++live;
        }
    if (live > m_nodeRoom)
        FoldChains();
    kept = 0;
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        if (nodeTo[i] > 0) {
            nodeTo[i] = static_cast<int>(kept);
            SNode node = m_nodes[i];
            if (node.parent >= 0)
                node.parent = nodeTo[static_cast<std::size_t>(node.parent)];
            m_nodes[kept++] = node;
        }
    m_nodes.shrink(kept);
    const auto renumber = [&nodeTo](int& node) {
        if (node >= 0)
            node = nodeTo[static_cast<std::size_t>(node)];
    };
    eachRoot(renumber);
    m_nodeLimit = m_nodes.size() + std::max(m_nodeRoom, m_nodes.size() / 2);
    m_copyLimit = m_copies.size() + std::max(m_copyRoom, m_copies.size() / 2);
}

int CZx0Parse::ChainOffset(int node) const
{
    for (;;) {
        const SNode& s = m_nodes[static_cast<std::size_t>(node)];
        if (node == 0)
            return 1;  // the start's offset
        if (s.Kind() == EStep::NewOffset || s.Kind() == EStep::Segment)
            return s.Extra();
        if (s.Kind() != EStep::LiteralRepeat)
            return -1;
        node = s.parent;
    }
}

void CZx0Parse::FoldChains()
{
    // A step of literal and repeat, or a folded row of them, that only the
    // next such step holds becomes part of that one.
    std::vector<int>& holders = m_renumber;
    const auto chained = [](EStep kind) { return kind == EStep::LiteralRepeat || kind == EStep::Segment; };
    for (std::size_t i = 1; i < m_nodes.size(); ++i) {
        SNode& node = m_nodes[i];
        if (holders[i] == 0 || !chained(node.Kind()))
            continue;
        const std::size_t p = static_cast<std::size_t>(node.parent);
        const SNode& parent = m_nodes[p];
        if (p == 0 || holders[p] != 1 || !chained(parent.Kind()))
            continue;
        const int offset = ChainOffset(node.parent);
        if (offset < 0)
            continue;
        const int length = Span(parent) + Span(node);
        node = {parent.parent, length, static_cast<int>(EStep::Segment) << 28 | offset};
        holders[p] = 0;
    }
}

int CZx0Parse::Run(std::vector<SZx0Block>& blocks)
{
    const int n = m_size;
    // The start: a literal without its flag bit, the last offset 1.
    const int start = AddNode(-1, 0, 1, EStep::Repeat);
    m_match[0].Offer(-1, -1, 0, 1, EStep::Repeat);
    int bestNode = start;
    int bestCost = 0;
    int runStart = 0;  // of the run of one byte that q-1 is in
    for (int q = 0; q <= n; ++q) {
        if (ShouldCollect())
            Collect(q);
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
        else if (m.cost < CZx0Cost::kInfinity)
            matchNode = AddNode(m.parent, m.length, m.extra, m.kind);
        // The cheapest literal ending here; the cheapest state of both kinds.
        const SZx0Literal anyLit = CZx0LiteralStarts::Best(m_anyBases, q);
        const int literalBest = anyLit.cost;
        if (anyLit.from != nullptr && literalBest <= m.cost) {
            bestCost = literalBest;
            bestNode = AddNode(anyLit.from->link, q - anyLit.from->pos, 0, EStep::Literal);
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
            CZx0LiteralStarts::Add(m_anyBases, {q, m.cost - 8 * q, matchNode}, m_starts.Spread());
        if (q == 0)
            m_starts.AddStart(start);
        TakeArrivals(q);
        // Repeats from the literal states.
        for (const SLiteralState& lit : m_lits) {
            const int length = lit.pair ? m_sources.MatchLength(q, q - lit.offset) : 1;
            for (int l = 1; l <= length; ++l)
                m_match[static_cast<std::size_t>(q + l)].Offer(lit.cost + CZx0Cost::RepeatBits(l), lit.parent, l,
                                                               lit.literal, EStep::LiteralRepeat);
            if (length == 1) {
                // No other state of this offset ends at q + 1 (a longer copy
                // of it would cover q - 1, where its bytes differ), and none
                // of its states is looked at there (q + 1 does not match):
                // the state goes to the literal starts at once.
                const int node = AddNode(lit.parent, 1, lit.literal, EStep::LiteralRepeat);
                m_starts.Add(lit.offset, q + 1, lit.cost + CZx0Cost::RepeatBits(1) - 8 * (q + 1), node);
                continue;
            }
            AddArrival(q + length, lit.offset,
                       AddEnd(lit.cost + CZx0Cost::RepeatBits(length), lit.parent, length, q + length,
                              EStep::LiteralRepeat, lit.literal));
        }
        // New offsets from the cheapest state (the first block is a literal).
        if (q > 0)
            AddMatches(q, m_data[q] == m_data[q - 1] ? runStart : q);
        if (q + 1 < n)
            m_sources.Add(q);
    }
    // The blocks from the end back.
    blocks.clear();
    CZx0Segment segment(m_data);
    int end = n;
    for (int node = bestNode; node != start; node = m_nodes[static_cast<std::size_t>(node)].parent) {
        const SNode& s = m_nodes[static_cast<std::size_t>(node)];
        end -= Span(s);
        switch (s.Kind()) {
        case EStep::Segment:
            segment.Blocks(end, end + s.length, s.Extra(), blocks);
            break;
        case EStep::Literal:
            blocks.push_back({EZx0Block::Literal, s.length, 0});
            break;
        case EStep::Repeat:
            blocks.push_back({EZx0Block::Repeat, s.length, 0});
            break;
        case EStep::NewOffset:
            blocks.push_back({EZx0Block::NewOffset, s.length, s.Extra()});
            break;
        case EStep::LiteralRepeat:
            blocks.push_back({EZx0Block::Repeat, s.length, 0});
            blocks.push_back({EZx0Block::Literal, s.Extra(), 0});
            break;
        }
    }
    std::reverse(blocks.begin(), blocks.end());
    return bestCost + CZx0Cost::kEndBits;
}
