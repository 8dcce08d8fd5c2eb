#include "zx/ZxWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <stdexcept>
#include <string>

#include "zx/ZxHeader.h"
#include "zx/ZxImage.h"
#include "zx/ZxMaskFormat.h"

namespace {

// What the writer gathers before it hands it to the stream, and the room
// for a line beyond it that serves all but very long lines.
const std::size_t kGatherBytes = 1 << 16;
const std::size_t kLineBytes = 1 << 12;
// C values: decimal, or 0x and two digits; the lead text is not used.
const std::string kCHexPrefix("0x");
const std::string kCLead("  ");

// Which planes one line shows, in item order: the first, then (for the
// byte-interleaved formats) the second at the same position.
struct SPlanes {
    bool firstIsMask;
    bool hasSecond;
};

// "mmbb" and "bbmm" write every line twice; `second` picks the repeat.
SPlanes PlanesOf(EZxMaskFormat format, bool second)
{
    switch (format) {
    case EZxMaskFormat::MaskOnly:
        return {true, false};
    case EZxMaskFormat::MaskImageBytes:
        return {true, true};
    case EZxMaskFormat::ImageMaskBytes:
        return {false, true};
    case EZxMaskFormat::MaskImageLines:
        return {!second, false};
    case EZxMaskFormat::ImageMaskLines:
        return {second, false};
    default:
        return {false, false};
    }
}

// Replaces `items` with the items of one line: at each position the byte of
// the first plane, then (for the byte-interleaved formats) the second's. A
// padding row (at or past the copy's height) is bitmap 0, mask 1, inverted
// as the copy's planes are.
void GatherItems(const CZxImage& copy, const SZxLine& line, SPlanes planes, std::vector<std::uint8_t>& items)
{
    const int count = line.count;
    items.resize(static_cast<std::size_t>(count) * (planes.hasSecond ? 2 : 1));
    // Everything the loop reads is taken into locals first: the stores into
    // the items could otherwise alias it and make the compiler read it again.
    const std::uint8_t* const image = copy.m_image.data();
    const std::uint8_t* const mask = copy.m_mask.data();
    const std::uint8_t* const first = planes.firstIsMask ? mask : image;
    const std::uint8_t* const second = planes.firstIsMask ? image : mask;
    const std::uint8_t imagePadding = copy.m_invertImage ? 0xFF : 0x00;
    const std::uint8_t maskPadding = copy.m_invertMask ? 0x00 : 0xFF;
    const std::uint8_t firstPadding = planes.firstIsMask ? maskPadding : imagePadding;
    const std::uint8_t secondPadding = planes.firstIsMask ? imagePadding : maskPadding;
    const bool hasSecond = planes.hasSecond;
    const int height = copy.m_height;
    const std::ptrdiff_t bytesPerRow = copy.m_bytesPerRow;
    std::uint8_t* o = items.data();
    // 64-bit: the step after a last cell's padding row at INT_MAX passes it.
    std::int64_t row = line.first.row;
    std::int64_t byte = line.first.byte;
    for (int t = 0; t < count; ++t, row += line.rowStep, byte += line.byteStep) {
        if (row >= height) {
            *o++ = firstPadding;
            if (hasSecond)
                *o++ = secondPadding;
            continue;
        }
        const std::ptrdiff_t at = row * bytesPerRow + byte;
        *o++ = first[at];
        if (hasSecond)
            *o++ = second[at];
    }
}

// The decimal digits of every byte value, without leading zeros, and the ","
// that follows an item: four bytes that an item is put with at once.
struct SDecimalTable {
    char text[256][4];
    std::uint8_t length[256];  ///< the digits and the ","
    constexpr SDecimalTable() : text(), length()
    {
        for (int v = 0; v < 256; ++v) {
            int k = 0;
            if (v >= 100)
                text[v][k++] = static_cast<char>('0' + v / 100);
            if (v >= 10)
                text[v][k++] = static_cast<char>('0' + v / 10 % 10);
            text[v][k++] = static_cast<char>('0' + v % 10);
            text[v][k++] = ',';
            length[v] = static_cast<std::uint8_t>(k);
        }
    }
};
constexpr SDecimalTable kDecimal;

// The most bytes PutLine puts for `count` items.
std::size_t LineRoom(const std::string& lead, std::size_t count, bool hex, const std::string& prefix)
{
    return lead.size() + count * ((hex ? prefix.size() + 2 : 3) + 1);
}

// Puts the lead text and the items joined by ",", each in decimal without
// padding, or the hex prefix and exactly two lower-case digits, from `o` on;
// returns the end. Every item is put with the "," after it, and the last
// one's is taken back.
char* PutLine(char* o, const std::string& lead, const std::vector<std::uint8_t>& items, bool hex,
              const std::string& prefix)
{
    static const char kHex[] = "0123456789abcdef";
    o = std::copy(lead.begin(), lead.end(), o);
    if (items.empty())
        return o;
    // Locals again, as the stores into the text could alias the sources.
    const std::uint8_t* const end = items.data() + items.size();
    if (hex) {
        const char* const prefixBegin = prefix.data();
        const char* const prefixEnd = prefixBegin + prefix.size();
        for (const std::uint8_t* item = items.data(); item != end; ++item) {
            o = std::copy(prefixBegin, prefixEnd, o);
            *o++ = kHex[*item >> 4];
            *o++ = kHex[*item & 15];
            *o++ = ',';
        }
    } else {
        for (const std::uint8_t* item = items.data(); item != end; ++item) {
            std::memcpy(o, kDecimal.text[*item], sizeof kDecimal.text[0]);
            o += kDecimal.length[*item];
        }
    }
    return o - 1;
}

}  // namespace

