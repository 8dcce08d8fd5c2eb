// The colour clashes of one run and when they are told: the first few cells'
// corners as the frames lay them out and how many there were, reported once,
// as an error (-clash=error) or a warning line. With one frame they are told
// right after it converts; with many, under -clash=error or for a warning
// before data on standard output, after a first pass over every frame that
// writes nothing; otherwise once the last frame has converted, before the
// output files are put in place. The report owns its list; the warning
// stream stays the caller's.
#pragma once

#include <cstdint>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/ZxOptions.h"
#include "zx/ZxColour.h"

class CClashReport {
public:
    /// When the clashes are told: never (monochrome, -clash=ignore), after a
    /// first pass before any output, after the one frame, or at the end.
    enum class EWhen { Never, BeforeOutput, AfterTheFrame, AtTheEnd };

    /// Corners listed in the text; the rest are counted.
    static constexpr std::size_t kShown = 8;

    CClashReport(bool colour, EZxClash clash, std::uint64_t frames, bool toStdout, std::ostream& warnings = std::cerr);

    EWhen When() const { return m_when; }
    /// Adds the clashing cells of the frame `colour` converted last, its
    /// corner at (originX, originY) in the picture; nothing once the clashes
    /// were told.
    void Add(const CZxColour& colour, std::int64_t originX, std::int64_t originY);
    /// After each frame of the writing pass: tells the clashes of the one frame.
    void FrameDone();
    /// Tells the clashes unless they were told: throws CZxColour::CExClash
    /// under -clash=error, else writes one warning line; nothing without clashes.
    void Report();

    /// "colour clash at (x,y) (x,y) ... and N more"
    std::string Text() const;

private:
    EZxClash m_clash;
    EWhen m_when;
    bool m_told;
    std::ostream& m_warnings;
    std::vector<std::pair<std::int64_t, std::int64_t>> m_corners;
    std::uint64_t m_count = 0;
};
