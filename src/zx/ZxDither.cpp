#include "zx/ZxDither.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "common/MemoryGuard.h"
#include "input/RGBAImage.h"
#include "zx/ZxBayer.h"
#include "zx/ZxColour.h"
#include "zx/ZxDiffusion.h"
#include "zx/ZxImage.h"

#if defined(__GNUC__)
#define BITLOOM_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define BITLOOM_ALWAYS_INLINE inline
#endif

namespace {

// One bitmap row being built: bit 1 for pixel x, then stored whole.
class CRowBits {
public:
    explicit CRowBits(int bytes) : m_bytes(static_cast<std::size_t>(bytes), 0) {}
    /// Sets bit x when `on`, without a branch: dithered bits follow no pattern
    /// a processor could guess.
    void Put(int x, bool on)
    {
        m_bytes[static_cast<std::size_t>(x >> 3)] |=
            static_cast<std::uint8_t>(static_cast<unsigned>(on) << (7 - (x & 7)));
    }
    /// Sets the bits of byte column i that are set in `byte`.
    void PutByte(int i, unsigned byte) { m_bytes[static_cast<std::size_t>(i)] |= static_cast<std::uint8_t>(byte); }
    // Writes the row over a bitmap row, inverted as the plane is, and starts
    // the next one empty.
    void Store(std::uint8_t* row, unsigned flip)
    {
        for (std::size_t i = 0; i < m_bytes.size(); ++i) {
            row[i] = static_cast<std::uint8_t>((m_bytes[i] ^ flip) & 0xFFu);
            m_bytes[i] = 0;
        }
    }

private:
    std::vector<std::uint8_t> m_bytes;
};

inline bool MaskBit(const std::uint8_t* maskRow, int x, unsigned flip)
{
    return (((maskRow[x >> 3] ^ flip) << (x & 7)) & 0x80u) != 0;
}

inline int Brightness(const CRGBAPixel& p)
{
    return (3 * p.r + 6 * p.g + p.b) / 10;
}

// A cell's two colours as the pixel rule uses them: the paper P, the ink I,
// e = I - P and den = e.e (weighted).
struct SCellColours {
    int paper[3];
    int ink[3];
    int e[3];
    int den;
};

const int kWeight[3] = {1, 2, 1};  // red, green, blue

SCellColours CellColours(std::uint8_t attribute)
{
    const bool bright = (attribute & 64) != 0;
    const int paper = (attribute >> 3) & 7;
    const int ink = attribute & 7;
    const int bits[3] = {2, 4, 1};  // red, green, blue in a colour number
    SCellColours cell;
    cell.den = 0;
    for (int c = 0; c < 3; ++c) {
        cell.paper[c] = CZxColour::Level(paper, bits[c], bright);
        cell.ink[c] = CZxColour::Level(ink, bits[c], bright);
        cell.e[c] = cell.ink[c] - cell.paper[c];
        cell.den += kWeight[c] * cell.e[c] * cell.e[c];
    }
    return cell;
}

// (v - P).e, weighted.
inline int Projection(const SCellColours& cell, const int v[3])
{
    return (v[0] - cell.paper[0]) * cell.e[0] + 2 * (v[1] - cell.paper[1]) * cell.e[1] +
           (v[2] - cell.paper[2]) * cell.e[2];
}

#ifdef __SSE2__
// The ordered dither of the 8 pixels of one cell row, all counting or not as
// `counting` says (pixel k in bit 7 - k), to its bitmap byte. Both colours of
// a cell lie at one level L, so e = L s with s of -1, 0 and +1 per channel:
// (v - P).e = L m and e.e = L^2 k, and 256 (v - P).e >= t e.e is
// 256 m >= t L k, m and t L k worked out in 32-bit lanes from 16-bit values.
unsigned OrderedByte(const CRGBAPixel* p, const SCellColours& cell, const __m128i thresholds[2], unsigned counting)
{
    // Each channel of the 8 pixels (red the low byte of a pixel's word) in
    // 16-bit lanes, pixel k in lane k.
    const __m128i* in = reinterpret_cast<const __m128i*>(p);
    const __m128i first = _mm_loadu_si128(in);
    const __m128i second = _mm_loadu_si128(in + 1);
    const __m128i byte = _mm_set1_epi32(0xFF);
    const __m128i zero = _mm_setzero_si128();
    __m128i channel[3];
    channel[0] = _mm_packs_epi32(_mm_and_si128(first, byte), _mm_and_si128(second, byte));
    channel[1] =
        _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(first, 8), byte), _mm_and_si128(_mm_srli_epi32(second, 8), byte));
    channel[2] = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(first, 16), byte),
                                 _mm_and_si128(_mm_srli_epi32(second, 16), byte));
    const int level = std::max(std::abs(cell.e[0]), std::max(std::abs(cell.e[1]), std::abs(cell.e[2])));
    __m128i d[3];
    int sign[3];
    for (int c = 0; c < 3; ++c) {
        d[c] = _mm_sub_epi16(channel[c], _mm_set1_epi16(static_cast<short>(cell.paper[c])));
        sign[c] = cell.e[c] / level;
    }
    // Pairs of 16-bit values in each 32-bit lane: (s red, 2 s green) and (s blue, 0).
    const __m128i redGreen = _mm_set1_epi32(
        static_cast<int>((static_cast<unsigned>(2 * sign[1]) << 16) | (static_cast<unsigned>(sign[0]) & 0xFFFFu)));
    const __m128i blue = _mm_set1_epi32(static_cast<int>(static_cast<unsigned>(sign[2]) & 0xFFFFu));
    const __m128i lk = _mm_set1_epi32(cell.den / level);
    __m128i below[2];
    for (int half = 0; half < 2; ++half) {
        const __m128i rg = half == 0 ? _mm_unpacklo_epi16(d[0], d[1]) : _mm_unpackhi_epi16(d[0], d[1]);
        const __m128i b0 = half == 0 ? _mm_unpacklo_epi16(d[2], zero) : _mm_unpackhi_epi16(d[2], zero);
        const __m128i m = _mm_add_epi32(_mm_madd_epi16(rg, redGreen), _mm_madd_epi16(b0, blue));
        // t L k: t and L k below 2^15 in the low halves of the lanes.
        const __m128i tlk = _mm_madd_epi16(thresholds[half], lk);
        // Pixels 3..0 of the half in lanes 0..3, for bit 7 - k.
        below[half] = _mm_shuffle_epi32(_mm_cmpgt_epi32(tlk, _mm_slli_epi32(m, 8)), _MM_SHUFFLE(0, 1, 2, 3));
    }
    const unsigned paper =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(below[1], below[0]), zero)));
    return ~paper & counting & 0xFFu;
}

