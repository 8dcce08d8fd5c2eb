#include "pack/Zx0Sources.h"

#include <algorithm>

#include "pack/Zx0Cost.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

CZx0Sources::CZx0Sources(const std::uint8_t* data, int size)
    : m_data(data),
      m_size(size),
      m_run(static_cast<std::size_t>(size) + 1, 0),
      m_runStart(static_cast<std::size_t>(size) + 1, 0),
      m_groupOf(static_cast<std::size_t>(size), -1),
      m_placeOf(static_cast<std::size_t>(size), -1),
      m_pairFirst(65536, -1),
      m_counts(static_cast<std::size_t>(std::min(size, CZx0Cost::kMaxOffset)) + 1),
      m_reversed(static_cast<std::size_t>(size) + 2 * kPadding, 0)
{
    std::reverse_copy(data, data + size, m_reversed.begin() + kPadding);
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
                groupIn[slot] = static_cast<int>(m_groupNewest.size());
                m_groupNewest.push_back(0);
                m_groupBefore.push_back(before);
                m_groupNext.push_back(m_pairFirst[static_cast<std::size_t>(pair)]);
                m_pairFirst[static_cast<std::size_t>(pair)] = groupIn[slot];
            }
            m_groupOf[static_cast<std::size_t>(i)] = groupIn[slot];
            ++m_groupNewest[static_cast<std::size_t>(groupIn[slot])];
        }
        // Each group's places: a -1, then its positions in order; the
        // newest place starts at the -1.
        std::size_t place = 0;
        for (int& newest : m_groupNewest) {
            const int members = newest;
            newest = static_cast<int>(place);
            place += static_cast<std::size_t>(members) + 1;
        }
        m_members.assign(place, -1);
        std::vector<int> next(m_groupNewest);
        for (int i = 0; i + 1 < size; ++i) {
            int& at = next[static_cast<std::size_t>(m_groupOf[static_cast<std::size_t>(i)])];
            m_members[static_cast<std::size_t>(++at)] = i;
            m_placeOf[static_cast<std::size_t>(i)] = at;
        }
    }
    for (int i = size - 1; i >= 0; --i)
        m_run[i] = (i + 1 < size && data[i + 1] == data[i]) ? m_run[i + 1] + 1 : 1;
    for (int i = 1; i < size; ++i)
        m_runStart[i] = data[i] == data[i - 1] ? m_runStart[i - 1] : i;
    m_memberRun.assign(m_members.size(), 0);
    for (std::size_t place = 0; place < m_members.size(); ++place)
        if (m_members[place] >= 0)
            m_memberRun[place] = m_run[static_cast<std::size_t>(m_members[place])];
}

int CZx0Sources::MatchLength(int p, int x) const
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

bool CZx0Sources::CountSinglesMayPay(int q, int offset, int bits)
{
    const std::size_t o = static_cast<std::size_t>(offset);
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
        // Counted on to the two-byte match even when enough are found: the
        // parse also asks where it is (PairAhead).
        count += CountBits(here);
        t += span;
    }
    if (stop < 0) {
        // No two-byte match to pass: the search gave up, or up to the end
        // the count bounds every later one.
        if (end < m_size) {
            m_counts[o] = {q, end, count, true};
            return true;
        }
        m_counts[o] = {q, m_size, count, false};
        return count >= CZx0Cost::SinglesNeeded(bits);
    }
    m_counts[o] = {q, stop, count, false};
    return count >= CZx0Cost::SinglesNeeded(bits - CZx0Cost::PassingSlack(stop - q));
}

std::uint64_t CZx0Sources::MatchBits(int t, int offset, int count) const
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
