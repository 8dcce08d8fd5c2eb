#include "cli/ConversionRun.h"

#include <cstdint>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/ClashReport.h"
#include "cli/DataSink.h"
#include "cli/FrameSource.h"
#include "cli/HeaderSink.h"
#include "cli/MapSink.h"
#include "cli/OutputSet.h"
#include "cli/PreviewSink.h"
#include "cli/RunPlan.h"
#include "cli/TapeSink.h"
#include "cli/ZxOptions.h"
#include "common/Platform.h"
#include "input/PngImage.h"
#include "zx/TileSet.h"

namespace {

// The sinks that are there, in the order given.
std::vector<CCopySink*> Present(std::initializer_list<CCopySink*> sinks)
{
    std::vector<CCopySink*> present;
    for (CCopySink* sink : sinks)
        if (sink != nullptr)
            present.push_back(sink);
    return present;
}

template <typename TSink>
CCopySink* Sink(std::optional<TSink>& sink)
{
    return sink ? &*sink : nullptr;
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
    std::optional<CPreviewSink> preview;  // its room is taken before the raster's
    if (!plan.m_previewFile.empty())
        preview.emplace(plan);
    CFrameSource source(png, plan, options);
    CTileSet tiles(plan.m_unique, plan.m_mapFile.empty() ? 0 : plan.m_frames);
    CDataSink data(plan);
    std::optional<CTapeSink> tape;
    std::optional<CHeaderSink> header;
    std::optional<CMapSink> map;
    if (plan.m_tape)
        tape.emplace(data, plan);
    if (!plan.m_headerFile.empty())
        header.emplace(data, plan);
    if (!plan.m_mapFile.empty())
        map.emplace(tiles, plan);
    CCopySink* const main = tape ? Sink(tape) : &data;
    // The output set puts the files in place in the order they are opened.
    const std::vector<CCopySink*> opening = Present({main, Sink(preview), Sink(map), Sink(header)});
    // The main data takes each copy first and finishes first: it names and
    // sizes what the header declares.
    const std::vector<CCopySink*> sinks = Present({main, Sink(header), Sink(preview), Sink(map)});

    CClashReport clashes(plan.m_colour, options.m_clash, plan.m_frames, plan.m_toStdout);
    if (clashes.When() == CClashReport::EWhen::BeforeOutput) {
        for (std::uint64_t k = 0; k < plan.m_frames; ++k) {
            source.Convert(k, false);
            clashes.Add(source.Clashes(), plan.FrameX(k), plan.FrameY(k));
        }
        clashes.Report();
    }
    COutputSet outputs;
    std::vector<std::uint8_t> frameBytes;  // one frame's copies, for the comparison
    for (std::uint64_t k = 0; k < plan.m_frames; ++k) {
        source.Convert(k, k + 1 == plan.m_frames);
        clashes.Add(source.Clashes(), plan.FrameX(k), plan.FrameY(k));
        clashes.FrameDone();
        // Opened once the first frame is converted, so that a picture that
        // cannot be converted is reported before any output name.
        if (k == 0) {
            if (!plan.m_toStdout)
                options.m_outputFile = plan.m_outputName;
            for (CCopySink* sink : opening)
                sink->Open(outputs);
        }
        if (tiles.Compares()) {
            frameBytes.clear();
            source.EachCopy([&](const CZxImage& copy, int) { data.Writer().Bytes(copy, frameBytes); });
        }
        const CTileSet::SPlacement tile = tiles.Place(frameBytes);
        source.EachCopy([&](const CZxImage& copy, int s) {
            for (CCopySink* sink : sinks)
                sink->Take(copy, SCopyPlace{tile, k, s});
        });
    }
    clashes.Report();
    for (CCopySink* sink : sinks)
        sink->Finish();
    outputs.Commit();
}