// A cell's colours for the walk below, as 16-bit lanes red, green, blue, 0
// (twice): the paper, the ink less the paper, that with green weighed twice,
// and den in every 32-bit lane.
struct SCellLanes {
    __m128i paper;
    __m128i e;
    __m128i weighted;
    __m128i den;
};

SCellLanes CellLanes(const SCellColours& cell)
{
    SCellLanes lanes;
    lanes.paper = _mm_setr_epi16(static_cast<short>(cell.paper[0]), static_cast<short>(cell.paper[1]),
                                 static_cast<short>(cell.paper[2]), 0, 0, 0, 0, 0);
    lanes.e = _mm_setr_epi16(static_cast<short>(cell.e[0]), static_cast<short>(cell.e[1]),
                             static_cast<short>(cell.e[2]), 0, 0, 0, 0, 0);
    lanes.weighted = _mm_setr_epi16(static_cast<short>(cell.e[0]), static_cast<short>(2 * cell.e[1]),
                                    static_cast<short>(cell.e[2]), 0, 0, 0, 0, 0);
    lanes.den = _mm_set1_epi32(cell.den);
    return lanes;
}

// Error diffusion under colour with a pixel's three channels in the lanes of
// one register, its error sums in 16 bits (a pixel's sum stays within
// -255..255: the weights of a kernel add up to at most its divisor). A
// kernel has at most four different weights; the shares of those are the
// error's size times a factor, the high half shifted, with the sign put back,
// two weights to a register. The walk takes a kernel only when that gives
// exactly the kernel's own share of every error, and the plain walk does the
// rest.
class CColourWalk {
public:
    CColourWalk(const CZxDiffusion& shares, const SZxDither& settings, int width)
        : m_width(width),
          m_serpentine(settings.serpentine),
          m_method(settings.method),
          m_kernel(CZxDiffusion::Kernel(settings.method)),
          m_stride(4 * (static_cast<std::size_t>(width) + 2 * kMargin))
    {
        const int percent = std::min(100, std::max(1, settings.diffuse));
        int weights[kSlots] = {};
        int used = 0;
        m_exact = m_kernel.count > 0;
        for (int k = 0; k < m_kernel.count && m_exact; ++k) {
            const int slot = CZxDiffusion::Slot(m_kernel, k);
            if (slot == used) {
                m_exact = used < kSlots;
                if (!m_exact)
                    break;
                weights[used] = m_kernel.shares[k].weight;
                m_tap[used] = k;
                ++used;
            }
        }
        for (int pair = 0; pair < kSlots / 2 && m_exact; ++pair)
            m_exact = FindFactors(shares, weights, percent, pair);
        if (!m_exact)
            return;
        m_guard = CMemoryGuard(kRing * static_cast<std::uint64_t>(m_stride), sizeof(std::int16_t));
        m_errors.assign(kRing * m_stride, 0);
    }

