// The main output of a run: every copy of a frame that is not a repeat,
// written by the writer under its label (or as one ZX0 stream), in the run's
// form, to the main output file or standard output; then with -aplace=end
// the attribute lines of those copies as one block (NAME_attr), and the
// pointer table (-table), or for raw and tape output the table of offsets
// before all of these. It keeps the table of what it wrote, which the header
// reads. The sink owns its writer, its stream object, the offset table and
// its scratch bytes; the file belongs to the output set.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cli/CopySink.h"
#include "pack/Zx0Packer.h"
#include "zx/ZxOffsetTable.h"
#include "zx/ZxWriter.h"

class CRunPlan;

class CDataSink : public CCopySink {
public:
    /// `plan` must outlive the sink.
    explicit CDataSink(const CRunPlan& plan);
    ~CDataSink() override;

    /// The main output file (throws CFileException when it is the input
    /// itself under another name), or standard output in binary for raw
    /// and tape output.
    void Open(COutputSet& outputs) override;
    void Take(const CZxImage& copy, const SCopyPlace& place) override;
    /// WriteEnd(), then Flush().
    void Finish() override;

    /// What follows the last copy: the attribute block with -aplace=end,
    /// then the pointer table with -table; for raw and tape output the
    /// offsets and then the copies and block they were kept for (throws
    /// COutputSizeException, writing nothing, for an offset past 65535).
    void WriteEnd();
    /// Puts `to` where the copies go from now on (beneath the offset table,
    /// when there is one) and returns where they went before.
    std::streambuf* Redirect(std::streambuf* to);
    /// Hands the output on; throws CWriteException naming the destination
    /// when it cannot all be written.
    void Flush();

    /// The stream the copies go through (the tape puts itself under it).
    std::ostream& Stream() { return m_out; }
    /// Appends the bytes that tell repeated frames apart: the copy's raw
    /// bytes and its attribute lines, wherever these go.
    void CompareBytes(const CZxImage& copy, std::vector<std::uint8_t>& out);
    /// What was written under which name, for -table and the header.
    const SZxTable& Table() const { return m_table; }
    /// The label and size of the last copy written.
    const std::string& LastLabel() const { return m_writer.m_label; }
    std::uint64_t LastSize() const { return m_writer.LastSize(); }
    /// With -aplace=end, once written: that the attribute block was, and its size.
    bool WroteAttrBlock() const { return m_wroteAttrBlock; }
    std::uint64_t AttrBlockSize() const { return m_attrBlockSize; }

private:
    const CRunPlan& m_plan;
    /// An object of its own on standard output's buffer, so the number
    /// formatting the writer sets never reaches std::cout.
    std::ostream m_out;
    CZxWriter m_writer;
    /// Raw and tape output with -table: the copies wait here until the
    /// offsets are known, then go to m_indexed.
    bool m_offsets;
    CZxOffsetTable m_index;
    std::streambuf* m_indexed = nullptr;
    SZxTable m_table;
    /// With -zx0 each copy's raw bytes become one stream, written as one copy.
    CZx0Packer m_packer;
    std::vector<std::uint8_t> m_raw;
    std::vector<std::uint8_t> m_stream;
    /// With -aplace=end, the attribute lines of the copies written so far.
    SZxAttrBlock m_attrBlock;
    SZxAttrBlock m_compareBlock;  ///< scratch for CompareBytes()
    bool m_wroteAttrBlock = false;
    std::uint64_t m_attrBlockSize = 0;
};
