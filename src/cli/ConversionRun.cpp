#include "cli/ConversionRun.h"

#include <cstdint>
#include <iostream>
#include <vector>

#include "cli/ClashReport.h"
#include "cli/DataSink.h"
#include "cli/FrameSource.h"
#include "cli/OutputSet.h"
#include "cli/RunPlan.h"
#include "cli/RunSinks.h"
#include "cli/ZxOptions.h"
#include "common/Platform.h"
#include "input/PngImage.h"
#include "zx/TileSet.h"

namespace {

// A first pass over every frame that writes nothing, for clashes that must be
// told before any output.
void TellClashesFirst(const CRunPlan& plan, CFrameSource& source, CClashReport& clashes)
{
    if (clashes.When() != CClashReport::EWhen::BeforeOutput)
        return;
    for (std::uint64_t k = 0; k < plan.m_frames; ++k) {
        source.Convert(k, false);
        clashes.Add(source.Colour(), plan.FrameX(k), plan.FrameY(k));
    }
    clashes.Report();
}

}  // namespace

void RunConversion(CZxOptions& options)
{
    if (options.m_inputFile == "-")
        CPlatform::SetBinaryStdin();
    CPngImage png(options.m_inputFile);
    if (options.m_colour)
        png.SetMissingAlpha(255);  // a picture without alpha is opaque colour
    png.ReadImage();

    const CRunPlan plan(options, png.GetWidth(), png.GetHeight());
    if (!plan.UnusedPictureWarning().empty())
        std::cerr << plan.UnusedPictureWarning() << std::endl;
    plan.Check();
    CFrameSource source(png, plan, options);
    CTileSet tiles(plan.m_unique, plan.m_mapFile.empty() ? 0 : plan.m_frames);
    CRunSinks sinks(plan, tiles);
    CClashReport clashes(plan.m_colour, options.m_clash, plan.m_frames, plan.m_toStdout);
    TellClashesFirst(plan, source, clashes);

    COutputSet outputs;
    std::vector<std::uint8_t> frameBytes;  // one frame's copies, for the comparison
    for (std::uint64_t k = 0; k < plan.m_frames; ++k) {
        source.Convert(k, k + 1 == plan.m_frames);
        clashes.Add(source.Colour(), plan.FrameX(k), plan.FrameY(k));
        clashes.FrameDone();
        // Opened once the first frame is converted, so that a picture that
        // cannot be converted is reported before any output name.
        if (k == 0) {
            if (!plan.m_toStdout)
                options.m_outputFile = plan.m_outputName;
            sinks.Open(outputs);
        }
        if (tiles.Compares()) {
            frameBytes.clear();
            source.EachCopy([&](const CZxImage& copy, int) { sinks.Data().CompareBytes(copy, frameBytes); });
        }
        const CTileSet::SPlacement tile = tiles.Place(frameBytes);
        source.EachCopy([&](const CZxImage& copy, int s) { sinks.Take(copy, SCopyPlace{tile, k, s}); });
    }
    clashes.Report();
    sinks.Finish();
    outputs.Commit();
}