    bool Exact() const { return m_exact; }
    /// Whether Rows may walk two rows together: all rows run one way.
    bool Pairs() const { return !m_serpentine; }

    /// One row to walk: its pixels, the colours of its cells (pixel x
    /// showing the ink or the paper of `cells[x >> 3]`), which pixels are
    /// forced, and where each bit goes.
    template <class Forced, class Put>
    struct SRowInput {
        const CRGBAPixel* pixels;
        const SCellLanes* cells;
        Forced forced;
        Put put;
    };

    /// Walks row y as CZxDiffusion::Row does.
    template <class Forced, class Put>
    void Row(int y, const SRowInput<Forced, Put>& row)
    {
        const bool reverse = m_serpentine && (y & 1) != 0;
        Dispatch([&](auto method) {
            if (reverse)
                Walk<decltype(method)::value, true>(y, row);
            else
                Walk<decltype(method)::value, false>(y, row);
        });
    }

    /// Walks rows y and y + 1 as Row(y) and then Row(y + 1) would (Pairs()
    /// only). Each pixel of row y + 1 waits for the errors of row y's pixels
    /// up to two columns to its right: taking it kLag pixels behind row y,
    /// both rows' chains of pixel after pixel run side by side.
    template <class Forced, class Put>
    void Rows(int y, const SRowInput<Forced, Put>& first, const SRowInput<Forced, Put>& second)
    {
        Dispatch([&](auto method) { WalkTwo<decltype(method)::value>(y, first, second); });
    }

private:
    static constexpr int kMargin = 2;  ///< as CZxDiffusion's
    static constexpr int kSlots = 4;   ///< different weights
    static constexpr int kRing = 4;    ///< rows of error sums: two walked, two ahead
    static constexpr int kLag = 3;     ///< Rows: pixels the second row keeps behind

    template <EZxDither kMethod>
    struct SMethod {
        static constexpr EZxDither value = kMethod;
    };

    // Calls `walk` with the method fixed, so that each target's place and
    // share are known when the program is built.
    template <class FWalk>
    void Dispatch(FWalk walk)
    {
        switch (m_method) {
        case EZxDither::Floyd:
            walk(SMethod<EZxDither::Floyd>());
            break;
        case EZxDither::Atkinson:
            walk(SMethod<EZxDither::Atkinson>());
            break;
        case EZxDither::Jjn:
            walk(SMethod<EZxDither::Jjn>());
            break;
        case EZxDither::Stucki:
            walk(SMethod<EZxDither::Stucki>());
            break;
        case EZxDither::Burkes:
            walk(SMethod<EZxDither::Burkes>());
            break;
        case EZxDither::Sierra:
            walk(SMethod<EZxDither::Sierra>());
            break;
        case EZxDither::Sierra2:
            walk(SMethod<EZxDither::Sierra2>());
            break;
        default:
            walk(SMethod<EZxDither::SierraLite>());
            break;
        }
    }

