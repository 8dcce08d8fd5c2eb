#include "zx/ZxImage.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "common/MemoryGuard.h"
#include "input/RGBAImage.h"
#include "zx/ZxDither.h"
#include "zx/ZxLineOrder.h"

CZxImage::CZxImage(int width, int height)
    : m_maskFormat(EZxMaskFormat::ImageOnly),
      m_maskColour{0, 0, 0, 0},
      m_numberForm{"", false, ""},
      m_useMaskColour(false),
      m_invertImage(false),
      m_invertMask(false),
      m_clearMasked(false),
      m_imageThreshold(128),
      m_alphaThreshold(128),
      m_textOutput(false),
      m_rightToLeft(false),
      m_upsideDown(false),
      m_zigZag(false),
      m_cellHeight(8),
      m_cellPadding(false),
      m_width(width),
      m_bytesPerRow(static_cast<int>((static_cast<long long>(width) + 7) / 8)),
      m_height(height)
{
    // Both planes are counted before either is taken.
    const std::uint64_t rows = m_height > 0 ? static_cast<std::uint64_t>(m_height) : 0;
    const std::uint64_t bytes = m_bytesPerRow > 0 ? static_cast<std::uint64_t>(m_bytesPerRow) : 0;
    m_guard = CMemoryGuard(rows * 2, bytes);
    m_image.assign(static_cast<std::size_t>(rows * bytes), 0);
    m_mask.assign(static_cast<std::size_t>(rows * bytes), 0);
}

CZxImage::~CZxImage() = default;
CZxImage::CZxImage(CZxImage&& other) noexcept = default;
CZxImage& CZxImage::operator=(CZxImage&& other) noexcept = default;

