#include "zx/ZxCellFit.h"

#include <cstring>

#include "common/Bits.h"
#include "input/RGBAImage.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Both colours of a pair at one level L have each channel at 0 or L, so the
// difference e = C - A of a pair is L times a pattern s of -1, 0 and +1 per
// channel, and for a pixel p, with q = p - A:
//   den = e.e = L^2 k, with k the weights of the channels where s is not 0;
//   num = q.e = L m, with m the weighted sum of p's channel where s is +1
//   and of L - p's channel where s is -1;
//   d2(p, C) = d2(p, A) - 2 L m + L^2 k.
// So min(d2(p, A), d2(p, C)) = d2(p, A) - L max(0, 2m - Lk), and the squared
// distance to the segment, (den d2(p, A) - g) / den with g = 0, num^2 or
// 2 num den - den^2 by the three cases, is d2(p, A) - g'(m) / k with
// g'(m) = min(max(m, 0), Lk)^2 + 2Lk max(m - Lk, 0). Both are d2(p, A) less a
// term that depends on the pattern alone: summed over the pixels, 26 patterns
// at two levels give every pair's cost, and the sums of d2(p, A) come from
// each channel's sum and sum of squares. The fractions compared are those of
// the plain rule with L^2 taken out of both terms. Where a pixel's m does
// not leave 0..Lk, g'(m) is m^2, whose sums come from the channels' sums,
// squares and products: so at the bright level for every pixel (every value
// and level below is at most 255), and at the normal level for every pixel
// without a value above the level; only groups of pixels with such a value
// are walked, for what their m change.

