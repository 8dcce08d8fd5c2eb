#include "zx/ZxImage.h"

#include <cstdlib>
#include <iomanip>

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
    m_image.assign(static_cast<std::size_t>(m_height), std::vector<std::uint8_t>(static_cast<std::size_t>(m_bytesPerRow)));
    m_mask.assign(static_cast<std::size_t>(m_height), std::vector<std::uint8_t>(static_cast<std::size_t>(m_bytesPerRow)));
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
            masked = std::abs(p[k].r - key[0]) < 16 && std::abs(p[k].g - key[1]) < 16 &&
                     std::abs(p[k].b - key[2]) < 16;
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

template <bool kUseKey>
void ConvertRows(CZxImage& zx, CRGBAImage& source)
{
    // The source has the width the planes were made for; the columns of the
    // last byte past that width are padding, found by comparing with the width
    // rather than by letting At() throw for each of them.
    const int width = source.GetWidth();
    const int brightLimit = zx.m_imageThreshold * 10;  // (3r + 6g + b) / 10 >= t  <=>  3r + 6g + b >= 10t
    for (int j = 0; j < zx.m_height; ++j) {
        const CRGBAPixel* row = &source.At(static_cast<std::uint32_t>(j), 0);
        std::uint8_t* imageRow = zx.m_image[static_cast<std::size_t>(j)].data();
        std::uint8_t* maskRow = zx.m_mask[static_cast<std::size_t>(j)].data();
        for (int i = 0; i < zx.m_bytesPerRow; ++i) {
            const int first = 8 * i;
            const int count = width - first < 8 ? width - first : 8;
            SBits bits = PackByte<kUseKey>(row + first, count, brightLimit, zx.m_alphaThreshold, zx.m_maskColour);
            if (zx.m_invertMask)
                bits.mask = ~bits.mask & 0xFFu;
            if (zx.m_invertImage)
                bits.image = ~bits.image & 0xFFu;
            imageRow[i] = static_cast<std::uint8_t>(imageRow[i] | bits.image);
            maskRow[i] = static_cast<std::uint8_t>(maskRow[i] | bits.mask);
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

std::ostream& WriteValue(std::ostream& out, const CZxImage& image, int value)
{
    if (image.m_hexOutput)
        out << image.m_hexPrefix << std::hex << std::setfill('0') << std::setw(2) << value;
    else
        out << std::dec << value;
    return out;
}

namespace {

// The bytes that one output line takes from a plane position, in order.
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
        out << image.m_leadText;
        for (int t = 0; t < n; ++t) {
            const std::size_t p = static_cast<std::size_t>(reversed ? n - 1 - t : t);
            WriteValue(out, image, (*first)[p]);
            if (second != nullptr) {
                out << ',';
                WriteValue(out, image, (*second)[p]);
            }
            if (t + 1 < n)
                out << ',';
        }
        out << '\n';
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