    // What a row's walk carries from pixel to pixel: its own error sums and
    // those of the two rows below it (at pixel 0, less the margin), and the
    // share the next pixel gets.
    struct SRowState {
        const std::int16_t* own;
        std::int16_t* rows[3];
        __m128i carry;
    };

    // The walk's fixed values, kept in registers.
    struct SConstants {
        __m128i zero;
        __m128i top;
        __m128i channels;
        __m128i factors[2];
        __m128i shifts[2];
        __m128i carryFactor;
        __m128i carryShift;
    };

    SConstants Constants() const
    {
        return {_mm_setzero_si128(),
                _mm_set1_epi16(255),
                _mm_setr_epi16(-1, -1, -1, 0, 0, 0, 0, 0),
                {m_factor[0], m_factor[1]},
                {m_shift[0], m_shift[1]},
                m_carryFactor,
                m_shift[CZxDiffusion::Slot(m_kernel, 0) / 2]};
    }

    // Row y's state. Row y's sums lie in buffer y mod kRing, those of the
    // rows below it after it.
    SRowState StartRow(int y)
    {
        SRowState state;
        for (int r = 0; r < 3; ++r)
            state.rows[r] = m_errors.data() + static_cast<std::size_t>((y + r) % kRing) * m_stride;
        state.own = state.rows[0] + 4 * kMargin;
        state.carry = _mm_setzero_si128();
        return state;
    }

    // Row y's sums are spent; its buffer serves row y + kRing.
    void EndRow(int y)
    {
        std::int16_t* own = m_errors.data() + static_cast<std::size_t>(y % kRing) * m_stride;
        std::fill(own, own + m_stride, std::int16_t{0});
    }

    // Target kTap of the kernel (not the next pixel, which the carry takes)
    // gets its share of the error of the pixel at `at`; on a reversed row
    // its dx is negated.
    template <EZxDither kMethod, bool kReverse, int kTap>
    static BITLOOM_ALWAYS_INLINE void AddShare(std::int16_t* const rows[3], std::ptrdiff_t at,
                                               const __m128i share[kSlots])
    {
        constexpr CZxDiffusion::SShare kShare = CZxDiffusion::Kernel(kMethod).shares[kTap];
        constexpr int kSlot = CZxDiffusion::Slot(CZxDiffusion::Kernel(kMethod), kTap);
        constexpr std::ptrdiff_t kOffset = ((kReverse ? -kShare.dx : kShare.dx) + kMargin) * 4;
        __m128i* target = reinterpret_cast<__m128i*>(rows[kShare.dy] + at + kOffset);
        _mm_storel_epi64(target, _mm_add_epi16(_mm_loadl_epi64(target), share[kSlot]));
    }

    template <EZxDither kMethod, bool kReverse, std::size_t... kTaps>
    static BITLOOM_ALWAYS_INLINE void AddShares(std::int16_t* const rows[3], std::ptrdiff_t at,
                                                const __m128i share[kSlots], std::index_sequence<kTaps...>)
    {
        (AddShare<kMethod, kReverse, static_cast<int>(kTaps) + 1>(rows, at, share), ...);
    }

