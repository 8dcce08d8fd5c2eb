#include "zx/ZxColour.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "common/Bits.h"
#include "input/RGBAImage.h"
#include "zx/ZxDither.h"
#include "zx/ZxImage.h"

namespace {

const int kNormal = 0xD7;
const int kBright = 0xFF;

// At one level the squared distance is a sum over the channels, each either
// on (v - level)^2 or off v^2, so the nearest colour of that level takes each
// channel on exactly where that is nearer. Both levels are odd, so a channel
// is never as near on as off, and no two colours of a level tie.
struct SChannelTable {
    /// The nearer of off and on at 0xD7 in the low 16 bits, at 0xFF in the
    /// high 16: a sum of three stays below 65536 in each half (3 * 127^2).
    std::uint32_t distance[256];
    /// Per channel (blue, red, green): its bit of the nearest normal number
    /// in bits 0..2 and of the nearest bright number in bits 3..5.
    std::uint8_t on[3][256];
    constexpr SChannelTable() : distance(), on()
    {
        for (int v = 0; v < 256; ++v) {
            const int off = v * v;
            const int onNormal = (v - kNormal) * (v - kNormal);
            const int onBright = (v - kBright) * (v - kBright);
            const bool normalOn = onNormal < off;
            const bool brightOn = onBright < off;
            distance[v] = static_cast<std::uint32_t>(normalOn ? onNormal : off) |
                          static_cast<std::uint32_t>(brightOn ? onBright : off) << 16;
            for (int channel = 0; channel < 3; ++channel)
                on[channel][v] =
                    static_cast<std::uint8_t>((normalOn ? 1 << channel : 0) | (brightOn ? 8 << channel : 0));
        }
    }
};
constexpr SChannelTable kChannel;

// The nearest colour as number | 8 for bright.
inline std::uint8_t NearestCode(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    const std::uint32_t d = kChannel.distance[r] + kChannel.distance[g] + kChannel.distance[b];
    const unsigned on = kChannel.on[0][b] | kChannel.on[1][r] | kChannel.on[2][g];
    // Normal colours come before bright ones on a tie. The nearest bright
    // colour is never black when it is nearer than every normal one, since
    // black is a normal colour too.
    return static_cast<std::uint8_t>((d & 0xFFFFu) <= (d >> 16) ? on & 7u : ((on >> 3) & 7u) | 8u);
}

#ifdef __SSE2__
// NearestCode for 8 whole pixels at once, in 16-bit lanes; the codes go to
// `codes` and come back in the low 8 bytes (the others 0).
__m128i NearestCodes8(const CRGBAPixel* p, std::uint8_t codes[8])
{
    const __m128i* in = reinterpret_cast<const __m128i*>(p);
    const __m128i v0 = _mm_loadu_si128(in);
    const __m128i v1 = _mm_loadu_si128(in + 1);
    // Two rounds of interleaving: r0 r4 g0 g4 ..., then one channel a lane half.
    const __m128i t0 = _mm_unpacklo_epi8(v0, v1);  // pixels 0,4 1,5
    const __m128i t1 = _mm_unpackhi_epi8(v0, v1);  // pixels 2,6 3,7
    const __m128i u0 = _mm_unpacklo_epi8(t0, t1);  // r0 r2 r4 r6 g.. | b.. a..  of pixels 0,2,4,6 / 1,3,5,7 mixed
    const __m128i u1 = _mm_unpackhi_epi8(t0, t1);
    const __m128i w0 = _mm_unpacklo_epi8(u0, u1);  // r0..r7 g0..g7
    const __m128i w1 = _mm_unpackhi_epi8(u0, u1);  // b0..b7 a0..a7
    const __m128i zero = _mm_setzero_si128();
    const __m128i r = _mm_unpacklo_epi8(w0, zero);
    const __m128i g = _mm_unpackhi_epi8(w0, zero);
    const __m128i b = _mm_unpacklo_epi8(w1, zero);

    const __m128i normalHalf = _mm_set1_epi16(kNormal / 2);  // on above 107
    const __m128i brightHalf = _mm_set1_epi16(kBright / 2);  // on above 127
    const __m128i normalLevel = _mm_set1_epi16(kNormal);
    const __m128i brightLevel = _mm_set1_epi16(kBright);
    __m128i normal = zero;
    __m128i bright = zero;
    __m128i normalNumber = zero;
    __m128i brightNumber = zero;
    const __m128i channels[3] = {b, r, g};
    for (int c = 0; c < 3; ++c) {
        // The nearer of off and on is (v - level)^2 where on, v^2 where off.
        const __m128i v = channels[c];
        const __m128i normalOn = _mm_cmpgt_epi16(v, normalHalf);
        const __m128i brightOn = _mm_cmpgt_epi16(v, brightHalf);
        const __m128i dn = _mm_sub_epi16(v, _mm_and_si128(normalOn, normalLevel));
        const __m128i db = _mm_sub_epi16(v, _mm_and_si128(brightOn, brightLevel));
        normal = _mm_add_epi16(normal, _mm_mullo_epi16(dn, dn));
        bright = _mm_add_epi16(bright, _mm_mullo_epi16(db, db));
        const __m128i bit = _mm_set1_epi16(static_cast<short>(1 << c));
        normalNumber = _mm_or_si128(normalNumber, _mm_and_si128(normalOn, bit));
        brightNumber = _mm_or_si128(brightNumber, _mm_and_si128(brightOn, bit));
    }
    // The sums reach 3 * 127^2: compared unsigned, by moving both into the
    // signed range. Normal wins a tie.
    const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i brightNearer = _mm_cmpgt_epi16(_mm_xor_si128(normal, bias), _mm_xor_si128(bright, bias));
    const __m128i code = _mm_or_si128(_mm_and_si128(brightNearer, _mm_or_si128(brightNumber, _mm_set1_epi16(8))),
                                      _mm_andnot_si128(brightNearer, normalNumber));
    const __m128i packed = _mm_packus_epi16(code, zero);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(codes), packed);
    return packed;
}
#endif

