#include "cli/DataSink.h"

#include <iostream>

#include "cli/OutputSet.h"
#include "cli/RunPlan.h"
#include "common/Exceptions.h"
#include "common/Platform.h"
#include "zx/ZxImage.h"

CDataSink::CDataSink(const CRunPlan& plan)
    : m_plan(plan),
      m_out(std::cout.rdbuf()),
      m_writer(m_out),
      m_offsets(plan.m_table && (plan.m_form == EZxForm::Raw || plan.m_form == EZxForm::Tape)),
      m_packer(plan.m_zx0Format)
{
    m_writer.m_form = plan.m_form;
    m_writer.m_order = plan.m_order;
    m_writer.m_numberForm = plan.m_numberForm;
    m_writer.m_attrOrder = plan.m_attrOrder;
    m_writer.m_attrsApart = plan.m_attrsApart;
    m_table.name = plan.m_baseName;
    m_table.copies = plan.m_copies;
    m_table.sameSizes = !plan.m_zx0;  // compressed streams differ in size
}

CDataSink::~CDataSink() = default;

void CDataSink::Open(COutputSet& outputs)
{
    if (!m_plan.m_toStdout) {
        // Only where input.out is the input itself (a link to it), or a
        // name such as /dev/stdin leads to the input read from there.
        if (m_plan.m_inputFile == "-" ? CPlatform::IsStandardInput(m_plan.m_outputName)
                                      : CPlatform::SameFile(m_plan.m_outputName, m_plan.m_inputFile))
            throw CFileException(m_plan.m_outputName);
        m_out.rdbuf(outputs.Open(m_plan.m_outputName, m_plan.m_textForm, m_plan.m_append).rdbuf());
        m_out.clear();
    } else if (m_plan.m_form == EZxForm::Raw || m_plan.m_form == EZxForm::Tape) {
        CPlatform::SetBinaryStdout();  // raw bytes, not the platform's text line ends
    }
    // The C file includes its header first, so that compiled as C++ too its
    // arrays have the external linkage the header declares.
    if (!m_plan.m_headerFile.empty())
        m_writer.WriteInclude(m_plan.m_headerFile);
    if (m_offsets) {
        m_indexed = m_out.rdbuf();
        m_out.rdbuf(&m_index);
    }
}

std::streambuf* CDataSink::Redirect(std::streambuf* to)
{
    if (m_offsets) {
        std::streambuf* const before = m_indexed;
        m_indexed = to;
        return before;
    }
    std::streambuf* const before = m_out.rdbuf();
    m_out.rdbuf(to);
    return before;
}

void CDataSink::Take(const CZxImage& copy, const SCopyPlace& place)
{
    if (place.tile.repeat)
        return;  // the copies of a repeated frame are not written again
    if (!m_plan.m_baseName.empty())
        m_writer.m_label = m_plan.Label(place.tile.tile, place.copy);  // names carry the tile number
    if (m_offsets)
        m_index.StartCopy();
    if (m_plan.m_zx0) {
        m_raw.clear();
        m_writer.Bytes(copy, m_raw);
        m_stream.clear();
        m_packer.Pack(m_raw.data(), m_raw.size(), m_stream);
        m_writer.WriteBytes(m_stream.data(), m_stream.size());
    } else {
        m_writer.Write(copy);
    }
    if (m_plan.m_attrsAtEnd)
        m_writer.KeepAttributes(copy, m_attrBlock);
    // A copy that starts a frame starts a line of the table.
    if (place.copy == 0)
        m_table.frames.emplace_back();
    m_table.frames.back().push_back(m_writer.m_label);
    m_table.size = m_writer.LastSize();
    m_table.width = copy.m_bytesPerRow;
    m_table.height = copy.m_height;
}

void CDataSink::CompareBytes(const CZxImage& copy, std::vector<std::uint8_t>& out)
{
    m_writer.Bytes(copy, out);
    if (!m_plan.m_attrsApart)
        return;  // the attribute lines are among the copy's bytes
    m_compareBlock.items.clear();
    m_compareBlock.lineEnds.clear();
    m_writer.KeepAttributes(copy, m_compareBlock);
    out.insert(out.end(), m_compareBlock.items.begin(), m_compareBlock.items.end());
}

void CDataSink::Finish()
{
    WriteEnd();
    Flush();
}

void CDataSink::WriteEnd()
{
    if (m_plan.m_attrsAtEnd) {
        if (m_offsets)
            m_index.StartCopy();  // the block has its offset, as in the other tables
        m_writer.m_label = m_plan.AttrLabel();
        if (m_plan.m_zx0) {
            m_stream.clear();
            m_packer.Pack(m_attrBlock.items.data(), m_attrBlock.items.size(), m_stream);
            m_writer.WriteBytes(m_stream.data(), m_stream.size());
        } else {
            m_writer.WriteAttributes(m_attrBlock);
        }
        m_wroteAttrBlock = true;
        m_attrBlockSize = m_writer.LastSize();
        m_table.attrName = m_writer.m_label;
    }
    if (m_offsets) {
        m_out.rdbuf(m_indexed);
        m_index.Write(m_out);
    } else if (m_plan.m_table) {
        m_writer.WriteTable(m_table);
    }
}

void CDataSink::Flush()
{
    if (!m_out.flush())
        throw CWriteException(m_plan.m_toStdout ? std::string("standard output")
                                                : COutputSet::FileDestination(m_plan.m_outputName));
}