    // Pixel x of a row: inlined into the walks, so that the constants and
    // each row's state stay in registers. With kAhead the next pixel's
    // share is worked out ahead of the choice, for a row walked alone; two
    // rows walked together keep the processor busy without it.
    template <EZxDither kMethod, bool kReverse, bool kAhead, class Forced, class Put>
    BITLOOM_ALWAYS_INLINE void Pixel(const SConstants& k, SRowState& state, const SRowInput<Forced, Put>& row,
                                     int x) const
    {
        if (row.forced(x)) {
            state.carry = k.zero;  // error aimed at a forced pixel is dropped
            return;
        }
        std::uint32_t word;
        std::memcpy(&word, &row.pixels[x], sizeof word);
        const __m128i pixel =
            _mm_and_si128(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), k.zero), k.channels);
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(x) * 4;
        const __m128i own = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(state.own + at));
        const __m128i v =
            _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(_mm_add_epi16(pixel, own), state.carry), k.zero), k.top);
        // d2(v, I) < d2(v, P)  <=>  2 (v - P).e > e.e
        const SCellLanes& cell = row.cells[x >> 3];
        __m128i projection = _mm_madd_epi16(_mm_sub_epi16(v, cell.paper), cell.weighted);
        projection = _mm_add_epi32(projection, _mm_shuffle_epi32(projection, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m128i on = _mm_shuffle_epi32(_mm_cmpgt_epi32(_mm_add_epi32(projection, projection), cell.den),
                                             _MM_SHUFFLE(0, 0, 0, 0));
        row.put(x, _mm_cvtsi128_si32(on) != 0);
        const __m128i toPaper = _mm_sub_epi16(v, cell.paper);
        const __m128i toInk = _mm_sub_epi16(toPaper, cell.e);
        if (kAhead) {
            // The next pixel waits for the carry alone: it is worked out for
            // both errors, the paper's (low half) and the ink's (high),
            // while the choice between them is made. The high lanes of the
            // carry, and so of v, matter to nothing: only the low four are
            // projected and passed on.
            const __m128i either = _mm_unpacklo_epi64(toPaper, toInk);
            const __m128i eitherSign = _mm_srai_epi16(either, 15);
            const __m128i eitherSize = _mm_max_epi16(either, _mm_sub_epi16(k.zero, either));
            const __m128i next = _mm_sub_epi16(
                _mm_xor_si128(_mm_srl_epi16(_mm_mulhi_epu16(eitherSize, k.carryFactor), k.carryShift), eitherSign),
                eitherSign);
            state.carry = _mm_or_si128(_mm_andnot_si128(on, next), _mm_and_si128(on, _mm_srli_si128(next, 8)));
        }
        const __m128i err = _mm_or_si128(_mm_andnot_si128(on, toPaper), _mm_and_si128(on, toInk));
        // The error in both halves: its size and its sign.
        const __m128i both = _mm_unpacklo_epi64(err, err);
        const __m128i sign = _mm_srai_epi16(both, 15);
        const __m128i size = _mm_max_epi16(both, _mm_sub_epi16(k.zero, both));
        __m128i share[kSlots];
        for (int pair = 0; pair < 2; ++pair) {
            const __m128i quotient = _mm_srl_epi16(_mm_mulhi_epu16(size, k.factors[pair]), k.shifts[pair]);
            const __m128i signed_ = _mm_sub_epi16(_mm_xor_si128(quotient, sign), sign);
            share[2 * pair] = signed_;
            share[2 * pair + 1] = _mm_srli_si128(signed_, 8);
        }
        if (!kAhead)
            state.carry = share[0];  // the next pixel's weight is the first slot's
        AddShares<kMethod, kReverse>(state.rows, at, share,
                                     std::make_index_sequence<CZxDiffusion::Kernel(kMethod).count - 1>());
    }

    template <EZxDither kMethod, bool kReverse, class Forced, class Put>
    void Walk(int y, const SRowInput<Forced, Put>& row)
    {
        const SConstants k = Constants();
        SRowState state = StartRow(y);
        if (kReverse) {
            for (int x = m_width - 1; x >= 0; --x)
                Pixel<kMethod, kReverse, true>(k, state, row, x);
        } else {
            for (int x = 0; x < m_width; ++x)
                Pixel<kMethod, kReverse, true>(k, state, row, x);
        }
        EndRow(y);
    }

    template <EZxDither kMethod, class Forced, class Put>
    void WalkTwo(int y, const SRowInput<Forced, Put>& first, const SRowInput<Forced, Put>& second)
    {
        const SConstants k = Constants();
        SRowState upper = StartRow(y);
        SRowState lower = StartRow(y + 1);
        const int lead = std::min(kLag, m_width);
        int x = 0;
        for (; x < lead; ++x)
            Pixel<kMethod, false, false>(k, upper, first, x);
        for (; x < m_width; ++x) {
            Pixel<kMethod, false, false>(k, upper, first, x);
            Pixel<kMethod, false, false>(k, lower, second, x - kLag);
        }
        for (int behind = x - lead; behind < m_width; ++behind)
            Pixel<kMethod, false, false>(k, lower, second, behind);
        EndRow(y);
        EndRow(y + 1);
    }

    // One factor per weight of a pair of slots, with one shift for both,
    // that give those targets' shares of every error exactly.
    bool FindFactors(const CZxDiffusion& shares, const int weights[kSlots], int percent, int pair)
    {
        const std::int64_t divisor = static_cast<std::int64_t>(m_kernel.divisor) * 100;
        for (int shift = 16; shift < 32; ++shift) {
            std::int64_t factor[2] = {0, 0};
            bool all = true;
            for (int half = 0; half < 2 && all; ++half) {
                const int slot = 2 * pair + half;
                if (weights[slot] == 0)
                    continue;  // no such weight: share 0
                const std::int64_t numerator = static_cast<std::int64_t>(weights[slot]) * percent;
                factor[half] = ((numerator << shift) + divisor - 1) / divisor;
                all = factor[half] <= 0xFFFF;
                for (int size = 0; size <= 255 && all; ++size) {
                    const int share = static_cast<int>((size * factor[half]) >> shift);
                    all = share == shares.Share(m_tap[slot], size) && -share == shares.Share(m_tap[slot], -size);
                }
            }
            if (all) {
                const short low = static_cast<short>(static_cast<std::uint16_t>(factor[0]));
                const short high = static_cast<short>(static_cast<std::uint16_t>(factor[1]));
                m_factor[pair] = _mm_setr_epi16(low, low, low, low, high, high, high, high);
                const int carriedSlot = CZxDiffusion::Slot(m_kernel, 0);
                if (carriedSlot / 2 == pair) {
                    const short carried = carriedSlot % 2 == 0 ? low : high;
                    m_carryFactor = _mm_set1_epi16(carried);
                }
                m_shift[pair] = _mm_cvtsi32_si128(shift - 16);
                return true;
            }
        }
        return false;
    }

    int m_width;
    bool m_serpentine;
    EZxDither m_method;
    CZxDiffusion::SKernel m_kernel;
    std::size_t m_stride;  ///< 16-bit values of one row's error sums
    bool m_exact = false;
    int m_tap[kSlots] = {};  ///< a target of each slot's weight
    __m128i m_factor[2];     ///< slots 0 and 1, then 2 and 3
    __m128i m_shift[2];
    __m128i m_carryFactor;  ///< the next pixel's factor in every lane
    std::vector<std::int16_t> m_errors;
    CMemoryGuard m_guard;
};