#ifdef __SSE2__
// Bytes with their bits in the other order (bit 7 becomes bit 0): a plane
// byte has its first pixel in bit 7, a byte compare's mask in bit 0.
struct SReversed {
    std::uint8_t value[256];
    constexpr SReversed() : value()
    {
        for (int i = 0; i < 256; ++i)
            for (int b = 0; b < 8; ++b)
                value[i] = static_cast<std::uint8_t>(value[i] | ((i >> b) & 1) << (7 - b));
    }
};
constexpr SReversed kReversed;

unsigned Reverse(unsigned byte)
{
    return kReversed.value[byte & 0xFFu];
}
#endif

// The squared distance of a pixel from colour `number` at a level.
int Distance(const CRGBAPixel& p, int number, bool bright)
{
    const int r = p.r - CZxColour::Level(number, 2, bright);
    const int g = p.g - CZxColour::Level(number, 4, bright);
    const int b = p.b - CZxColour::Level(number, 1, bright);
    return r * r + g * g + b * b;
}

// A cell's level and two numbers as the fit names a pair, the lower first.
CZxCellFit::SPair PairOf(const CZxColour::SCell& cell)
{
    return {cell.bright, std::min(cell.paper, cell.ink), std::max(cell.paper, cell.ink)};
}

}  // namespace

CZxColour::CZxColour(int paper) : m_fitByError(false), m_paper(paper >= 0 && paper <= 7 ? paper : -1) {}

CZxColour::SColour CZxColour::Nearest(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    const std::uint8_t code = NearestCode(r, g, b);
    return {code & 7, (code & 8) != 0};
}

CZxColour::SCell CZxColour::Decide(const int counts[8], int brightCount, int normalCount) const
{
    // The two numbers with the most pixels, a lower number first on a tie.
    int first = -1;
    int second = -1;
    int present = 0;
    for (int c = 0; c < 8; ++c) {
        if (counts[c] <= 0)
            continue;
        ++present;
        if (first < 0 || counts[c] > counts[first]) {
            second = first;
            first = c;
        } else if (second < 0 || counts[c] > counts[second]) {
            second = c;
        }
    }
    if (present < 2) {
        // One number (or none: black) and a partner for it.
        first = present == 1 ? first : 0;
        second = m_paper >= 0 && m_paper != first ? m_paper : (first != 0 ? 0 : 7);
    }
    SCell cell;
    if (m_paper >= 0 && (m_paper == first || m_paper == second)) {
        cell.paper = m_paper;
        cell.ink = m_paper == first ? second : first;
    } else {
        // The lower number is the darker one, and dark pixels are bit 0.
        cell.paper = std::min(first, second);
        cell.ink = std::max(first, second);
    }
    cell.bright = brightCount > normalCount;
    cell.clash = present > 2 || (brightCount > 0 && normalCount > 0);
    return cell;
}