std::string CIdentifier(std::string text)
{
    for (char& c : text) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!word)
            c = '_';
    }
    if (text.empty() || (text[0] >= '0' && text[0] <= '9'))
        text.insert(0, "_");
    return text;
}

CZxWriter::CZxWriter(std::ostream& out) : m_out(&out) {}

char* CZxWriter::Room(std::size_t bytes)
{
    const std::size_t need = m_used + bytes;
    if (need > m_capacity) {
        // A piece is handed over once it reaches kGatherBytes, so this much
        // holds it and the line that ends it, unless the lines are very long:
        // then the room doubles, so that a long piece is copied a few times,
        // not once for every line added.
        const std::size_t capacity = std::max({need, kGatherBytes + kLineBytes, 2 * m_capacity});
        std::unique_ptr<char[]> bigger(new char[capacity]);
        std::copy(m_gathered.get(), m_gathered.get() + m_used, bigger.get());
        m_gathered = std::move(bigger);
        m_capacity = capacity;
    }
    return m_gathered.get() + m_used;
}

void CZxWriter::Gather(const std::string& text)
{
    Gathered(std::copy(text.begin(), text.end(), Room(text.size())));
}

void CZxWriter::Send()
{
    if (m_bytesOut != nullptr)
        m_bytesOut->insert(m_bytesOut->end(), m_gathered.get(), m_gathered.get() + m_used);
    else
        m_out->write(m_gathered.get(), static_cast<std::streamsize>(m_used));
    m_used = 0;
}

