// The tape output of a run: the main data written in raw form into a tape
// image instead of the output, which takes the whole tape once the last copy
// and the table are in (its header block holds their length). The sink owns
// the tape's bytes; the main data sink stays the run's.
#pragma once

#include <streambuf>

#include "cli/CopySink.h"
#include "zx/ZxTape.h"

class CDataSink;
class CRunPlan;

class CTapeSink : public CCopySink {
public:
    /// `data` and `plan` must outlive the sink.
    CTapeSink(CDataSink& data, const CRunPlan& plan);
    ~CTapeSink() override;

    /// Opens the main data's output, then takes its place under the data.
    void Open(COutputSet& outputs) override;
    void Take(const CZxImage& copy, const SCopyPlace& place) override;
    /// The table into the tape, the tape to the output (throws
    /// CZxTape::CExTooLarge for more than one block holds), then the flush.
    void Finish() override;

private:
    CDataSink& m_data;
    CZxTape m_tape;
    std::streambuf* m_output = nullptr;  ///< where the tape goes in the end
};
