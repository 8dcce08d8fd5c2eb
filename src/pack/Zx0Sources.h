// Where a copy can come from: the earlier places of each pair of bytes, the
// runs of one byte, the length of a match, and the one-byte matches of an
// offset up to its next two-byte match.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/Bits.h"
#include "pack/Zx0Cost.h"

class CZx0Sources {
public:
    CZx0Sources(const std::uint8_t* data, int size);

    /// Room either side of the reversed data for loads of 16 bytes that
    /// start at their last byte.
    static constexpr int kPadding = 32;
    /// How far on a count of one-byte matches looks.
    static constexpr int kSearchLimit = 512;

    /// Eight bytes at a time: byte i of a word is the byte at address + i.
    static std::uint64_t Load(const std::uint8_t* at)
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
    /// 0x80 in each byte where `a` and `b` hold the same byte, 0 elsewhere
    /// (exact: no carry crosses a byte).
    static std::uint64_t EqualBytes(std::uint64_t a, std::uint64_t b)
    {
        constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
        const std::uint64_t x = a ^ b;
        return ~(((x & kLow7) + kLow7) | x | kLow7);
    }
    /// The index of the lowest byte of `v` that is not 0 (v is not 0).
    static int LowestByte(std::uint64_t v)
    {
        return LowestBit(v) / 8;
    }

    const std::uint8_t* Data() const
    {
        return m_data;
    }
    /// The byte q - offset at Reversed(q)[offset], for offsets from
    /// -kPadding to q + kPadding.
    const std::uint8_t* Reversed(int q) const
    {
        return m_reversed.data() + kPadding + (m_size - 1 - q);
    }
    /// The length of the run of equal bytes from `p`, and where the run
    /// through `p` starts.
    int Run(int p) const
    {
        return m_run[static_cast<std::size_t>(p)];
    }
    int RunStart(int p) const
    {
        return m_runStart[static_cast<std::size_t>(p)];
    }
    /// How far the bytes from `p` and from the earlier `x` match.
    int MatchLength(int p, int x) const;

    /// Earlier positions grouped by the two bytes there and the byte before
    /// (256 at position 0): a pair's first group, the next group of the
    /// same pair, the byte before a group's positions. A group's positions
    /// lie in order in one array, after a place that holds -1: the place of
    /// its latest position made a source (or that -1), the position at a
    /// place, and the place of a position. Walking a group down its places
    /// reads them one after another.
    int PairFirst(int pair) const
    {
        return m_pairFirst[static_cast<std::size_t>(pair)];
    }
    int GroupNext(int group) const
    {
        return m_groupNext[static_cast<std::size_t>(group)];
    }
    int GroupBefore(int group) const
    {
        return m_groupBefore[static_cast<std::size_t>(group)];
    }
    int NewestPlace(int group) const
    {
        return m_groupNewest[static_cast<std::size_t>(group)];
    }
    int At(int place) const
    {
        return m_members[static_cast<std::size_t>(place)];
    }
    /// Run(At(place)), kept beside the places.
    int RunAt(int place) const
    {
        return m_memberRun[static_cast<std::size_t>(place)];
    }
    int PlaceOf(int x) const
    {
        return m_placeOf[static_cast<std::size_t>(x)];
    }
    /// Makes `q` (before the last byte) a source for the positions after
    /// it: the next position of its group, as sources are made in order.
    void Add(int q)
    {
        ++m_groupNewest[static_cast<std::size_t>(m_groupOf[static_cast<std::size_t>(q)])];
    }

    /// Whether one-byte repeats of `offset` from `q` on, up to its next
    /// two-byte match, may save `bits` more than a repeat at a two-byte
    /// match can (true also when the search gives up).
    bool SinglesMayPay(int q, int offset, int bits)
    {
        if (bits <= CZx0Cost::kOneRepeatBits)
            return true;  // the byte at q is one
        // The last count of this offset that reached its two-byte match
        // holds for every later position before it, at most; one that
        // stopped before any kept the states it was asked about, and keeps
        // those of the positions it passed too.
        SCount& last = m_counts[static_cast<std::size_t>(offset)];
        if (q >= last.from && q < last.until)
            return last.open || last.count >= CZx0Cost::SinglesNeeded(bits - CZx0Cost::PassingSlack(last.until - q));
        // Most counts meet a two-byte match within a few bytes: the count
        // of the first eight, where one starts there.
        if (q + 8 <= m_size) {
            const std::uint64_t here = EqualBytes(Load(m_data + q), Load(m_data + q - offset));
            const std::uint64_t pairs = here & here >> 8;
            if (pairs != 0) {
                const int stop = LowestByte(pairs);
                const int count = CountBits(here & ((1ULL << (8 * stop)) - 1));
                last = {q, q + stop, count, false};
                return count >= CZx0Cost::SinglesNeeded(bits - CZx0Cost::PassingSlack(stop));
            }
        }
        return CountSinglesMayPay(q, offset, bits);
    }

    /// After SinglesMayPay(q, offset, ...) asked beyond one repeat: where the
    /// next two-byte match of `offset` from q is (before the data's end and
    /// within kSearchLimit), with at most `singles` one-byte matches from q
    /// up to it; false where that is not known.
    bool PairAhead(int q, int offset, int& pair, int& singles) const
    {
        const SCount& last = m_counts[static_cast<std::size_t>(offset)];
        if (last.open || q < last.from || q >= last.until || last.until >= m_size)
            return false;
        pair = last.until;
        singles = last.count;
        return true;
    }

private:
    /// SinglesMayPay's count, made anew.
    [[gnu::noinline]] bool CountSinglesMayPay(int q, int offset, int bits);
    /// Bit i: whether the byte at t + i equals the one `offset` before it,
    /// for `count` positions (at most 64).
    std::uint64_t MatchBits(int t, int offset, int count) const;

    const std::uint8_t* m_data;
    int m_size;
    std::vector<int> m_run;
    std::vector<int> m_runStart;
    std::vector<int> m_groupOf;
    std::vector<int> m_groupNewest;
    std::vector<int> m_members;
    std::vector<int> m_placeOf;
    std::vector<int> m_memberRun;
    std::vector<int> m_groupNext;
    std::vector<int> m_groupBefore;
    std::vector<int> m_pairFirst;
    /// Per offset: the one-byte matches counted from `from` up to the
    /// two-byte match (or the end) at `until`, or with `open` up to where the
    /// count stopped without one.
    struct SCount {
        int from = 0;
        int until = 0;
        int count = 0;
        bool open = false;
    };
    std::vector<SCount> m_counts;
    /// The data backwards, with kPadding bytes to spare either side.
    std::vector<std::uint8_t> m_reversed;
};