template <class FByCount>
CZxColour::SCell CZxColour::FitByError(CRGBAImage& source, int column, int top, std::uint64_t counting,
                                       FByCount byCount)
{
    m_fit.Clear();
    for (int y = 0; y < 8; ++y) {
        const unsigned row = static_cast<unsigned>(counting >> (8 * y)) & 0xFFu;
        if (row != 0)  // a counting pixel lies on the raster
            m_fit.AddRow(&source.At(static_cast<std::uint32_t>(top + y), static_cast<std::uint32_t>(8 * column)), row,
                         y);
    }
    const CZxCellFit::ECost cost = m_dither.Dithers() ? CZxCellFit::ECost::Segment : CZxCellFit::ECost::Nearest;
    CZxCellFit::SPair pair;
    // Without dithering the cell by count gives the clash that is told, and
    // pairs often tie (a colour nearer no pixel leaves the other's cost);
    // with it, the cell by count only settles a tie.
    SCell counted = {};
    if (!m_dither.Dithers()) {
        counted = byCount();
        pair = m_fit.Choose(cost, PairOf(counted));
    } else if (!m_fit.ChooseAlone(cost, pair)) {
        counted = byCount();
        pair = m_fit.ChooseTied(PairOf(counted));
    }
    SCell cell;
    cell.bright = pair.bright;
    if (m_paper == pair.c) {
        cell.paper = pair.c;
        cell.ink = pair.a;
    } else {
        // -paper= when it is one of the two, else the lower number.
        cell.paper = pair.a;
        cell.ink = pair.c;
    }
    cell.clash = counted.clash;
    return cell;
}

CZxColour::SCodePlanes CZxColour::CodePlanes(const CZxImage& zx, CRGBAImage& source, int column, int top,
                                             int rows) const
{
    const unsigned maskFlip = zx.m_invertMask ? 0xFFu : 0u;
    SCodePlanes planes;
    for (int y = 0; y < rows; ++y) {
        const unsigned counting = ~(zx.MaskRow(top + y)[column] ^ maskFlip) & 0xFFu;
        if (counting == 0)
            continue;
        planes.counting |= static_cast<std::uint64_t>(counting) << (8 * y);
        // A mask bit 0 lies on the raster, so the row is there.
        const CRGBAPixel* p = &source.At(static_cast<std::uint32_t>(top + y), static_cast<std::uint32_t>(8 * column));
#ifdef __SSE2__
        if (8 * column + 8 <= static_cast<int>(source.GetWidth())) {
            std::uint8_t codes[8];
            // Each code of the row at once: its pixels by one compare.
            const __m128i all = NearestCodes8(p, codes);
            for (unsigned left = Reverse(counting); left != 0;) {
                const unsigned c = codes[LowestBit(left)];
                const unsigned same =
                    static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_set1_epi8(static_cast<char>(c))))) &
                    left;
                if ((planes.present >> c & 1u) == 0)
                    planes.plane[c] = 0;
                planes.plane[c] |= static_cast<std::uint64_t>(Reverse(same)) << (8 * y);
                planes.present |= 1u << c;
                left &= ~same;
            }
            continue;
        }
#endif
        for (unsigned left = counting; left != 0; left &= left - 1) {
            const int bit = LowestBit(left);  // pixel 7 - bit
            const unsigned c = NearestCode(p[7 - bit].r, p[7 - bit].g, p[7 - bit].b);
            if ((planes.present >> c & 1u) == 0)
                planes.plane[c] = 0;
            planes.plane[c] |= std::uint64_t{1} << (8 * y + bit);
            planes.present |= 1u << c;
        }
    }
    return planes;
}