void CZxWriter::Write(const CZxImage& copy)
{
    const int n = copy.m_bytesPerRow;
    const int h = copy.m_height;
    if (h <= 0 || n <= 0)
        return;
    const CZxLineOrder order = OrderOf(copy);
    const bool text = m_form == EZxForm::Text;
    const bool cForm = m_form == EZxForm::C;

    // Lines are gathered and handed to the stream a few at a time (small
    // copies at once), or one by one when every line is flushed. Whatever a
    // failed Write() left gathered is dropped.
    m_used = 0;
    m_lastSize = 0;
    if (text && !m_label.empty()) {
        Gather(m_label);
        Gather(":\n");
    }
    if (static_cast<unsigned>(copy.m_maskFormat) > 5u) {
        // The first line's text is out before its first item is looked at.
        if (text)
            Gather(copy.m_numberForm.leadText);
        Send();
        throw CZxImage::CExUnknownMask(std::to_string(static_cast<int>(copy.m_maskFormat)));
    }
    const bool twoLines =
        copy.m_maskFormat == EZxMaskFormat::MaskImageLines || copy.m_maskFormat == EZxMaskFormat::ImageMaskLines;
    const bool twoItems =
        copy.m_maskFormat == EZxMaskFormat::MaskImageBytes || copy.m_maskFormat == EZxMaskFormat::ImageMaskBytes;
    // A copy's own attribute grid, else the writer's one value for every
    // cell; none here when the attribute lines go elsewhere.
    const bool attr = (!copy.m_attrs.empty() || m_attr >= 0) && !m_attrsApart;
    const std::int64_t lines = order.LineCount();

    SLineText lineText{cForm ? kCLead : copy.m_numberForm.leadText, copy.m_numberForm.hex,
                       cForm ? kCHexPrefix : copy.m_numberForm.hexPrefix, true};

    if (cForm) {
        const std::int64_t rows = m_order == EZxOrder::Cells ? 8 * CZxLineOrder::CellRows(h) : h;
        const std::uint64_t positions = static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(n);
        const std::uint64_t cells = static_cast<std::uint64_t>(order.AttrCells());
        const std::uint64_t size = positions * (twoLines || twoItems ? 2 : 1) + (attr ? cells : 0);
        StartArray(size);
    }

    for (std::int64_t number = 0; number < lines; ++number) {
        const SZxLine line = order.Line(number);
        for (int repeat = 0; repeat < (twoLines ? 2 : 1); ++repeat) {
            const SPlanes planes = PlanesOf(copy.m_maskFormat, repeat == 1);
            if (m_order == EZxOrder::Rcs) {
                // Its parts one after the other.
                m_rcsItems.clear();
                for (int part = 0; part < CZxLineOrder::kRcsParts; ++part) {
                    GatherItems(copy, order.RcsPart(number, part), planes, m_items);
                    m_rcsItems.insert(m_rcsItems.end(), m_items.begin(), m_items.end());
                }
                m_items.swap(m_rcsItems);
            } else {
                GatherItems(copy, line, planes, m_items);
            }
            AddLine(lineText);
        }
    }
    if (attr) {
        const std::int64_t attrLines = order.AttrLineCount();
        for (std::int64_t number = 0; number < attrLines; ++number) {
            GatherAttrLine(copy, order, number);
            AddLine(lineText);
        }
    }
    EndCopy();
}

CZxLineOrder CZxWriter::OrderOf(const CZxImage& copy) const
{
    const CZxLineOrder order(m_order, copy.m_bytesPerRow, copy.m_height, copy.m_upsideDown, copy.m_rightToLeft,
                             copy.m_zigZag, copy.m_cellHeight, m_attrOrder);
    // A grid made for another cell height or order would be read out of place.
    if (!copy.m_attrs.empty() && static_cast<std::int64_t>(copy.m_attrs.size()) != order.AttrCells())
        throw std::invalid_argument("an attribute grid of " + std::to_string(copy.m_attrs.size()) +
                                    " cells for a copy of " + std::to_string(order.AttrCells()));
    return order;
}

void CZxWriter::GatherAttrLine(const CZxImage& copy, const CZxLineOrder& order, std::int64_t line)
{
    std::vector<SZxPosition>& cells = m_cells;
    order.AttrPositions(line, cells);
    m_items.resize(cells.size());
    const std::size_t n = static_cast<std::size_t>(copy.m_bytesPerRow);
    for (std::size_t t = 0; t < cells.size(); ++t) {
        m_items[t] =
            copy.m_attrs.empty()
                ? static_cast<std::uint8_t>(m_attr)
                : copy.m_attrs[static_cast<std::size_t>(cells[t].row) * n + static_cast<std::size_t>(cells[t].byte)];
    }
}

