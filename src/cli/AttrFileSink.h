// The attribute file of a run (-oattr=): the attribute lines of every copy
// the main output writes, in the order it writes them, as one block in the
// output's form (raw; text under the label NAME_attr; C as the array
// NAME_attr), written after the last frame. The sink owns its writer and the
// block; the file belongs to the output set.
#pragma once

#include <ostream>

#include "cli/CopySink.h"
#include "zx/ZxWriter.h"

class CRunPlan;

class CAttrFileSink : public CCopySink {
public:
    /// `plan` must outlive the sink.
    explicit CAttrFileSink(const CRunPlan& plan);
    ~CAttrFileSink() override;

    /// Opens the file replaced, or appended to with -oapp.
    void Open(COutputSet& outputs) override;
    void Take(const CZxImage& copy, const SCopyPlace& place) override;
    /// Throws CWriteException naming the file when it cannot all be written.
    void Finish() override;

private:
    const CRunPlan& m_plan;
    std::ostream m_out;  ///< on the file's buffer once opened
    CZxWriter m_writer;
    SZxAttrBlock m_block;
};