namespace {

struct SBits {
    unsigned image;
    unsigned mask;
};

// The bitmap and mask bits of `count` pixels (1 to 8) of one byte, the first
// pixel in bit 7. Columns past `count` are padding: bitmap 0, mask 1.
template <bool kUseKey>
SBits PackByte(const CRGBAPixel* p, int count, int brightLimit, int alphaLimit, const std::uint8_t* key)
{
    unsigned image = 0;
    unsigned mask = 0;
    for (int k = 0; k < count; ++k) {
        const unsigned bright = 3 * p[k].r + 6 * p[k].g + p[k].b >= brightLimit;
        unsigned masked;
        if (kUseKey) {
            masked = std::abs(p[k].r - key[0]) < 16 && std::abs(p[k].g - key[1]) < 16 && std::abs(p[k].b - key[2]) < 16;
            image |= (bright & ~masked & 1u) << (7 - k);
        } else {
            masked = p[k].a <= alphaLimit;
            image |= bright << (7 - k);
        }
        mask |= masked << (7 - k);
    }
    mask |= 0xFFu >> count;
    return {image, mask};
}

#ifdef __SSE2__
// Bit i of a movemask is pixel i; in a plane byte the first pixel is bit 7.
struct SReverseTable {
    std::uint8_t value[256];
    constexpr SReverseTable() : value()
    {
        for (int i = 0; i < 256; ++i) {
            int r = 0;
            for (int b = 0; b < 8; ++b)
                r |= ((i >> b) & 1) << (7 - b);
            value[i] = static_cast<std::uint8_t>(r);
        }
    }
};
constexpr SReverseTable kReverse;

// The same rule as PackByte for 16 whole pixels at once (two plane bytes).
template <bool kUseKey>
SBits Pack16(const CRGBAPixel* p, __m128i brightBelow, __m128i alphaLimit, const __m128i* key)
{
    const __m128i* in = reinterpret_cast<const __m128i*>(p);
    const __m128i v0 = _mm_loadu_si128(in);
    const __m128i v1 = _mm_loadu_si128(in + 1);
    const __m128i v2 = _mm_loadu_si128(in + 2);
    const __m128i v3 = _mm_loadu_si128(in + 3);
    // Three rounds of byte interleaving turn 16 RGBA pixels into planes.
    const __m128i t0 = _mm_unpacklo_epi8(v0, v1);
    const __m128i t1 = _mm_unpackhi_epi8(v0, v1);
    const __m128i t2 = _mm_unpacklo_epi8(v2, v3);
    const __m128i t3 = _mm_unpackhi_epi8(v2, v3);
    const __m128i u0 = _mm_unpacklo_epi8(t0, t1);
    const __m128i u1 = _mm_unpackhi_epi8(t0, t1);
    const __m128i u2 = _mm_unpacklo_epi8(t2, t3);
    const __m128i u3 = _mm_unpackhi_epi8(t2, t3);
    const __m128i w0 = _mm_unpacklo_epi8(u0, u1);
    const __m128i w1 = _mm_unpackhi_epi8(u0, u1);
    const __m128i w2 = _mm_unpacklo_epi8(u2, u3);
    const __m128i w3 = _mm_unpackhi_epi8(u2, u3);
    const __m128i r = _mm_unpacklo_epi64(w0, w2);
    const __m128i g = _mm_unpackhi_epi64(w0, w2);
    const __m128i b = _mm_unpacklo_epi64(w1, w3);

    const __m128i zero = _mm_setzero_si128();
    const __m128i three = _mm_set1_epi16(3);
    const __m128i six = _mm_set1_epi16(6);
    const __m128i sumLo = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(r, zero), three),
                                                      _mm_mullo_epi16(_mm_unpacklo_epi8(g, zero), six)),
                                        _mm_unpacklo_epi8(b, zero));
    const __m128i sumHi = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(r, zero), three),
                                                      _mm_mullo_epi16(_mm_unpackhi_epi8(g, zero), six)),
                                        _mm_unpackhi_epi8(b, zero));
    unsigned bright = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpgt_epi16(sumLo, brightBelow), _mm_cmpgt_epi16(sumHi, brightBelow))));
    unsigned masked;
    if (kUseKey) {
        const __m128i high = _mm_set1_epi8(static_cast<char>(0xF0));
        auto close = [&](__m128i c, __m128i k) {
            const __m128i distance = _mm_or_si128(_mm_subs_epu8(c, k), _mm_subs_epu8(k, c));
            return _mm_cmpeq_epi8(_mm_and_si128(distance, high), zero);
        };
        masked = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_and_si128(close(r, key[0]), close(g, key[1])), close(b, key[2]))));
        bright &= ~masked;
    } else {
        const __m128i a = _mm_unpackhi_epi64(w1, w3);
        masked = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(a, alphaLimit), a)));
    }
    return {static_cast<unsigned>(kReverse.value[bright & 0xFF]) | (kReverse.value[bright >> 8] << 8),
            static_cast<unsigned>(kReverse.value[masked & 0xFF]) | (kReverse.value[masked >> 8] << 8)};
}
#endif

// Stores one plane byte of each plane, cleared and inverted as the settings
// ask, in place of whatever the bytes held before.
inline void StoreByte(const CZxImage& zx, std::uint8_t& image, std::uint8_t& mask, SBits bits)
{
    if (zx.m_clearMasked)
        bits.image &= ~bits.mask;
    if (zx.m_invertMask)
        bits.mask = ~bits.mask & 0xFFu;
    if (zx.m_invertImage)
        bits.image = ~bits.image & 0xFFu;
    image = static_cast<std::uint8_t>(bits.image);
    mask = static_cast<std::uint8_t>(bits.mask);
}