void CZxWriter::KeepAttributes(const CZxImage& copy, SZxAttrBlock& block)
{
    if (copy.m_height <= 0 || copy.m_bytesPerRow <= 0 || (copy.m_attrs.empty() && m_attr < 0))
        return;
    const CZxLineOrder order = OrderOf(copy);
    const std::int64_t attrLines = order.AttrLineCount();
    for (std::int64_t number = 0; number < attrLines; ++number) {
        GatherAttrLine(copy, order, number);
        block.items.insert(block.items.end(), m_items.begin(), m_items.end());
        block.lineEnds.push_back(block.items.size());
    }
}

CZxWriter::SLineText CZxWriter::StartPiece(std::size_t size)
{
    const bool cForm = m_form == EZxForm::C;
    m_used = 0;
    m_lastSize = 0;
    if (m_form == EZxForm::Text && !m_label.empty()) {
        Gather(m_label);
        Gather(":\n");
    }
    if (cForm)
        StartArray(size);
    return {cForm ? kCLead : m_numberForm.leadText, m_numberForm.hex, cForm ? kCHexPrefix : m_numberForm.hexPrefix,
            true};
}

void CZxWriter::WriteAttributes(const SZxAttrBlock& block)
{
    SLineText lineText = StartPiece(block.items.size());
    std::size_t start = 0;
    for (const std::size_t end : block.lineEnds) {
        m_items.assign(block.items.begin() + static_cast<std::ptrdiff_t>(start),
                       block.items.begin() + static_cast<std::ptrdiff_t>(end));
        AddLine(lineText);
        start = end;
    }
    EndCopy();
}

void CZxWriter::WriteInclude(const std::string& fileName)
{
    if (m_form != EZxForm::C)
        return;
    m_used = 0;
    Gather(CZxHeader::IncludeLine(fileName));
    Send();
}

void CZxWriter::StartArray(std::uint64_t size)
{
    Gather("const unsigned char " + (m_label.empty() ? std::string("_") : m_label) + "[" + std::to_string(size) +
           "] = {\n");
}

void CZxWriter::AddLine(SLineText& line)
{
    const bool text = m_form == EZxForm::Text;
    const bool cForm = m_form == EZxForm::C;
    m_lastSize += m_items.size();
    if (!text && !cForm) {
        Gathered(std::copy(m_items.begin(), m_items.end(), Room(m_items.size())));
    } else {
        char* o = Room(2 + LineRoom(line.lead, m_items.size(), line.hex, line.prefix) + 1);
        if (cForm && !line.first) {
            *o++ = ',';
            *o++ = '\n';
        }
        line.first = false;
        o = PutLine(o, line.lead, m_items, line.hex, line.prefix);
        if (text)
            *o++ = '\n';
        Gathered(o);
    }
    const bool flush = m_flushLines && (text || cForm);
    if (flush || m_used >= kGatherBytes) {
        Send();
        if (flush)
            m_out->flush();
    }
}

void CZxWriter::EndCopy()
{
    const bool lines = m_form == EZxForm::Text || m_form == EZxForm::C;
    if (m_form == EZxForm::C)
        Gather("\n};\n");
    Send();
    if (m_flushLines && lines)
        m_out->flush();
}

void CZxWriter::Bytes(const CZxImage& copy, std::vector<std::uint8_t>& out)
{
    // Send() appends to `out` meanwhile: no stream to set up for every copy.
    // The writer's own settings are put back however Write() ends.
    struct SRestore {
        CZxWriter& writer;
        EZxForm form;
        std::string label;
        bool flushLines;
        ~SRestore()
        {
            writer.m_bytesOut = nullptr;
            writer.m_form = form;
            writer.m_label.swap(label);
            writer.m_flushLines = flushLines;
        }
    } restore{*this, m_form, std::string(), m_flushLines};
    restore.label.swap(m_label);
    m_bytesOut = &out;
    m_form = EZxForm::Raw;
    m_flushLines = false;
    Write(copy);
}