namespace {

const int kWeight[3] = {1, 1, 2};  // blue, red, green
const int kLevel[2] = {0xD7, 0xFF};
// The row of a channel that a pattern leaves out.
alignas(16) const std::int16_t kZeros[CZxCellFit::kCapacity] = {};

// The channel values of a pixel in the order of a colour number's bits.
inline void Channels(std::uint8_t r, std::uint8_t g, std::uint8_t b, int out[3])
{
    out[0] = b;
    out[1] = r;
    out[2] = g;
}

// The 13 patterns (channels up, channels down) of the pairs a < c: the
// highest channel that differs is up, from a to c. Each with its k.
struct SPattern {
    int up;
    int down;
    int k;
};
constexpr int kPatterns = 13;
constexpr int kPairsPerLevel = 28;
// The segment's costs are fractions over k = 1..4: all over 12, they compare
// as integers.
constexpr std::int64_t kSegmentDen = 12;
constexpr SPattern kPattern[kPatterns] = {{1, 0, 1}, {2, 0, 1}, {4, 0, 2}, {2, 1, 2}, {3, 0, 2}, {4, 1, 3}, {5, 0, 3},
                                          {4, 2, 3}, {6, 0, 3}, {7, 0, 4}, {6, 1, 4}, {5, 2, 4}, {4, 3, 4}};

// The 28 pairs a < c of one level in order of a, then c, with the pattern of
// each: a has the channels down, c the channels up, both the same others.
struct SPatternPairs {
    std::uint8_t pattern[kPairsPerLevel];
    std::uint8_t a[kPairsPerLevel];
    constexpr SPatternPairs() : pattern(), a()
    {
        int n = 0;
        for (int first = 0; first < 8; ++first) {
            for (int second = first + 1; second < 8; ++second) {
                for (int j = 0; j < kPatterns; ++j)
                    if (kPattern[j].up == (second & ~first) && kPattern[j].down == (first & ~second))
                        pattern[n] = static_cast<std::uint8_t>(j);
                a[n] = static_cast<std::uint8_t>(first);
                ++n;
            }
        }
    }
};
constexpr SPatternPairs kPairTable;

// Where pair a < c lies among the 28 of its level.
inline int PairIndex(int a, int c)
{
    return 7 * a - a * (a - 1) / 2 + c - a - 1;
}

// The m of every pattern for one group of pixels, in the order of kPattern,
// from the weighted values w and the weighted levels below b of the three
// channels: the sums that share a part share it.
template <class T, class Add>
void PatternValues(const T w[3], const T b[3], T m[kPatterns], Add add)
{
    m[0] = w[0];
    m[1] = w[1];
    m[2] = w[2];
    m[3] = add(w[1], b[0]);
    m[4] = add(w[1], w[0]);
    m[5] = add(w[2], b[0]);
    m[6] = add(w[2], w[0]);
    m[7] = add(w[2], b[1]);
    m[8] = add(w[2], w[1]);
    m[9] = add(w[2], m[4]);
    m[10] = add(w[2], m[3]);
    const T b1w0 = add(b[1], w[0]);
    const T b1b0 = add(b[1], b[0]);
    m[11] = add(w[2], b1w0);
    m[12] = add(w[2], b1b0);
}

#ifdef __SSE2__
// One pattern's sums over the groups of a cell (with kSegment those in
// `groups`, bit g for group g), its m the sum of kRows rows: the first in
// lane 0, the second in lane 2.
template <int kRows, bool kSegment>
__m128i GroupSums(const std::int16_t* const rows[3], __m128i limit, unsigned groups)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(1);
    __m128i sumFirst = zero;
    __m128i sumSecond = zero;
    // Without dithering every group (a loop the compiler unrolls), with it
    // those in `groups` alone.
    for (int next = 0; kSegment ? groups != 0 : next < CZxCellFit::kCapacity / 8; ++next) {
        const int i = kSegment ? 8 * LowestBit(groups) : 8 * next;
        if (kSegment)
            groups &= groups - 1;
        __m128i m = _mm_load_si128(reinterpret_cast<const __m128i*>(rows[0] + i));
        for (int r = 1; r < kRows; ++r)
            m = _mm_add_epi16(m, _mm_load_si128(reinterpret_cast<const __m128i*>(rows[r] + i)));
        if (kSegment) {
            // m^2 is at most 1020^2: the difference fits the 32-bit lanes.
            const __m128i clamped = _mm_min_epi16(_mm_max_epi16(m, zero), limit);
            sumFirst = _mm_add_epi32(sumFirst, _mm_sub_epi32(_mm_madd_epi16(clamped, clamped), _mm_madd_epi16(m, m)));
            // At most 8 groups of at most 160: 16 bits hold it.
            sumSecond = _mm_add_epi16(sumSecond, _mm_sub_epi16(_mm_max_epi16(m, limit), limit));
        } else {
            // 2m - Lk is at most 295 k (the normal level) or 255 k: the
            // sums of 8 groups fit 16 bits, widened once at the end.
            sumSecond = _mm_add_epi16(sumSecond, _mm_max_epi16(_mm_sub_epi16(_mm_add_epi16(m, m), limit), zero));
        }
    }
    if (!kSegment) {
        sumFirst = _mm_madd_epi16(sumSecond, ones);
        sumSecond = zero;
    }
    const __m128i second = _mm_madd_epi16(sumSecond, ones);
    const __m128i halves = _mm_add_epi32(_mm_unpacklo_epi64(sumFirst, second), _mm_unpackhi_epi64(sumFirst, second));
    return _mm_add_epi32(halves, _mm_shuffle_epi32(halves, _MM_SHUFFLE(2, 3, 0, 1)));
}
#endif

