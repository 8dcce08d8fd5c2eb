// Writes converted copies (CZxImage) to a stream as raw bytes, assembler text
// or C arrays, line by line in the order CZxLineOrder gives. The text settings
// (lead text, hex form), the mask format, the direction flags and the
// attribute grid come from each copy; the form, order and label are the
// writer's.
// The writer owns nothing but scratch space; the stream stays the caller's.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "zx/ZxLineOrder.h"
#include "zx/ZxNumberForm.h"

class CZxImage;

/// Tape is written as Raw by the writer; the run wraps those bytes into a tape.
enum class EZxForm { Raw, Text, C, Tape };

/// The pointer table of a run's copies and their sizes (-table), written
/// after the last copy; the names are those the copies were written under.
struct SZxTable {
    std::string name;                              ///< NAME: the copies' names without their suffixes
    std::vector<std::vector<std::string>> frames;  ///< per written frame, its copies' names in order
    int copies = 1;                                ///< copies per frame
    std::uint64_t size = 0;                        ///< bytes of one copy
    bool sameSizes = true;                         ///< false: the copies differ in size, no NAME_SIZE
    int width = 0;                                 ///< bytes per row of a copy
    int height = 0;                                ///< pixel rows of a copy
    std::string attrName;                          ///< the attribute block, listed last (empty: none)

    /// The names of all copies, frame after frame, and the attribute block.
    std::size_t Entries() const;
    /// The sizes as named constants, in their order: NAME_FRAMES,
    /// NAME_COPIES, NAME_SIZE (when the sizes are the same), NAME_WIDTH,
    /// NAME_HEIGHT.
    std::vector<std::pair<std::string, std::uint64_t>> Constants() const;
};

/// Attribute lines kept apart from their copies' bitmaps: the items of every
/// line one after the other, and where each line ends.
struct SZxAttrBlock {
    std::vector<std::uint8_t> items;
    std::vector<std::size_t> lineEnds;
};

/// A C identifier made of any text: every character outside [A-Za-z0-9_]
/// becomes "_", and "_" goes in front of an empty text or one that starts
/// with a digit.
std::string CIdentifier(std::string text);

class CZxWriter {
public:
    explicit CZxWriter(std::ostream& out);

    /// Writes one copy. Throws CZxImage::CExUnknownMask for a bad mask format
    /// (text: after the label line and the first line's lead text; raw and
    /// C: before anything), std::invalid_argument for a shape the order
    /// refuses (a screen copy that is not 64, 128 or 192 rows high, say) or
    /// an attribute grid of another shape than the order's.
    void Write(const CZxImage& copy);
    /// Text: the line "NAME_table:", a "dw " line of every frame's labels,
    /// then NAME_FRAMES, NAME_COPIES, NAME_SIZE (when the sizes are the
    /// same), NAME_WIDTH and NAME_HEIGHT as "equ" lines. C: the table
    /// alone, an array of pointers to the arrays. Raw output has none.
    void WriteTable(const SZxTable& table);
    /// C: the line that includes the header `fileName` (-oh=), which the C
    /// file starts with; other forms have none.
    void WriteInclude(const std::string& fileName);
    /// Appends the copy's attribute lines (the writer's attribute order and
    /// value, as Write() would give them) to `block`; nothing for a copy
    /// without attributes.
    void KeepAttributes(const CZxImage& copy, SZxAttrBlock& block);
    /// Writes a block of attribute lines as one copy in the writer's form,
    /// under the label, with the writer's lead text and hex settings: raw
    /// the items; text the label line, then the lines; C one array of them.
    void WriteAttributes(const SZxAttrBlock& block);
    /// The bytes of the last copy written, as raw output has them.
    std::uint64_t LastSize() const { return m_lastSize; }
    /// Appends to `out` the bytes Write() gives the copy in raw form (the
    /// writer's order and attribute settings; no label).
    void Bytes(const CZxImage& copy, std::vector<std::uint8_t>& out);
    /// Writes bytes that are no planes (a compressed stream, say) as one copy
    /// in the writer's form: raw as they are; text the label line, then lines
    /// of at most 16 items; C one array of `size` values, 16 to a line. The
    /// lead text and hex settings are the writer's own.
    void WriteBytes(const std::uint8_t* data, std::size_t size);

