// The sinks of one run, as the plan wants them: the main data (under the tape
// with -otap=), the header, the preview, the map and the attribute file. They
// open their files in the order the output set puts them in place (main
// output, preview, map, header, attribute file), and take each copy and
// finish in the order main data, header, preview, map, attribute file: the main data names and sizes what the header
// declares. The set owns the sinks; the plan and the tile set stay the run's.
#pragma once

#include <memory>
#include <vector>

#include "cli/CopySink.h"

class CDataSink;
class CRunPlan;

class CRunSinks : public CCopySink {
public:
    /// Makes the sinks the plan wants; the preview takes its room now
    /// (std::bad_alloc when it cannot fit). `plan` and `tiles` must outlive
    /// the set.
    CRunSinks(const CRunPlan& plan, const CTileSet& tiles);
    ~CRunSinks() override;

    void Open(COutputSet& outputs) override;
    void Take(const CZxImage& copy, const SCopyPlace& place) override;
    void Finish() override;

    /// The main data, whose writer gives the bytes that tell repeats apart.
    CDataSink& Data() { return *m_data; }

private:
    std::unique_ptr<CDataSink> m_data;
    std::vector<std::unique_ptr<CCopySink>> m_owned;
    std::vector<CCopySink*> m_opening;  ///< in the order their files open
    std::vector<CCopySink*> m_taking;   ///< in the order they take copies and finish
};
