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
// the plain rule with L^2 taken out of both terms.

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
const int kPatterns = 13;
const SPattern kPattern[kPatterns] = {{1, 0, 1}, {2, 0, 1}, {4, 0, 2}, {2, 1, 2}, {3, 0, 2}, {4, 1, 3}, {5, 0, 3},
                                      {4, 2, 3}, {6, 0, 3}, {7, 0, 4}, {6, 1, 4}, {5, 2, 4}, {4, 3, 4}};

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

// Per pattern, summed over the pixels: without dithering max(0, 2m - Lk)
// (in `first`); with it min(max(m, 0), Lk)^2 (in `first`) and
// max(m - Lk, 0) (in `second`).
void PatternSums(const std::int16_t* const w[3], const std::int16_t* const b[3], int blocks, int level, bool segment,
                 std::int64_t first[kPatterns], std::int64_t second[kPatterns])
{
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(1);
    __m128i limit[kPatterns];
    __m128i sumFirst[kPatterns];
    __m128i sumSecond[kPatterns];
    for (int j = 0; j < kPatterns; ++j) {
        limit[j] = _mm_set1_epi16(static_cast<short>(level * kPattern[j].k));
        sumFirst[j] = zero;
        sumSecond[j] = zero;
    }
    auto add = [](__m128i x, __m128i y) { return _mm_add_epi16(x, y); };
    for (int i = 0; i < blocks; ++i) {
        __m128i wv[3];
        __m128i bv[3];
        for (int c = 0; c < 3; ++c) {
            wv[c] = _mm_load_si128(reinterpret_cast<const __m128i*>(w[c] + 8 * i));
            bv[c] = _mm_load_si128(reinterpret_cast<const __m128i*>(b[c] + 8 * i));
        }
        __m128i m[kPatterns];
        PatternValues(wv, bv, m, add);
        if (segment) {
            for (int j = 0; j < kPatterns; ++j) {
                const __m128i clamped = _mm_min_epi16(_mm_max_epi16(m[j], zero), limit[j]);
                sumFirst[j] = _mm_add_epi32(sumFirst[j], _mm_madd_epi16(clamped, clamped));
                // At most 8 groups of at most 160: 16 bits hold it.
                sumSecond[j] = _mm_add_epi16(sumSecond[j], _mm_sub_epi16(_mm_max_epi16(m[j], limit[j]), limit[j]));
            }
        } else {
            for (int j = 0; j < kPatterns; ++j) {
                const __m128i over = _mm_max_epi16(_mm_sub_epi16(_mm_add_epi16(m[j], m[j]), limit[j]), zero);
                sumFirst[j] = _mm_add_epi32(sumFirst[j], _mm_madd_epi16(over, ones));
            }
        }
    }
    for (int j = 0; j < kPatterns; ++j) {
        alignas(16) std::int32_t lanes[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sumFirst[j]);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 4), _mm_madd_epi16(sumSecond[j], ones));
        first[j] = static_cast<std::int64_t>(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
        second[j] = static_cast<std::int64_t>(lanes[4]) + lanes[5] + lanes[6] + lanes[7];
    }
#else
    for (int j = 0; j < kPatterns; ++j) {
        first[j] = 0;
        second[j] = 0;
    }
    auto add = [](int x, int y) { return x + y; };
    for (int i = 0; i < 8 * blocks; ++i) {
        const int wv[3] = {w[0][i], w[1][i], w[2][i]};
        const int bv[3] = {b[0][i], b[1][i], b[2][i]};
        int m[kPatterns];
        PatternValues(wv, bv, m, add);
        for (int j = 0; j < kPatterns; ++j) {
            const int lk = level * kPattern[j].k;
            if (segment) {
                const int clamped = m[j] < 0 ? 0 : m[j] > lk ? lk : m[j];
                first[j] += clamped * clamped;
                second[j] += m[j] > lk ? m[j] - lk : 0;
            } else {
                first[j] += 2 * m[j] - lk > 0 ? 2 * m[j] - lk : 0;
            }
        }
    }
#endif
}

inline bool Less(const CZxCellFit::SCost& x, const CZxCellFit::SCost& y)
{
    return x.sum * y.den < y.sum * x.den;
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
    for (int c = 0; c < 3; ++c) {
        m_sum[c] = 0;
        m_squares[c] = 0;
    }
}

