#include "zx/ZxImage.h"

#include <cstdlib>
#include <iomanip>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "common/MemoryGuard.h"
#include "input/RGBAImage.h"

CZxImage::CZxImage(int width, int height)
    : m_maskFormat(ImageOnly),
      m_maskColour{0, 0, 0, 0},
      m_hexOutput(false),
      m_useMaskColour(false),
      m_invertImage(false),
      m_invertMask(false),
      m_imageThreshold(128),
      m_alphaThreshold(128),
      m_textOutput(false),
      m_rightToLeft(false),
      m_upsideDown(false),
      m_zigZag(false),
      m_bytesPerRow(static_cast<int>((static_cast<long long>(width) + 7) / 8)),
      m_height(height)
{
    CMemoryGuard::Require(static_cast<std::uint64_t>(m_height) * 2, static_cast<std::uint64_t>(m_bytesPerRow));
    m_image.assign(static_cast<std::size_t>(m_height),
                   std::vector<std::uint8_t>(static_cast<std::size_t>(m_bytesPerRow)));
    m_mask.assign(static_cast<std::size_t>(m_height),
                  std::vector<std::uint8_t>(static_cast<std::size_t>(m_bytesPerRow)));
}

CZxImage::~CZxImage() = default;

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

// Stores one plane byte of each plane, inverted as the settings ask.
inline void StoreByte(const CZxImage& zx, std::uint8_t& image, std::uint8_t& mask, SBits bits)
{
    if (zx.m_invertMask)
        bits.mask = ~bits.mask & 0xFFu;
    if (zx.m_invertImage)
        bits.image = ~bits.image & 0xFFu;
    image = static_cast<std::uint8_t>(image | bits.image);
    mask = static_cast<std::uint8_t>(mask | bits.mask);
}

template <bool kUseKey>
void ConvertRows(CZxImage& zx, CRGBAImage& source)
{
    // The source has the width the planes were made for; the columns of the
    // last byte past that width are padding, found by comparing with the width
    // rather than by letting At() throw for each of them.
    const int width = source.GetWidth();
    const int brightLimit = zx.m_imageThreshold * 10;  // (3r + 6g + b) / 10 >= t  <=>  3r + 6g + b >= 10t
#ifdef __SSE2__
    // 16 pixels at a time while the thresholds fit the vector compares.
    const bool wide = zx.m_imageThreshold >= 0 && zx.m_imageThreshold <= 255 && zx.m_alphaThreshold >= 0 &&
                      zx.m_alphaThreshold <= 255;
    const __m128i brightBelow = _mm_set1_epi16(static_cast<short>(brightLimit - 1));
    const __m128i alphaLimit = _mm_set1_epi8(static_cast<char>(zx.m_alphaThreshold));
    const __m128i key[3] = {_mm_set1_epi8(static_cast<char>(zx.m_maskColour[0])),
                            _mm_set1_epi8(static_cast<char>(zx.m_maskColour[1])),
                            _mm_set1_epi8(static_cast<char>(zx.m_maskColour[2]))};
#endif
    for (int j = 0; j < zx.m_height; ++j) {
        // A source smaller than the planes leaves the rest as padding, as the
        // bounds check of At() would.
        const bool rowExists = j < source.GetHeight();
        const CRGBAPixel* row = rowExists ? &source.At(static_cast<std::uint32_t>(j), 0) : nullptr;
        const int rowWidth = rowExists ? width : 0;
        std::uint8_t* imageRow = zx.m_image[static_cast<std::size_t>(j)].data();
        std::uint8_t* maskRow = zx.m_mask[static_cast<std::size_t>(j)].data();
        int i = 0;
#ifdef __SSE2__
        for (; wide && 8 * i + 16 <= rowWidth; i += 2) {
            const SBits bits = Pack16<kUseKey>(row + 8 * i, brightBelow, alphaLimit, key);
            StoreByte(zx, imageRow[i], maskRow[i], {bits.image & 0xFF, bits.mask & 0xFF});
            StoreByte(zx, imageRow[i + 1], maskRow[i + 1], {bits.image >> 8, bits.mask >> 8});
        }
#endif
        for (; i < zx.m_bytesPerRow; ++i) {
            const int first = 8 * i;
            const int count = rowWidth - first >= 8 ? 8 : rowWidth - first > 0 ? rowWidth - first : 0;
            StoreByte(zx, imageRow[i], maskRow[i],
                      PackByte<kUseKey>(row + first, count, brightLimit, zx.m_alphaThreshold, zx.m_maskColour));
        }
    }
}

}  // namespace

void CZxImage::Convert(CRGBAImage& source)
{
    if (m_useMaskColour)
        ConvertRows<true>(*this, source);
    else
        ConvertRows<false>(*this, source);
}

void CZxImage::SetLeadText(std::string text)
{
    m_leadText = std::move(text);
    if (m_leadText.empty())
        return;
    for (std::string::size_type pos = m_leadText.find("\\t"); pos != std::string::npos;
         pos = m_leadText.find("\\t", pos)) {
        m_leadText.replace(pos, 2, "\t");
    }
    const char last = m_leadText.back();
    if (last != ' ' && last != '\t')
        m_leadText += ' ';
}