CZxColour::SCell CZxColour::ByCount(const SCodePlanes& planes) const
{
    int counts[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int brightCount = 0;
    int normalCount = 0;
    for (unsigned left = planes.present; left != 0; left &= left - 1) {
        const int c = LowestBit(left);
        const int n = CountBits(planes.plane[c]);
        counts[c & 7] += n;
        if (c >= 8)
            brightCount += n;
        else if (c != 0)
            normalCount += n;
    }
    return Decide(counts, brightCount, normalCount);
}

void CZxColour::Convert(CZxImage& zx, CRGBAImage& source)
{
    // The mask plane, and with it which pixels count, is the monochrome one.
    zx.Convert(source);
    m_clashes.clear();
    const int columns = zx.m_bytesPerRow;
    const int height = zx.m_height;
    // Cells of cellHeight rows (at most 8: a cell plane holds 8 rows).
    const int cellHeight = zx.m_cellHeight;
    m_cellHeight = cellHeight;
    const std::int64_t cellRows = zx.CellRows();
    zx.FillAttributes(0);
    const unsigned maskFlip = zx.m_invertMask ? 0xFFu : 0u;
    const unsigned imageFlip = zx.m_invertImage ? 0xFFu : 0u;
    const bool dithered = m_dither.Dithers();

    for (std::int64_t j = 0; j < cellRows; ++j) {
        // A cell of the padding rows (-order=cells) has no rows of the copy.
        const int top = static_cast<int>(std::min<std::int64_t>(cellHeight * j, height));
        const int rows = std::min(cellHeight, height - top);
        for (int i = 0; i < columns; ++i) {
            std::uint8_t& attribute = zx.m_attrs[static_cast<std::size_t>(j) * static_cast<std::size_t>(columns) +
                                                 static_cast<std::size_t>(i)];
            if (dithered) {
                // No clash is told and the bits come once every cell has
                // its colours: the cell by count only settles a tie.
                std::uint64_t counting = 0;
                for (int y = 0; y < rows; ++y)
                    counting |= static_cast<std::uint64_t>(~(zx.MaskRow(top + y)[i] ^ maskFlip) & 0xFFu) << (8 * y);
                attribute = FitByError(source, i, top, counting, [&] {
                                return ByCount(CodePlanes(zx, source, i, top, rows));
                            }).Attribute();
                continue;
            }
            // The counting pixels of each colour code as cell planes.
            const SCodePlanes planes = CodePlanes(zx, source, i, top, rows);
            SCell cell = ByCount(planes);
            if (cell.clash)
                m_clashes.push_back({i, static_cast<int>(j)});
            if (m_fitByError)
                cell = FitByError(source, i, top, planes.counting, [&] { return cell; });
            attribute = cell.Attribute();
            if (m_fitByError) {
                const std::uint64_t ink = m_fit.InkBits(cell.paper, cell.ink, cell.bright);
                for (int y = 0; y < rows; ++y)
                    zx.ImageRow(top + y)[i] = static_cast<std::uint8_t>(((ink >> (8 * y)) ^ imageFlip) & 0xFFu);
                continue;
            }

            // Ink pixels are 1, paper pixels 0, a third colour's pixels go
            // by the nearer of the two to their own RGB.
            std::uint64_t bits = planes.Of(cell.ink) | planes.Of(cell.ink | 8);
            std::uint64_t others = planes.counting & ~(bits | planes.Of(cell.paper) | planes.Of(cell.paper | 8));
            for (; others != 0; others &= others - 1) {
                const int at = LowestBit(others);
                const CRGBAPixel& p =
                    source.At(static_cast<std::uint32_t>(top + at / 8), static_cast<std::uint32_t>(8 * i + 7 - at % 8));
                if (Distance(p, cell.ink, cell.bright) < Distance(p, cell.paper, cell.bright))
                    bits |= std::uint64_t{1} << at;
            }
            for (int y = 0; y < rows; ++y)
                zx.ImageRow(top + y)[i] = static_cast<std::uint8_t>(((bits >> (8 * y)) ^ imageFlip) & 0xFFu);
        }
    }
    CZxDither::Colour(zx, source, m_dither);
}