template <bool kUseKey>
void ConvertRows(CZxImage& zx, CRGBAImage& source)
{
    // Only the part of the source that the planes cover is read: pixels past
    // the planes' width or height are ignored, and plane columns or rows past
    // the source are padding, found by comparing with the sizes rather than by
    // letting At() throw for each of them.
    const int width = source.GetWidth() < zx.m_width ? source.GetWidth() : zx.m_width;
    const int rows = source.GetHeight() < zx.m_height ? source.GetHeight() : zx.m_height;
    const int brightLimit = zx.m_imageThreshold * 10;  // (3r + 6g + b) / 10 >= t  <=>  3r + 6g + b >= 10t
#ifdef __SSE2__
    // 16 pixels at a time while the thresholds fit the vector compares.
    const bool wide = zx.m_imageThreshold >= 0 && zx.m_imageThreshold <= 256 && zx.m_alphaThreshold >= 0 &&
                      zx.m_alphaThreshold <= 255;
    const __m128i brightBelow = _mm_set1_epi16(static_cast<short>(brightLimit - 1));
    const __m128i alphaLimit = _mm_set1_epi8(static_cast<char>(zx.m_alphaThreshold));
    const __m128i key[3] = {_mm_set1_epi8(static_cast<char>(zx.m_maskColour[0])),
                            _mm_set1_epi8(static_cast<char>(zx.m_maskColour[1])),
                            _mm_set1_epi8(static_cast<char>(zx.m_maskColour[2]))};
#endif
    for (int j = 0; j < rows; ++j) {
        const CRGBAPixel* row = &source.At(static_cast<std::uint32_t>(j), 0);
        std::uint8_t* imageRow = zx.ImageRow(j);
        std::uint8_t* maskRow = zx.MaskRow(j);
        // Byte i covers pixels 8i..8i+7: positions are 64-bit, as 8i + 16
        // passes INT_MAX for widths near it.
        int i = 0;
#ifdef __SSE2__
        for (; wide && 8 * static_cast<std::int64_t>(i) + 16 <= width; i += 2) {
            const SBits bits = Pack16<kUseKey>(row + 8 * static_cast<std::size_t>(i), brightBelow, alphaLimit, key);
            StoreByte(zx, imageRow[i], maskRow[i], {bits.image & 0xFF, bits.mask & 0xFF});
            StoreByte(zx, imageRow[i + 1], maskRow[i + 1], {bits.image >> 8, bits.mask >> 8});
        }
#endif
        for (; 8 * static_cast<std::int64_t>(i) < width; ++i) {
            const std::int64_t left = width - 8 * static_cast<std::int64_t>(i);
            const int count = left >= 8 ? 8 : static_cast<int>(left);
            StoreByte(zx, imageRow[i], maskRow[i],
                      PackByte<kUseKey>(row + 8 * static_cast<std::size_t>(i), count, brightLimit, zx.m_alphaThreshold,
                                        zx.m_maskColour));
        }
        // Bytes wholly past the source's right edge.
        for (; i < zx.m_bytesPerRow; ++i)
            StoreByte(zx, imageRow[i], maskRow[i], {0u, 0xFFu});
    }
    // Rows wholly past the source's bottom edge.
    for (int j = rows; j < zx.m_height; ++j) {
        std::uint8_t* imageRow = zx.ImageRow(j);
        std::uint8_t* maskRow = zx.MaskRow(j);
        for (int i = 0; i < zx.m_bytesPerRow; ++i)
            StoreByte(zx, imageRow[i], maskRow[i], {0u, 0xFFu});
    }
}

}  // namespace

void CZxImage::Convert(CRGBAImage& source)
{
    if (m_useMaskColour)
        ConvertRows<true>(*this, source);
    else
        ConvertRows<false>(*this, source);
    CZxDither::Monochrome(*this, source, m_dither);
}

std::int64_t CZxImage::CellRows() const
{
    return CZxLineOrder::GridRows(m_cellPadding ? EZxOrder::Cells : EZxOrder::Rows, m_height, m_cellHeight);
}