void CZxImage::SetHexOutput(bool hex, std::string prefix)
{
    m_hexOutput = hex;
    m_hexPrefix = std::move(prefix);
}

namespace {

// Appends one value as WriteValue writes it: decimal without padding, or the
// hex prefix and exactly two lower-case digits. Values are plane bytes, 0..255.
void AppendValue(std::string& text, const CZxImage& image, int value)
{
    static const char kHex[] = "0123456789abcdef";
    const unsigned v = static_cast<unsigned>(value) & 0xFFu;
    if (image.m_hexOutput) {
        text += image.m_hexPrefix;
        text += kHex[v >> 4];
        text += kHex[v & 15];
        return;
    }
    if (v >= 100)
        text += static_cast<char>('0' + v / 100);
    if (v >= 10)
        text += static_cast<char>('0' + v / 10 % 10);
    text += static_cast<char>('0' + v % 10);
}

}  // namespace

std::ostream& WriteValue(std::ostream& out, const CZxImage& image, int value)
{
    if (value < 0 || value > 255) {
        // Not a plane byte: the stream's own number formatting handles it.
        if (image.m_hexOutput)
            out << image.m_hexPrefix << std::hex << std::setfill('0') << std::setw(2) << value << std::dec;
        else
            out << std::dec << value;
        return out;
    }
    std::string text;
    AppendValue(text, image, value);
    return out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

namespace {

// Which line of a pixel row is being written; "mmbb" and "bbmm" write two.
enum class ELine { First, Second };

// `lineBuffer` is scratch space kept across lines.
void WriteLine(std::ostream& out, const CZxImage& image, int row, bool reversed, ELine line, std::string& lineBuffer)
{
    const int n = image.m_bytesPerRow;
    const std::vector<std::uint8_t>& bitmap = image.m_image[static_cast<std::size_t>(row)];
    const std::vector<std::uint8_t>& mask = image.m_mask[static_cast<std::size_t>(row)];
    // Which plane(s) this line shows, in item order.
    const std::vector<std::uint8_t>* first = &bitmap;
    const std::vector<std::uint8_t>* second = nullptr;
    switch (image.m_maskFormat) {
    case ImageOnly:
        break;
    case MaskOnly:
        first = &mask;
        break;
    case MaskImageBytes:
        first = &mask;
        second = &bitmap;
        break;
    case ImageMaskBytes:
        second = &mask;
        break;
    case MaskImageLines:
        first = line == ELine::First ? &mask : &bitmap;
        break;
    case ImageMaskLines:
        first = line == ELine::First ? &bitmap : &mask;
        break;
    default:
        break;
    }

    if (image.m_textOutput) {
        // The line is built whole and written at once; each value is formed
        // exactly as WriteValue forms it.
        lineBuffer = image.m_leadText;
        for (int t = 0; t < n; ++t) {
            const std::size_t p = static_cast<std::size_t>(reversed ? n - 1 - t : t);
            AppendValue(lineBuffer, image, (*first)[p]);
            if (second != nullptr) {
                lineBuffer += ',';
                AppendValue(lineBuffer, image, (*second)[p]);
            }
            if (t + 1 < n)
                lineBuffer += ',';
        }
        lineBuffer += '\n';
        out.write(lineBuffer.data(), static_cast<std::streamsize>(lineBuffer.size()));
        out.flush();
        return;
    }

    if (second == nullptr && !reversed) {
        out.write(reinterpret_cast<const char*>(first->data()), n);
        return;
    }
    lineBuffer.clear();
    for (int t = 0; t < n; ++t) {
        const std::size_t p = static_cast<std::size_t>(reversed ? n - 1 - t : t);
        lineBuffer += static_cast<char>((*first)[p]);
        if (second != nullptr)
            lineBuffer += static_cast<char>((*second)[p]);
    }
    out.write(lineBuffer.data(), static_cast<std::streamsize>(lineBuffer.size()));
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const CZxImage& image)
{
    const int h = image.m_height;
    const int n = image.m_bytesPerRow;
    if (h <= 0 || n <= 0)
        return out;
    if (static_cast<unsigned>(image.m_maskFormat) > 5u) {
        // The first line's text is out before its first item is looked at.
        if (image.m_textOutput)
            out << image.m_leadText;
        throw CZxImage::CExUnknownMask(std::to_string(image.m_maskFormat));
    }
    const bool twoLines = image.m_maskFormat == MaskImageLines || image.m_maskFormat == ImageMaskLines;
    std::string lineBuffer;
    for (int pass = 0; pass < h; ++pass) {
        const int row = image.m_upsideDown ? h - 1 - pass : pass;
        const bool reversed = image.m_rightToLeft != (image.m_zigZag && pass % 2 == 1);
        WriteLine(out, image, row, reversed, ELine::First, lineBuffer);
        if (twoLines)
            WriteLine(out, image, row, reversed, ELine::Second, lineBuffer);
    }
    return out;
}