void CZxCellFit::Add(std::uint8_t r, std::uint8_t g, std::uint8_t b, int at)
{
    if (m_count >= kCapacity)
        return;
    int v[3];
    Channels(r, g, b, v);
    for (int c = 0; c < 3; ++c) {
        m_sum[c] += v[c];
        m_squares[c] += v[c] * v[c];
        m_weighted[c][m_count] = static_cast<std::int16_t>(kWeight[c] * v[c]);
        for (int level = 0; level < 2; ++level)
            m_below[level][c][m_count] = static_cast<std::int16_t>(kWeight[c] * (kLevel[level] - v[c]));
    }
    m_at[m_count] = static_cast<std::uint8_t>(at);
    ++m_count;
}

void CZxCellFit::Costs(ECost cost, SCost out[2][8][8]) const
{
    const bool segment = cost == ECost::Segment;
    const int blocks = (m_count + 7) / 8;
    const std::int64_t n = m_count;
    const std::int16_t* const weighted[3] = {m_weighted[0], m_weighted[1], m_weighted[2]};
    for (int level = 0; level < 2; ++level) {
        const std::int64_t l = kLevel[level];
        // The sum of d2(p, A) for each number a.
        std::int64_t base[8];
        for (int a = 0; a < 8; ++a) {
            base[a] = 0;
            for (int c = 0; c < 3; ++c)
                base[a] +=
                    kWeight[c] * ((a >> c & 1) != 0 ? m_squares[c] - 2 * l * m_sum[c] + n * l * l : m_squares[c]);
        }
        const std::int16_t* const below[3] = {m_below[level][0], m_below[level][1], m_below[level][2]};
        std::int64_t first[kPatterns];
        std::int64_t second[kPatterns];
        PatternSums(weighted, below, blocks, kLevel[level], segment, first, second);
        for (int j = 0; j < kPatterns; ++j) {
            const int up = kPattern[j].up;
            const int down = kPattern[j].down;
            const std::int64_t k = kPattern[j].k;
            // Every pair a < c with this pattern: a has the channels down
            // and any of the others, c the channels up and the same others.
            const int others = 7 & ~(up | down);
            for (int rest = 0; rest < 8; ++rest) {
                if ((rest & ~others) != 0)
                    continue;
                const int a = rest | down;
                const int c = rest | up;
                if (segment)
                    out[level][a][c] = {k * base[a] - first[j] - 2 * l * k * second[j], k};
                else
                    out[level][a][c] = {base[a] - l * first[j], 1};
            }
        }
    }
}

CZxCellFit::SCost CZxCellFit::Cost(ECost cost, SPair pair) const
{
    SCost all[2][8][8];
    Costs(cost, all);
    return all[pair.bright ? 1 : 0][pair.a][pair.c];
}

CZxCellFit::SPair CZxCellFit::Choose(ECost cost, SPair byCount) const
{
    SCost all[2][8][8];
    Costs(cost, all);
    SPair best = {false, 0, 1};
    for (int level = 0; level < 2; ++level)
        for (int a = 0; a < 8; ++a)
            for (int c = a + 1; c < 8; ++c)
                if (Less(all[level][a][c], all[best.bright ? 1 : 0][best.a][best.c]))
                    best = {level == 1, a, c};
    const SCost& counted = all[byCount.bright ? 1 : 0][byCount.a][byCount.c];
    const SCost& least = all[best.bright ? 1 : 0][best.a][best.c];
    if (!Less(least, counted))
        return byCount;
    return best;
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
        const __m128i ones = _mm_set1_epi16(1);
        for (int c = 0; c < 3; ++c) {
            const __m128i v = channels[c];
            const __m128i weighted = kWeight[c] == 2 ? _mm_add_epi16(v, v) : v;
            _mm_store_si128(reinterpret_cast<__m128i*>(m_weighted[c] + m_count), weighted);
            for (int level = 0; level < 2; ++level) {
                const __m128i below = _mm_sub_epi16(_mm_set1_epi16(static_cast<short>(kLevel[level])), v);
                _mm_store_si128(reinterpret_cast<__m128i*>(m_below[level][c] + m_count),
                                kWeight[c] == 2 ? _mm_add_epi16(below, below) : below);
            }
            alignas(16) std::int32_t lanes[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_madd_epi16(v, ones));
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 4), _mm_madd_epi16(v, v));
            m_sum[c] += lanes[0] + lanes[1] + lanes[2] + lanes[3];
            m_squares[c] += lanes[4] + lanes[5] + lanes[6] + lanes[7];
        }
        for (int k = 0; k < 8; ++k) {
            m_at[m_count + k] = static_cast<std::uint8_t>(8 * rowInCell + 7 - k);
        }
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
