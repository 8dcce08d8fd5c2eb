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

void CZxImage::Convert(CRGBAImage& source)
{
    // Columns at or past the source's width are the padding bits of the last
    // byte. They are recognised by comparing with the width rather than by
    // letting At() throw for each of them.
    const std::uint32_t width = static_cast<std::uint32_t>(source.GetWidth());
    const int brightLimit = m_imageThreshold * 10;  // (3r + 6g + b) / 10 >= t  <=>  3r + 6g + b >= 10t
    for (int j = 0; j < m_height; ++j) {
        std::uint8_t* imageRow = m_image[static_cast<std::size_t>(j)].data();
        std::uint8_t* maskRow = m_mask[static_cast<std::size_t>(j)].data();
        for (int i = 0; i < m_bytesPerRow; ++i) {
            unsigned imageByte = 0;
            unsigned maskByte = 0;
            for (int k = 0; k < 8; ++k) {
                const unsigned bit = 0x80u >> k;
                const std::uint32_t x = static_cast<std::uint32_t>(i) * 8 + static_cast<std::uint32_t>(k);
                if (x >= width) {
                    maskByte |= bit;
                    continue;
                }
                const CRGBAPixel& p = source.At(static_cast<std::uint32_t>(j), x);
                bool imageBit = 3 * p.r + 6 * p.g + p.b >= brightLimit;
                bool maskBit;
                if (m_useMaskColour) {
                    maskBit = std::abs(p.r - m_maskColour[0]) < 16 && std::abs(p.g - m_maskColour[1]) < 16 &&
                              std::abs(p.b - m_maskColour[2]) < 16;
                    if (maskBit)
                        imageBit = false;
                } else {
                    maskBit = p.a <= m_alphaThreshold;
                }
                if (imageBit)
                    imageByte |= bit;
                if (maskBit)
                    maskByte |= bit;
            }
            if (m_invertMask)
                maskByte = ~maskByte & 0xFFu;
            if (m_invertImage)
                imageByte = ~imageByte & 0xFFu;
            imageRow[i] = static_cast<std::uint8_t>(imageRow[i] | imageByte);
            maskRow[i] = static_cast<std::uint8_t>(maskRow[i] | maskByte);
        }
    }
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

void WriteLine(std::ostream& out, const CZxImage& image, int row, bool reversed, ELine line)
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

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(second != nullptr ? 2 * n : n));
    for (int t = 0; t < n; ++t) {
        const std::size_t p = static_cast<std::size_t>(reversed ? n - 1 - t : t);
        bytes += static_cast<char>((*first)[p]);
        if (second != nullptr)
            bytes += static_cast<char>((*second)[p]);
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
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
    for (int pass = 0; pass < h; ++pass) {
        const int row = image.m_upsideDown ? h - 1 - pass : pass;
        const bool reversed = image.m_rightToLeft != (image.m_zigZag && pass % 2 == 1);
        WriteLine(out, image, row, reversed, ELine::First);
        if (twoLines)
            WriteLine(out, image, row, reversed, ELine::Second);
    }
    return out;
}