void CZxWriter::WriteBytes(const std::uint8_t* data, std::size_t size)
{
    const std::size_t kItemsPerLine = 16;
    const bool text = m_form == EZxForm::Text;
    const bool cForm = m_form == EZxForm::C;
    m_used = 0;
    m_lastSize = 0;
    if (!text && !cForm) {
        Gathered(std::copy(data, data + size, Room(size)));
        m_lastSize = size;
        Send();
        return;
    }
    SLineText lineText = StartPiece(size);
    for (std::size_t at = 0; at < size; at += kItemsPerLine) {
        const std::size_t count = std::min(kItemsPerLine, size - at);
        m_items.assign(data + at, data + at + count);
        AddLine(lineText);
    }
    EndCopy();
}

std::size_t SZxTable::Entries() const
{
    std::size_t entries = attrName.empty() ? 0 : 1;
    for (const std::vector<std::string>& frame : frames)
        entries += frame.size();
    return entries;
}

std::vector<std::pair<std::string, std::uint64_t>> SZxTable::Constants() const
{
    std::vector<std::pair<std::string, std::uint64_t>> constants = {
        {name + "_FRAMES", frames.size()}, {name + "_COPIES", static_cast<std::uint64_t>(copies)}};
    if (sameSizes)
        constants.emplace_back(name + "_SIZE", size);
    constants.emplace_back(name + "_WIDTH", static_cast<std::uint64_t>(width));
    constants.emplace_back(name + "_HEIGHT", static_cast<std::uint64_t>(height));
    return constants;
}

void CZxWriter::WriteTable(const SZxTable& table)
{
    if (m_form != EZxForm::Text && m_form != EZxForm::C)
        return;
    m_used = 0;
    // Each line goes out as it is made, a piece at a time.
    auto line = [this](const char* start, const std::vector<std::string>& names, const char* end) {
        Gather(start);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0)
                Gather(",");
            Gather(names[i]);
        }
        Gather(end);
        if (m_used >= kGatherBytes)
            Send();
    };
    const bool withAttr = !table.attrName.empty();
    if (m_form == EZxForm::Text) {
        Gather(table.name + "_table:\n");
        for (const std::vector<std::string>& frame : table.frames)
            line("dw ", frame, "\n");
        if (withAttr)
            line("dw ", {table.attrName}, "\n");
        // The colon after each name: Debian's z80asm needs it, pasmo takes it.
        for (const auto& constant : table.Constants())
            Gather(constant.first + ": equ " + std::to_string(constant.second) + "\n");
    } else {
        Gather("const unsigned char * const " + table.name + "_table[" + std::to_string(table.Entries()) + "] = {\n");
        for (std::size_t i = 0; i < table.frames.size(); ++i)
            line("  ", table.frames[i], i + 1 < table.frames.size() || withAttr ? ",\n" : "\n");
        if (withAttr)
            line("  ", {table.attrName}, "\n");
        Gather("};\n");
    }
    Send();
    if (m_flushLines)
        m_out->flush();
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
        if (image.m_numberForm.hex)
            out << image.m_numberForm.hexPrefix << std::hex << std::setfill('0') << std::setw(2) << value << std::dec;
        else
            out << std::dec << value;
        return out;
    }
    // A line of one item without lead text is the value as the writer forms it.
    static const std::string kNoLead;
    const std::vector<std::uint8_t> item(1, static_cast<std::uint8_t>(value));
    std::string text(LineRoom(kNoLead, 1, image.m_numberForm.hex, image.m_numberForm.hexPrefix), '\0');
    const char* end = PutLine(&text[0], kNoLead, item, image.m_numberForm.hex, image.m_numberForm.hexPrefix);
    return out.write(text.data(), static_cast<std::streamsize>(end - text.data()));
}