// The colour diffusion by the walk in registers, two rows at a time where
// all rows run one way.
void WalkColour(CColourWalk& walk, CZxImage& zx, CRGBAImage& source, int cellHeight)
{
    const int columns = zx.m_bytesPerRow;
    const unsigned maskFlip = zx.m_invertMask ? 0xFFu : 0u;
    const unsigned imageFlip = zx.m_invertImage ? 0xFFu : 0u;
    // Per row walked at once: its bits. The colours of the cells of two cell
    // rows, and which cell row each is of: the rows walked together mostly
    // share one.
    CRowBits bits[2] = {CRowBits(columns), CRowBits(columns)};
    std::vector<SCellLanes> lanes[2] = {std::vector<SCellLanes>(static_cast<std::size_t>(columns)),
                                        std::vector<SCellLanes>(static_cast<std::size_t>(columns))};
    std::int64_t lanesOf[2] = {-1, -1};
    auto forcedBy = [maskFlip](const std::uint8_t* mask) {
        return [mask, maskFlip](int x) { return MaskBit(mask, x, maskFlip); };
    };
    auto putTo = [](CRowBits& row) { return [&row](int x, bool on) { row.Put(x, on); }; };
    using SInput = CColourWalk::SRowInput<decltype(forcedBy(nullptr)), decltype(putTo(bits[0]))>;
    // Row y, the r-th walked together, its cells' colours kept in the other
    // of the two than `taken` when they are not there yet; `taken` becomes
    // the one they are in.
    auto input = [&](int y, int r, int& taken) {
        const std::int64_t cellRow = y / cellHeight;
        int in = lanesOf[0] == cellRow ? 0 : lanesOf[1] == cellRow ? 1 : -1;
        if (in < 0) {
            in = taken == 0 ? 1 : 0;
            for (int i = 0; i < columns; ++i)
                lanes[in][static_cast<std::size_t>(i)] = CellLanes(
                    CellColours(zx.m_attrs[static_cast<std::size_t>(cellRow) * static_cast<std::size_t>(columns) +
                                           static_cast<std::size_t>(i)]));
            lanesOf[in] = cellRow;
        }
        taken = in;
        // A counting pixel (mask bit 0) lies on the raster; a row past it
        // has none.
        const CRGBAPixel* row =
            y < static_cast<int>(source.GetHeight()) ? &source.At(static_cast<std::uint32_t>(y), 0) : nullptr;
        return SInput{row, lanes[in].data(), forcedBy(zx.MaskRow(y)), putTo(bits[r])};
    };
    for (int y = 0; y < zx.m_height;) {
        const int together = walk.Pairs() && y + 1 < zx.m_height ? 2 : 1;
        int taken = -1;
        const SInput first = input(y, 0, taken);
        if (together == 2)
            walk.Rows(y, first, input(y + 1, 1, taken));
        else
            walk.Row(y, first);
        for (int r = 0; r < together; ++r)
            bits[r].Store(zx.ImageRow(y + r), imageFlip);
        y += together;
    }
}
#endif

}  // namespace