// Per pattern, summed over the pixels: without dithering max(0, 2m - Lk)
// (in `first`) over all of them; with it, over the groups in `groups` (bit
// g: pixels 8g..8g+7), what min(max(m, 0), Lk)^2 differs from m^2 by (in
// `first`), and max(m - Lk, 0) (in `second`). Past the pixels the rows are
// 0, and so are the terms.
void PatternSums(const std::int16_t* const w[3], const std::int16_t* const b[3], unsigned groups, int level,
                 bool segment, std::int64_t first[kPatterns], std::int64_t second[kPatterns])
{
#ifdef __SSE2__
    for (int j = 0; j < kPatterns; ++j) {
        const std::int16_t* rows[3];
        int count = 0;
        for (int c = 0; c < 3; ++c) {
            if ((kPattern[j].up >> c & 1) != 0)
                rows[count++] = w[c];
            else if ((kPattern[j].down >> c & 1) != 0)
                rows[count++] = b[c];
        }
        const __m128i limit = _mm_set1_epi16(static_cast<short>(level * kPattern[j].k));
        __m128i sums;
        if (count == 1)
            sums = segment ? GroupSums<1, true>(rows, limit, groups) : GroupSums<1, false>(rows, limit, groups);
        else if (count == 2)
            sums = segment ? GroupSums<2, true>(rows, limit, groups) : GroupSums<2, false>(rows, limit, groups);
        else
            sums = segment ? GroupSums<3, true>(rows, limit, groups) : GroupSums<3, false>(rows, limit, groups);
        first[j] = _mm_cvtsi128_si32(sums);
        second[j] = _mm_cvtsi128_si32(_mm_shuffle_epi32(sums, 2));
    }
#else
    for (int j = 0; j < kPatterns; ++j) {
        first[j] = 0;
        second[j] = 0;
    }
    auto add = [](int x, int y) { return x + y; };
    for (int i = 0; i < CZxCellFit::kCapacity; ++i) {
        if ((groups >> (i / 8) & 1u) == 0)
            continue;
        const int wv[3] = {w[0][i], w[1][i], w[2][i]};
        const int bv[3] = {b[0][i], b[1][i], b[2][i]};
        int m[kPatterns];
        PatternValues(wv, bv, m, add);
        for (int j = 0; j < kPatterns; ++j) {
            const int lk = level * kPattern[j].k;
            if (segment) {
                const int clamped = m[j] < 0 ? 0 : m[j] > lk ? lk : m[j];
                first[j] += clamped * clamped - m[j] * m[j];
                second[j] += m[j] > lk ? m[j] - lk : 0;
            } else {
                first[j] += 2 * m[j] - lk > 0 ? 2 * m[j] - lk : 0;
            }
        }
    }
#endif
}

// The sums of a cell's pixels that the closed form of the segment's terms
// needs: per channel the sum of the values and of their squares, and per
// pair of channels the sum of their products (blue and red, blue and green,
// red and green); and the groups of 8 pixels with a value above the normal
// level (bit g: pixels 8g..8g+7).
struct SChannelSums {
    std::int64_t sum[3];
    std::int64_t squares[3];
    std::int64_t products[3];
    unsigned outliers;
};

constexpr int kProductPair[3][2] = {{0, 1}, {0, 2}, {1, 2}};

