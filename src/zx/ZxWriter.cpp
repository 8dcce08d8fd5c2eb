#include "zx/ZxWriter.h"

#include <algorithm>
#include <cstdint>
#include <iomanip>

#include "common/MaskFormat.h"
#include "zx/ZxImage.h"

namespace {

const int kAttrLines = 24;
const int kAttrItems = 32;
// What the writer gathers before it hands it to the stream.
const std::size_t kGatherBytes = 1 << 16;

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
inline std::uint8_t ByteAt(const CZxImage& copy, bool mask, const SZxPosition& p)
{
    if (p.row < 0) {
        if (mask)
            return copy.m_invertMask ? 0x00 : 0xFF;
        return copy.m_invertImage ? 0xFF : 0x00;
    }
    return mask ? copy.MaskRow(p.row)[p.byte] : copy.ImageRow(p.row)[p.byte];
}

// The decimal digits of every byte value, without leading zeros.
struct SDecimalTable {
    char text[256][3];
    std::uint8_t length[256];
    constexpr SDecimalTable() : text(), length()
    {
        for (int v = 0; v < 256; ++v) {
            int k = 0;
            if (v >= 100)
                text[v][k++] = static_cast<char>('0' + v / 100);
            if (v >= 10)
                text[v][k++] = static_cast<char>('0' + v / 10 % 10);
            text[v][k++] = static_cast<char>('0' + v % 10);
            length[v] = static_cast<std::uint8_t>(k);
        }
    }
};
constexpr SDecimalTable kDecimal;

// Appends the lead text and the items joined by ",", each formed as
// AppendValue forms it, writing into the string's own storage.
void AppendLine(std::string& line, const std::string& lead, const std::vector<std::uint8_t>& items, bool hex,
                const std::string& prefix)
{
    static const char kHex[] = "0123456789abcdef";
    const std::size_t start = line.size();
    const std::size_t most = lead.size() + items.size() * ((hex ? prefix.size() + 2 : 3) + 1);
    line.resize(start + most);
    char* o = &line[start];
    o = std::copy(lead.begin(), lead.end(), o);
    for (std::size_t t = 0; t < items.size(); ++t) {
        const unsigned v = items[t];
        if (t > 0)
            *o++ = ',';
        if (hex) {
            o = std::copy(prefix.begin(), prefix.end(), o);
            *o++ = kHex[v >> 4];
            *o++ = kHex[v & 15];
        } else {
            const char* digits = kDecimal.text[v];
            o[0] = digits[0];
            o[1] = digits[1];
            o[2] = digits[2];
            o += kDecimal.length[v];
        }
    }
    line.resize(static_cast<std::size_t>(o - line.data()));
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

    // Lines are gathered in m_line and written a few at a time (small copies
    // at once), or one by one when every line is flushed.
    m_line.clear();
    if (text && !m_label.empty()) {
        m_line += m_label;
        m_line += ":\n";
    }
    if (static_cast<unsigned>(copy.m_maskFormat) > 5u) {
        // The first line's text is out before its first item is looked at.
        if (text)
            m_line += copy.m_leadText;
        m_out.write(m_line.data(), static_cast<std::streamsize>(m_line.size()));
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
        m_line += "const unsigned char " + name + "[" + std::to_string(size) + "] = {\n";
    }

    // Adds one line of the items gathered in m_items, built whole.
    auto addLine = [&]() {
        if (!text && !cForm) {
            m_line.append(reinterpret_cast<const char*>(m_items.data()), m_items.size());
        } else {
            if (cForm && !firstLine)
                m_line += ",\n";
            firstLine = false;
            AppendLine(m_line, lead, m_items, hex, prefix);
            if (text)
                m_line += '\n';
        }
        const bool flush = m_flushLines && (text || cForm);
        if (flush || m_line.size() >= kGatherBytes) {
            m_out.write(m_line.data(), static_cast<std::streamsize>(m_line.size()));
            if (flush)
                m_out.flush();
            m_line.clear();
        }
    };

    for (int line = 0; line < lines; ++line) {
        order.Positions(line, m_positions);
        const std::size_t count = m_positions.size();
        for (int repeat = 0; repeat < (twoLines ? 2 : 1); ++repeat) {
            const SPlanes planes = PlanesOf(copy.m_maskFormat, repeat == 1);
            m_items.resize(count * (planes.hasSecond ? 2 : 1));
            std::uint8_t* o = m_items.data();
            for (std::size_t t = 0; t < count; ++t) {
                *o++ = ByteAt(copy, planes.firstIsMask, m_positions[t]);
                if (planes.hasSecond)
                    *o++ = ByteAt(copy, !planes.firstIsMask, m_positions[t]);
            }
            addLine();
        }
    }
    if (attr) {
        m_items.assign(kAttrItems, static_cast<std::uint8_t>(m_attr));
        for (int line = 0; line < kAttrLines; ++line)
            addLine();
    }
    if (cForm)
        m_line += "\n};\n";
    m_out.write(m_line.data(), static_cast<std::streamsize>(m_line.size()));
    if (m_flushLines && (text || cForm))
        m_out.flush();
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