void CZxDither::Monochrome(CZxImage& zx, CRGBAImage& source, const SZxDither& settings)
{
    if (!settings.Dithers())
        return;
    const int width = zx.m_width;
    const int inWidth = std::min(width, static_cast<int>(source.GetWidth()));
    const int inHeight = std::min(zx.m_height, static_cast<int>(source.GetHeight()));
    const unsigned maskFlip = zx.m_invertMask ? 0xFFu : 0u;
    const unsigned imageFlip = zx.m_invertImage ? 0xFFu : 0u;
    const bool maskForces = zx.m_useMaskColour || zx.m_clearMasked;
    const int threshold = zx.m_imageThreshold;
    CRowBits bits(zx.m_bytesPerRow);

    if (settings.BayerSize() != 0) {
        const CZxBayer bayer(settings.BayerSize());
        for (int y = 0; y < zx.m_height; ++y) {
            if (y < inHeight) {
                const CRGBAPixel* row = &source.At(static_cast<std::uint32_t>(y), 0);
                const std::uint8_t* mask = zx.MaskRow(y);
                for (int x = 0; x < inWidth; ++x)
                    bits.Put(x, !(maskForces && MaskBit(mask, x, maskFlip)) &&
                                    Brightness(row[x]) >= bayer.Threshold(x, y) + threshold - 128);
            }
            bits.Store(zx.ImageRow(y), imageFlip);
        }
        return;
    }

    CZxDiffusion diffusion(settings, width, 1);
    for (int y = 0; y < zx.m_height; ++y) {
        if (y < inHeight) {
            const CRGBAPixel* row = &source.At(static_cast<std::uint32_t>(y), 0);
            const std::uint8_t* mask = zx.MaskRow(y);
            diffusion.Row<1>(
                y, [&](int x) { return x >= inWidth || (maskForces && MaskBit(mask, x, maskFlip)); },
                [&](int x, int v[1]) { v[0] = Brightness(row[x]); },
                [&](int x, const int v[1], int level[1]) {
                    const bool on = v[0] >= threshold;
                    level[0] = -static_cast<int>(on) & 255;
                    bits.Put(x, on);
                });
        }
        bits.Store(zx.ImageRow(y), imageFlip);
    }
}