// From the weighted values and levels below the normal level (past the
// pixels 0).
// The products and the groups with such values only where the segment's
// closed form needs them (kSegment); 0 otherwise.
template <bool kSegment>
SChannelSums ChannelSums(const std::int16_t* const w[3], const std::int16_t* const belowNormal[3], int blocks)
{
    SChannelSums out;
    std::int64_t weighted[3][2];  // sum, squares
    std::int64_t weightedProducts[3];
#ifdef __SSE2__
    (void)blocks;  // every group: past the pixels the values are 0
    const __m128i ones = _mm_set1_epi16(1);
    __m128i sums[3], squared[3], products[3];
    out.outliers = 0;
    for (int c = 0; c < 3; ++c) {
        sums[c] = _mm_setzero_si128();
        squared[c] = _mm_setzero_si128();
        products[c] = _mm_setzero_si128();
    }
    for (int i = 0; i < CZxCellFit::kCapacity; i += 8) {
        __m128i v[3];
        __m128i below = _mm_setzero_si128();
        for (int c = 0; c < 3; ++c) {
            v[c] = _mm_load_si128(reinterpret_cast<const __m128i*>(w[c] + i));
            sums[c] = _mm_add_epi32(sums[c], _mm_madd_epi16(v[c], ones));
            squared[c] = _mm_add_epi32(squared[c], _mm_madd_epi16(v[c], v[c]));
            if (kSegment)
                below = _mm_or_si128(below, _mm_load_si128(reinterpret_cast<const __m128i*>(belowNormal[c] + i)));
        }
        if (!kSegment)
            continue;
        // A value above the level leaves its level below negative: the sign
        // bits of the 16-bit lanes.
        if ((_mm_movemask_epi8(below) & 0xAAAA) != 0)
            out.outliers |= 1u << (i / 8);
        for (int p = 0; p < 3; ++p)
            products[p] = _mm_add_epi32(products[p], _mm_madd_epi16(v[kProductPair[p][0]], v[kProductPair[p][1]]));
    }
    auto total = [](__m128i lanes) {
        alignas(16) std::int32_t four[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(four), lanes);
        return static_cast<std::int64_t>(four[0]) + four[1] + four[2] + four[3];
    };
    for (int c = 0; c < 3; ++c) {
        weighted[c][0] = total(sums[c]);
        weighted[c][1] = total(squared[c]);
        weightedProducts[c] = total(products[c]);
    }
#else
    out.outliers = 0;
    for (int c = 0; c < 3; ++c) {
        weighted[c][0] = 0;
        weighted[c][1] = 0;
        weightedProducts[c] = 0;
    }
    for (int i = 0; i < 8 * blocks; ++i) {
        for (int c = 0; c < 3; ++c) {
            weighted[c][0] += w[c][i];
            weighted[c][1] += w[c][i] * w[c][i];
            if (kSegment && belowNormal[c][i] < 0)
                out.outliers |= 1u << (i / 8);
        }
        for (int p = 0; p < 3 && kSegment; ++p)
            weightedProducts[p] += w[kProductPair[p][0]][i] * w[kProductPair[p][1]][i];
    }
#endif
    for (int c = 0; c < 3; ++c) {
        out.sum[c] = weighted[c][0] / kWeight[c];
        out.squares[c] = weighted[c][1] / (kWeight[c] * kWeight[c]);
    }
    for (int p = 0; p < 3; ++p)
        out.products[p] = weightedProducts[p] / (kWeight[kProductPair[p][0]] * kWeight[kProductPair[p][1]]);
    return out;
}

// The segment's sums of every pattern where no m leaves 0..Lk (see above):
// min(max(m, 0), Lk)^2 is m^2, and max(m - Lk, 0) is 0. With t the weighted
// value or the weighted level below of each channel of the pattern, the sum
// of m^2 is that of every t^2 and twice every product of two, and each of
// those is a sum of the values, their squares or their products.
// Per pattern, where its sum of m^2 takes its terms from (see
// ClosedSegmentSums): three of t^2, then three of the products, 18 for none.
struct SClosedTerms {
    std::uint8_t own[kPatterns][3];
    std::uint8_t both[kPatterns][3];
    constexpr SClosedTerms() : own(), both()
    {
        for (int j = 0; j < kPatterns; ++j) {
            const int in = kPattern[j].up | kPattern[j].down;
            for (int c = 0; c < 3; ++c)
                own[j][c] = static_cast<std::uint8_t>((in >> c & 1) != 0 ? 2 * c + (kPattern[j].down >> c & 1) : 18);
            for (int p = 0; p < 3; ++p) {
                const int c = kProductPair[p][0];
                const int d = kProductPair[p][1];
                both[j][p] = static_cast<std::uint8_t>((in >> c & 1) != 0 && (in >> d & 1) != 0
                                                           ? 6 + 4 * p + 2 * (kPattern[j].down >> c & 1) +
                                                                 (kPattern[j].down >> d & 1)
                                                           : 18);
            }
        }
    }
};
constexpr SClosedTerms kClosedTerms;