void CZxImage::FillAttributes(std::uint8_t value)
{
    const std::uint64_t cells = static_cast<std::uint64_t>(m_bytesPerRow) * static_cast<std::uint64_t>(CellRows());
    if (m_attrsGuard.Bytes() != cells) {
        m_attrsGuard.Release();
        m_attrsGuard = CMemoryGuard(cells, 1);
    }
    m_attrs.assign(static_cast<std::size_t>(cells), value);
}

void CZxImage::SetLeadText(std::string text)
{
    m_numberForm.leadText = LeadText(std::move(text));
}

std::string CZxImage::LeadText(std::string text)
{
    if (text.empty())
        return text;
    for (std::string::size_type pos = text.find("\\t"); pos != std::string::npos; pos = text.find("\\t", pos))
        text.replace(pos, 2, "\t");
    const char last = text.back();
    if (last != ' ' && last != '\t')
        text += ' ';
    return text;
}

void CZxImage::SetHexOutput(bool hex, std::string prefix)
{
    m_numberForm.hex = hex;
    m_numberForm.hexPrefix = std::move(prefix);
}

namespace {

// Moves one plane row right by `pixels` (0..7) into a row one byte longer.
// The move works on the row as it was before inversion (`flip` is 0xFF for
// an inverted plane, else 0), where `fill` (0 or 0xFF) supplies the bits that
// come from nowhere; the result is inverted again as whole bytes.
void ShiftRow(const std::uint8_t* in, std::uint8_t* out, int bytes, int pixels, unsigned fill, unsigned flip)
{
    unsigned carry = fill & 0xFFu;
    for (int i = 0; i < bytes; ++i) {
        const unsigned v = (in[i] ^ flip) & 0xFFu;
        out[i] = static_cast<std::uint8_t>((((carry << 8 | v) >> pixels) ^ flip) & 0xFFu);
        carry = v;
    }
    out[bytes] = static_cast<std::uint8_t>((((carry << 8 | (fill & 0xFFu)) >> pixels) ^ flip) & 0xFFu);
}

}  // namespace

CZxImage CZxImage::Shifted(int pixels) const
{
    if (pixels < 0 || pixels > 7)
        throw std::invalid_argument("shift of " + std::to_string(pixels) + " pixels");
    // The copy is one byte wider: 8 more pixels must still be an int width.
    const std::int64_t copyWidth = 8 * (static_cast<std::int64_t>(m_bytesPerRow) + 1);
    if (copyWidth > INT_MAX)
        throw std::length_error("a shifted copy of " + std::to_string(copyWidth) + " pixels");
    CZxImage copy(static_cast<int>(copyWidth), m_height);
    copy.m_maskFormat = m_maskFormat;
    std::copy(m_maskColour, m_maskColour + 4, copy.m_maskColour);
    copy.m_numberForm = m_numberForm;
    copy.m_useMaskColour = m_useMaskColour;
    copy.m_invertImage = m_invertImage;
    copy.m_invertMask = m_invertMask;
    copy.m_clearMasked = m_clearMasked;
    copy.m_imageThreshold = m_imageThreshold;
    copy.m_alphaThreshold = m_alphaThreshold;
    copy.m_dither = m_dither;
    copy.m_textOutput = m_textOutput;
    copy.m_rightToLeft = m_rightToLeft;
    copy.m_upsideDown = m_upsideDown;
    copy.m_zigZag = m_zigZag;
    copy.m_cellHeight = m_cellHeight;
    copy.m_cellPadding = m_cellPadding;

    // Padding is bitmap 0, mask 1 before inversion.
    const unsigned imageFlip = m_invertImage ? 0xFFu : 0u;
    const unsigned maskFlip = m_invertMask ? 0xFFu : 0u;
    for (int r = 0; r < m_height; ++r) {
        ShiftRow(ImageRow(r), copy.ImageRow(r), m_bytesPerRow, pixels, 0u, imageFlip);
        ShiftRow(MaskRow(r), copy.MaskRow(r), m_bytesPerRow, pixels, 0xFFu, maskFlip);
    }
    return copy;
}
