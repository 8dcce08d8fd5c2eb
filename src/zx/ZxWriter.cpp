#include "zx/ZxWriter.h"

#include <iomanip>

#include "common/MaskFormat.h"
#include "zx/ZxImage.h"

namespace {

const int kAttrLines = 24;
const int kAttrItems = 32;

// Appends one value as WriteValue writes it: decimal without padding, or the
// hex prefix and exactly two lower-case digits. Values are plane bytes, 0..255.
void AppendValue(std::string& text, bool hex, const std::string& prefix, unsigned value)
{
    static const char kHex[] = "0123456789abcdef";
    const unsigned v = value & 0xFFu;
    if (hex) {
        text += prefix;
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

// Which planes one line shows, in item order: the first, then (for the
// byte-interleaved formats) the second at the same position.
struct SPlanes {
    bool firstIsMask;
    bool hasSecond;
};

// "mmbb" and "bbmm" write every line twice; `second` picks the repeat.
SPlanes PlanesOf(int format, bool second)
{
    switch (format) {
    case MaskOnly:
        return {true, false};
    case MaskImageBytes:
        return {true, true};
    case ImageMaskBytes:
        return {false, true};
    case MaskImageLines:
        return {!second, false};
    case ImageMaskLines:
        return {second, false};
    default:
        return {false, false};
    }
}

// The byte of one plane at a position; a padding row is bitmap 0, mask 1,
// inverted as the copy's planes are.
unsigned ByteAt(const CZxImage& copy, bool mask, const SZxPosition& p)
{
    if (p.row < 0) {
        if (mask)
            return copy.m_invertMask ? 0x00u : 0xFFu;
        return copy.m_invertImage ? 0xFFu : 0x00u;
    }
    return mask ? copy.MaskRow(p.row)[p.byte] : copy.ImageRow(p.row)[p.byte];
}

}  // namespace

CZxWriter::CZxWriter(std::ostream& out) : m_out(out) {}

void CZxWriter::Write(const CZxImage& copy)
{
    const int n = copy.m_bytesPerRow;
    const int h = copy.m_height;
    if (h <= 0 || n <= 0)
        return;
    const CZxLineOrder order(m_order, n, h, copy.m_upsideDown, copy.m_rightToLeft, copy.m_zigZag);
    const bool text = m_form == EZxForm::Text;
    const bool cForm = m_form == EZxForm::C;
    const std::string name = m_label.empty() ? std::string("_") : m_label;

    if (text && !m_label.empty()) {
        m_line = m_label;
        m_line += ":\n";
        m_out.write(m_line.data(), static_cast<std::streamsize>(m_line.size()));
    }
    if (static_cast<unsigned>(copy.m_maskFormat) > 5u) {
        // The first line's text is out before its first item is looked at.
        if (text)
            m_out << copy.m_leadText;
        throw CZxImage::CExUnknownMask(std::to_string(copy.m_maskFormat));
    }
    const bool twoLines = copy.m_maskFormat == MaskImageLines || copy.m_maskFormat == ImageMaskLines;
    const bool twoItems = copy.m_maskFormat == MaskImageBytes || copy.m_maskFormat == ImageMaskBytes;
    const bool attr = m_order == EZxOrder::Screen && m_attr >= 0;
    const int lines = order.LineCount();

    // C values: decimal, or 0x and two digits; the lead text is not used.
    const bool hex = copy.m_hexOutput;
    const std::string& prefix = cForm ? std::string("0x") : copy.m_hexPrefix;
    const std::string& lead = cForm ? std::string("  ") : copy.m_leadText;
    bool firstLine = true;

    if (cForm) {
        const int rows = m_order == EZxOrder::Cells ? (h + 7) / 8 * 8 : h;
        const std::uint64_t positions = static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(n);
        const std::uint64_t size = positions * (twoLines || twoItems ? 2 : 1) + (attr ? kAttrLines * kAttrItems : 0);
        m_line = "const unsigned char " + name + "[" + std::to_string(size) + "] = {\n";
        m_out.write(m_line.data(), static_cast<std::streamsize>(m_line.size()));
    }

    // Writes one line of items; `values` gives the items of each position.
    auto writeLine = [&](auto items) {
        if (text || cForm) {
            m_line.clear();
            if (cForm && !firstLine)
                m_line += ",\n";
            m_line += lead;
            items([&](unsigned value, bool last) {
                AppendValue(m_line, hex, prefix, value);
                if (!last)
                    m_line += ',';
            });
            if (text)
                m_line += '\n';
        } else {
            m_line.clear();
            items([&](unsigned value, bool) { m_line += static_cast<char>(value); });
        }
        firstLine = false;
        m_out.write(m_line.data(), static_cast<std::streamsize>(m_line.size()));
        if (m_flushLines && (text || cForm))
            m_out.flush();
    };

    for (int line = 0; line < lines; ++line) {
        order.Positions(line, m_positions);
        const std::size_t count = m_positions.size();
        for (int repeat = 0; repeat < (twoLines ? 2 : 1); ++repeat) {
            const SPlanes planes = PlanesOf(copy.m_maskFormat, repeat == 1);
            if (!text && !cForm) {
                // Raw bytes: the line is filled in place and written at once.
                m_line.resize(count * (planes.hasSecond ? 2 : 1));
                char* o = &m_line[0];
                for (std::size_t t = 0; t < count; ++t) {
                    *o++ = static_cast<char>(ByteAt(copy, planes.firstIsMask, m_positions[t]));
                    if (planes.hasSecond)
                        *o++ = static_cast<char>(ByteAt(copy, !planes.firstIsMask, m_positions[t]));
                }
                m_out.write(m_line.data(), static_cast<std::streamsize>(m_line.size()));
                continue;
            }
            writeLine([&](auto emit) {
                for (std::size_t t = 0; t < count; ++t) {
                    const bool last = t + 1 == count;
                    emit(ByteAt(copy, planes.firstIsMask, m_positions[t]), last && !planes.hasSecond);
                    if (planes.hasSecond)
                        emit(ByteAt(copy, !planes.firstIsMask, m_positions[t]), last);
                }
            });
        }
    }
    if (attr) {
        const unsigned value = static_cast<unsigned>(m_attr) & 0xFFu;
        for (int line = 0; line < kAttrLines; ++line) {
            writeLine([&](auto emit) {
                for (int t = 0; t < kAttrItems; ++t)
                    emit(value, t + 1 == kAttrItems);
            });
        }
    }
    if (cForm) {
        m_out.write("\n};\n", 4);
        if (m_flushLines)
            m_out.flush();
    }
}

std::ostream& operator<<(std::ostream& out, const CZxImage& image)
{
    CZxWriter writer(out);
    writer.m_form = image.m_textOutput ? EZxForm::Text : EZxForm::Raw;
    writer.m_flushLines = true;
    writer.Write(image);
    return out;
}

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
    AppendValue(text, image.m_hexOutput, image.m_hexPrefix, static_cast<unsigned>(value));
    return out.write(text.data(), static_cast<std::streamsize>(text.size()));
}