void ClosedSegmentSums(const SChannelSums& sums, std::int64_t n, std::int64_t l, std::int64_t first[kPatterns])
{
    // terms[2c + s]: the sum of t^2 of channel c, for the value (s = 0) and
    // the level below (1); terms[6 + 4p + 2s + u]: the sum of t_c t_d of the
    // pair p of channels, c taking s and d taking u; terms[18]: 0.
    std::int64_t terms[19];
    for (int c = 0; c < 3; ++c) {
        const std::int64_t kk = kWeight[c] * kWeight[c];
        terms[2 * c] = kk * sums.squares[c];
        terms[2 * c + 1] = kk * (n * l * l - 2 * l * sums.sum[c] + sums.squares[c]);
    }
    for (int p = 0; p < 3; ++p) {
        const int c = kProductPair[p][0];
        const int d = kProductPair[p][1];
        const std::int64_t kk = kWeight[c] * kWeight[d];
        const std::int64_t x = sums.products[p];
        terms[6 + 4 * p] = kk * x;
        terms[6 + 4 * p + 1] = kk * (l * sums.sum[c] - x);
        terms[6 + 4 * p + 2] = kk * (l * sums.sum[d] - x);
        terms[6 + 4 * p + 3] = kk * (n * l * l - l * sums.sum[c] - l * sums.sum[d] + x);
    }
    terms[18] = 0;
    for (int j = 0; j < kPatterns; ++j) {
        const std::uint8_t* own = kClosedTerms.own[j];
        const std::uint8_t* both = kClosedTerms.both[j];
        first[j] =
            terms[own[0]] + terms[own[1]] + terms[own[2]] + 2 * (terms[both[0]] + terms[both[1]] + terms[both[2]]);
    }
}

}  // namespace

void CZxCellFit::Clear()
{
    if (m_count <= 0 || m_count > kCapacity) {
        std::memset(m_weighted, 0, sizeof m_weighted);
        std::memset(m_below, 0, sizeof m_below);
    } else {
        // Only the pixels of the cell before were written.
        for (int c = 0; c < 3; ++c) {
            std::memset(m_weighted[c], 0, sizeof(std::int16_t) * static_cast<std::size_t>(m_count));
            for (int level = 0; level < 2; ++level)
                std::memset(m_below[level][c], 0, sizeof(std::int16_t) * static_cast<std::size_t>(m_count));
        }
    }
    m_count = 0;
}

void CZxCellFit::Add(std::uint8_t r, std::uint8_t g, std::uint8_t b, int at)
{
    if (m_count >= kCapacity)
        return;
    int v[3];
    Channels(r, g, b, v);
    for (int c = 0; c < 3; ++c) {
        m_weighted[c][m_count] = static_cast<std::int16_t>(kWeight[c] * v[c]);
        for (int level = 0; level < 2; ++level)
            m_below[level][c][m_count] = static_cast<std::int16_t>(kWeight[c] * (kLevel[level] - v[c]));
    }
    m_at[m_count] = static_cast<std::uint8_t>(at);
    m_row[m_count / 8] = -1;
    ++m_count;
}

void CZxCellFit::Costs(ECost cost, std::int64_t out[kPairs]) const
{
    const bool segment = cost == ECost::Segment;
    const int blocks = (m_count + 7) / 8;
    const std::int64_t n = m_count;
    const std::int16_t* const weighted[3] = {m_weighted[0], m_weighted[1], m_weighted[2]};
    const std::int16_t* const belowNormal[3] = {m_below[0][0], m_below[0][1], m_below[0][2]};
    const SChannelSums sums =
        segment ? ChannelSums<true>(weighted, belowNormal, blocks) : ChannelSums<false>(weighted, belowNormal, blocks);
    const std::int64_t* const sum = sums.sum;
    const std::int64_t* const squares = sums.squares;
    for (int level = 0; level < 2; ++level) {
        const std::int64_t l = kLevel[level];
        // The sum of d2(p, A) for each number a: each channel on in a adds
        // what being at L rather than 0 costs.
        std::int64_t on[3];
        std::int64_t base[8];
        base[0] = 0;
        for (int c = 0; c < 3; ++c) {
            base[0] += kWeight[c] * squares[c];
            on[c] = kWeight[c] * (n * l * l - 2 * l * sum[c]);
        }
        for (int a = 1; a < 8; ++a)
            base[a] = base[a & (a - 1)] + on[LowestBit(static_cast<unsigned>(a))];
        const std::int16_t* const below[3] = {m_below[level][0], m_below[level][1], m_below[level][2]};
        std::int64_t first[kPatterns];
        std::int64_t second[kPatterns];
        bool changed = false;
        if (segment) {
            // The sums as though no m left 0..Lk, and what the pixels whose
            // m do change in them: at the bright level none does; at the
            // normal level only a pixel with a value above the level can.
            ClosedSegmentSums(sums, n, l, first);
            changed = level == 0 && sums.outliers != 0;
            if (changed) {
                std::int64_t change[kPatterns];
                PatternSums(weighted, below, sums.outliers, kLevel[level], true, change, second);
                for (int j = 0; j < kPatterns; ++j)
                    first[j] += change[j];
            }
        } else {
            PatternSums(weighted, below, 0xFFu, kLevel[level], false, first, second);
        }
        // What each pattern takes off d2(p, A), over the common denominator.
        std::int64_t less[kPatterns];
        for (int j = 0; j < kPatterns; ++j)
            less[j] = !segment ? l * first[j]
                               : (first[j] + (changed ? 2 * l * kPattern[j].k * second[j] : 0)) *
                                     (kSegmentDen / kPattern[j].k);
        const std::int64_t scale = segment ? kSegmentDen : 1;
        for (int a = 0; a < 8; ++a)
            base[a] *= scale;
        for (int i = 0; i < kPairsPerLevel; ++i)
            out[level * kPairsPerLevel + i] = base[kPairTable.a[i]] - less[kPairTable.pattern[i]];
    }
}