void CZxDither::Colour(CZxImage& zx, CRGBAImage& source, const SZxDither& settings)
{
    if (!settings.Dithers() || zx.m_attrs.empty())
        return;
    const int width = zx.m_width;
    const int columns = zx.m_bytesPerRow;
    const unsigned maskFlip = zx.m_invertMask ? 0xFFu : 0u;
    const unsigned imageFlip = zx.m_invertImage ? 0xFFu : 0u;
    CRowBits bits(columns);
    std::vector<SCellColours> cells(static_cast<std::size_t>(columns));
    const CZxBayer bayer(settings.BayerSize());
    const int cellHeight = zx.m_cellHeight >= 1 && zx.m_cellHeight <= 8 ? zx.m_cellHeight : 8;
#ifdef __SSE2__
    if (settings.Diffuses()) {
        CColourWalk walk(CZxDiffusion(settings, 0, 3), settings, width);
        if (walk.Exact()) {
            WalkColour(walk, zx, source, cellHeight);
            return;
        }
    }
#endif
    CZxDiffusion diffusion(settings, settings.Diffuses() ? width : 0, 3);

    for (int y = 0; y < zx.m_height; ++y) {
        if (y % cellHeight == 0) {
            for (int i = 0; i < columns; ++i)
                cells[static_cast<std::size_t>(i)] = CellColours(
                    zx.m_attrs[static_cast<std::size_t>(y / cellHeight) * static_cast<std::size_t>(columns) +
                               static_cast<std::size_t>(i)]);
        }
        const std::uint8_t* mask = zx.MaskRow(y);
        // A counting pixel (mask bit 0) lies on the raster; a row past it
        // has none.
        auto forced = [&](int x) { return MaskBit(mask, x, maskFlip); };
        const CRGBAPixel* row =
            y < static_cast<int>(source.GetHeight()) ? &source.At(static_cast<std::uint32_t>(y), 0) : nullptr;
        if (settings.BayerSize() != 0) {
            int x = 0;
#ifdef __SSE2__
            // Whole cell rows on the raster 8 pixels at once.
            const int whole = row != nullptr ? std::min(width, static_cast<int>(source.GetWidth())) & ~7 : 0;
            const __m128i thresholds[2] = {_mm_setr_epi32(bayer.Threshold(0, y), bayer.Threshold(1, y),
                                                          bayer.Threshold(2, y), bayer.Threshold(3, y)),
                                           _mm_setr_epi32(bayer.Threshold(4, y), bayer.Threshold(5, y),
                                                          bayer.Threshold(6, y), bayer.Threshold(7, y))};
            for (; x < whole; x += 8) {
                const unsigned counting = ~(mask[x >> 3] ^ maskFlip) & 0xFFu;
                if (counting != 0)
                    bits.PutByte(x >> 3,
                                 OrderedByte(row + x, cells[static_cast<std::size_t>(x >> 3)], thresholds, counting));
            }
#endif
            for (; x < width; ++x) {
                if (forced(x))
                    continue;
                const SCellColours& cell = cells[static_cast<std::size_t>(x >> 3)];
                const int v[3] = {row[x].r, row[x].g, row[x].b};
                bits.Put(x, 256 * Projection(cell, v) >= bayer.Threshold(x, y) * cell.den);
            }
        } else {
            diffusion.Row<3>(
                y, forced,
                [&](int x, int v[3]) {
                    v[0] = row[x].r;
                    v[1] = row[x].g;
                    v[2] = row[x].b;
                },
                [&](int x, const int v[3], int level[3]) {
                    const SCellColours& cell = cells[static_cast<std::size_t>(x >> 3)];
                    // d2(v, I) < d2(v, P)  <=>  2 (v - P).e > e.e
                    const bool on = 2 * Projection(cell, v) > cell.den;
                    const int pick = -static_cast<int>(on);  // all ones for the ink
                    level[0] = cell.paper[0] + (cell.e[0] & pick);
                    level[1] = cell.paper[1] + (cell.e[1] & pick);
                    level[2] = cell.paper[2] + (cell.e[2] & pick);
                    bits.Put(x, on);
                });
        }
        bits.Store(zx.ImageRow(y), imageFlip);
    }
}