    EZxForm m_form = EZxForm::Raw;
    EZxOrder m_order = EZxOrder::Rows;
    /// After all bitmap lines of a copy come its attribute lines (in the
    /// order CZxLineOrder gives them), one item per cell whatever the mask
    /// format, never inverted: the copy's own grid, or for a copy without
    /// one this value in every cell (-1: no attribute lines).
    int m_attr = -1;
    /// The order of the attribute lines (Follow: as the bitmap's order);
    /// their cells are of each copy's own cell height.
    EZxAttrOrder m_attrOrder = EZxAttrOrder::Follow;
    /// Write() and Bytes() give the bitmap lines alone: the attribute lines
    /// go elsewhere, by KeepAttributes().
    bool m_attrsApart = false;
    /// Text: the line "NAME:" before the copy's data (empty: none).
    /// C: the array name (empty: "_").
    std::string m_label;
    /// Flush the stream after every text or C line (the stream operator of
    /// CZxImage does; a run that writes many copies flushes once at its end).
    bool m_flushLines = false;
    /// For WriteBytes(): the lead text as CZxImage::LeadText() forms it, and
    /// the hex form. Write() takes these from each copy.
    SZxNumberForm m_numberForm;

private:
    /// At least `bytes` free bytes at the end of the gathered output, where
    /// the next line is put; Gathered(end) then takes them up to `end`.
    char* Room(std::size_t bytes);
    void Gathered(const char* end) { m_used = static_cast<std::size_t>(end - m_gathered.get()); }
    void Gather(const std::string& text);
    /// Hands the gathered output to the stream.
    void Send();

    /// How the lines of one copy are put: lead text and hex form (C: "  "
    /// and "0x"), and whether the next line is its first.
    struct SLineText {
        const std::string& lead;
        bool hex;
        const std::string& prefix;
        bool first;
    };
    /// The start of a C array of `size` values named by the label.
    void StartArray(std::uint64_t size);
    /// Starts a piece of `size` items that are no planes, in the writer's
    /// form (text: the label line; C: the array's start), and gives the
    /// writer's own line text for its lines.
    SLineText StartPiece(std::size_t size);
    /// Adds the items in m_items as one line of the writer's form, handing
    /// the output on when enough is gathered (or every line, when flushing).
    void AddLine(SLineText& line);
    /// Closes a C array and hands the rest of the copy to the stream.
    void EndCopy();
    /// The line order of a copy under the writer's settings. Throws
    /// std::invalid_argument for a shape the order refuses or a grid of
    /// another shape than the order's.
    CZxLineOrder OrderOf(const CZxImage& copy) const;
    /// Replaces m_items with the cells of attribute line `line`: the copy's
    /// grid, or m_attr in every cell.
    void GatherAttrLine(const CZxImage& copy, const CZxLineOrder& order, std::int64_t line);

    /// Where Send() hands the output: the caller's stream, or (while Bytes()
    /// runs) the end of m_bytesOut.
    std::ostream* m_out;
    std::vector<std::uint8_t>* m_bytesOut = nullptr;
    std::vector<std::uint8_t> m_items;     ///< the items of the line being written
    std::vector<std::uint8_t> m_rcsItems;  ///< an Rcs line's parts gathered
    std::vector<SZxPosition> m_cells;      ///< the cells of the attribute line being written
    /// The output not yet handed to the stream: the first m_used of
    /// m_capacity bytes. Taken once for a whole piece and left uninitialised,
    /// so that only the memory written to is ever touched.
    std::unique_ptr<char[]> m_gathered;
    std::size_t m_capacity = 0;
    std::size_t m_used = 0;
    std::uint64_t m_lastSize = 0;
};