CZxCellFit::SPair CZxCellFit::PairAt(int index)
{
    const int a = kPairTable.a[index % kPairsPerLevel];
    const int c = a + 1 + index % kPairsPerLevel - PairIndex(a, a + 1);
    return {index >= kPairsPerLevel, a, c};
}

CZxCellFit::SCost CZxCellFit::Cost(ECost cost, SPair pair) const
{
    std::int64_t all[kPairs];
    Costs(cost, all);
    return {all[(pair.bright ? kPairsPerLevel : 0) + PairIndex(pair.a, pair.c)],
            cost == ECost::Segment ? kSegmentDen : 1};
}

CZxCellFit::SPair CZxCellFit::Least(const std::int64_t costs[kPairs], SPair byCount)
{
    // The pairs lie in order of level, a, c: the first of least cost wins.
    int best = 0;
    std::int64_t least = costs[0];
    for (int i = 1; i < kPairs; ++i) {
        if (costs[i] < least) {
            least = costs[i];
            best = i;
        }
    }
    if (costs[(byCount.bright ? kPairsPerLevel : 0) + PairIndex(byCount.a, byCount.c)] == least)
        return byCount;
    return PairAt(best);
}

CZxCellFit::SPair CZxCellFit::Choose(ECost cost, SPair byCount) const
{
    std::int64_t all[kPairs];
    Costs(cost, all);
    return Least(all, byCount);
}

bool CZxCellFit::ChooseAlone(ECost cost, SPair& pair)
{
    Costs(cost, m_costs);
    int best = 0;
    bool tied = false;
    for (int i = 1; i < kPairs; ++i) {
        if (m_costs[i] < m_costs[best]) {
            best = i;
            tied = false;
        } else if (m_costs[i] == m_costs[best]) {
            tied = true;
        }
    }
    if (tied)
        return false;
    pair = PairAt(best);
    return true;
}

CZxCellFit::SPair CZxCellFit::ChooseTied(SPair byCount) const
{
    return Least(m_costs, byCount);
}

void CZxCellFit::AddRow(const CRGBAPixel* p, unsigned counting, int rowInCell)
{
#ifdef __SSE2__
    if ((counting & 0xFFu) == 0xFFu && m_count % 8 == 0 && m_count + 8 <= kCapacity) {
        // All 8 at once: the channels into 16-bit lanes, pixel k in lane k.
        const __m128i* in = reinterpret_cast<const __m128i*>(p);
        const __m128i v0 = _mm_loadu_si128(in);
        const __m128i v1 = _mm_loadu_si128(in + 1);
        const __m128i t0 = _mm_unpacklo_epi8(v0, v1);
        const __m128i t1 = _mm_unpackhi_epi8(v0, v1);
        const __m128i u0 = _mm_unpacklo_epi8(t0, t1);
        const __m128i u1 = _mm_unpackhi_epi8(t0, t1);
        const __m128i w0 = _mm_unpacklo_epi8(u0, u1);  // r0..r7 g0..g7
        const __m128i w1 = _mm_unpackhi_epi8(u0, u1);  // b0..b7 a0..a7
        const __m128i zero = _mm_setzero_si128();
        const __m128i channels[3] = {_mm_unpacklo_epi8(w1, zero), _mm_unpacklo_epi8(w0, zero),
                                     _mm_unpackhi_epi8(w0, zero)};
        for (int c = 0; c < 3; ++c) {
            const __m128i v = channels[c];
            const __m128i weighted = kWeight[c] == 2 ? _mm_add_epi16(v, v) : v;
            _mm_store_si128(reinterpret_cast<__m128i*>(m_weighted[c] + m_count), weighted);
            for (int level = 0; level < 2; ++level) {
                const __m128i below = _mm_sub_epi16(_mm_set1_epi16(static_cast<short>(kLevel[level])), v);
                _mm_store_si128(reinterpret_cast<__m128i*>(m_below[level][c] + m_count),
                                kWeight[c] == 2 ? _mm_add_epi16(below, below) : below);
            }
        }
        for (int k = 0; k < 8; ++k) {
            m_at[m_count + k] = static_cast<std::uint8_t>(8 * rowInCell + 7 - k);
        }
        m_row[m_count / 8] = static_cast<std::int8_t>(rowInCell);
        m_count += 8;
        return;
    }
#endif
    for (int k = 0; k < 8; ++k)
        if ((counting >> (7 - k) & 1u) != 0)
            Add(p[k].r, p[k].g, p[k].b, 8 * rowInCell + 7 - k);
}

std::uint64_t CZxCellFit::InkBits(int paper, int ink, bool bright) const
{
    // Nearer the ink than the paper: 2 (p - P).e > e.e, that is 2m > Lk for
    // the pattern from paper to ink (see above).
    const int level = bright ? 1 : 0;
    const int up = ink & ~paper;
    const int down = paper & ~ink;
    int k = 0;
    const std::int16_t* rows[3];
    for (int ch = 0; ch < 3; ++ch) {
        const int bit = 1 << ch;
        k += (up & bit) != 0 || (down & bit) != 0 ? kWeight[ch] : 0;
        rows[ch] = (up & bit) != 0 ? m_weighted[ch] : (down & bit) != 0 ? m_below[level][ch] : kZeros;
    }
    const int lk = kLevel[level] * k;
    std::uint64_t bits = 0;
#ifdef __SSE2__
    const __m128i limit = _mm_set1_epi16(static_cast<short>(lk));
    for (int i = 0; i < m_count; i += 8) {
        const __m128i m = _mm_add_epi16(_mm_add_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(rows[0] + i)),
                                                      _mm_load_si128(reinterpret_cast<const __m128i*>(rows[1] + i))),
                                        _mm_load_si128(reinterpret_cast<const __m128i*>(rows[2] + i)));
        const __m128i nearer = _mm_cmpgt_epi16(_mm_add_epi16(m, m), limit);
        const int row = m_row[i / 8];
        if (row >= 0) {
            // A whole row: lanes reversed, pixel k comes to bit 7 - k.
            const __m128i reversed = _mm_shuffle_epi32(
                _mm_shufflehi_epi16(_mm_shufflelo_epi16(nearer, _MM_SHUFFLE(0, 1, 2, 3)), _MM_SHUFFLE(0, 1, 2, 3)),
                _MM_SHUFFLE(1, 0, 3, 2));
            const unsigned byte =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(reversed, _mm_setzero_si128())));
            bits |= static_cast<std::uint64_t>(byte) << (8 * row);
            continue;
        }
        unsigned lanes = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(nearer, _mm_setzero_si128())));
        for (; lanes != 0; lanes &= lanes - 1) {
            const int at = i + LowestBit(lanes);
            if (at < m_count)
                bits |= std::uint64_t{1} << m_at[at];
        }
    }
#else
    for (int i = 0; i < m_count; ++i)
        if (2 * (rows[0][i] + rows[1][i] + rows[2][i]) > lk)
            bits |= std::uint64_t{1} << m_at[i];
#endif
    return bits;
}
