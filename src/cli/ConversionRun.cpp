#include "cli/ConversionRun.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iostream>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/OutputSet.h"
#include "cli/TileSet.h"
#include "cli/ZxOptions.h"
#include "common/Exceptions.h"
#include "common/MemoryGuard.h"
#include "common/Platform.h"
#include "input/PngImage.h"
#include "input/RGBAImage.h"
#include "pack/Zx0Packer.h"
#include "zx/ZxColour.h"
#include "zx/ZxHeader.h"
#include "zx/ZxImage.h"
#include "zx/ZxMapWriter.h"
#include "zx/ZxPreview.h"
#include "zx/ZxTape.h"
#include "zx/ZxWriter.h"

namespace {

// A frame origin far right of or below the picture: every position from an
// int origin on is outside too, so clamping changes no pixel.
std::int32_t ClampOrigin(std::int64_t origin)
{
    return static_cast<std::int32_t>(std::min<std::int64_t>(origin, INT_MAX));
}

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b)
{
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t SaturatingMul(std::uint64_t a, std::uint64_t b)
{
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a)
        return std::numeric_limits<std::uint64_t>::max();
    return a * b;
}

// The preview's picture: the frames in their grid, each as wide as its
// copies side by side (8 pixels a byte of their rows). Refused before
// converting when no PNG can hold it; returns its width.
std::uint64_t PreviewWidth(const CZxOptions& options, std::uint64_t frameBytesPerRow, std::uint64_t frameHeight)
{
    const std::uint64_t columns = options.m_framesX >= 1 ? static_cast<std::uint64_t>(options.m_framesX) : 1;
    const std::uint64_t rows = options.m_framesY >= 1 ? static_cast<std::uint64_t>(options.m_framesY) : 1;
    const std::uint64_t width = SaturatingMul(SaturatingMul(columns, frameBytesPerRow), 8);
    const std::uint64_t height = SaturatingMul(rows, frameHeight);
    // A PNG's width and height are at most 2^31 - 1.
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        throw CRGBAImage::CExBadSize("a preview of " + std::to_string(width) + " by " + std::to_string(height) +
                                     " is larger than a PNG can hold");
    return width;
}

// Refuses, before the raster is taken or filled, a frame whose raster, planes
// and copy (and the preview's share of every copy) cannot be held at once;
// then takes the preview's room for all its copies at once.
void RequireFrameMemory(const CZxOptions& options, int width, int height, std::uint64_t frames, CZxPreview& preview)
{
    if (width < 1 || height < 1)
        return;  // the raster reports a bad size itself
    const std::uint64_t w = static_cast<std::uint64_t>(width);
    const std::uint64_t h = static_cast<std::uint64_t>(height);
    const std::uint64_t bytesPerRow = (w + 7) / 8;
    const std::uint64_t copyBytesPerRow = options.m_shift > 0 ? bytesPerRow + 1 : bytesPerRow;
    const std::uint64_t copies = options.m_shift > 0 ? static_cast<std::uint64_t>(options.m_shift) : 1;
    if (options.m_shift > 0 && 8 * copyBytesPerRow > INT_MAX)  // a shifted copy is 8 pixels wider
        throw CRGBAImage::CExBadSize("shifted copies of (" + std::to_string(width) + "," + std::to_string(height) +
                                     ") would be wider than " + std::to_string(INT_MAX) + " pixels");

    const std::uint64_t raster = SaturatingMul(h, 4 * w);
    std::uint64_t planes = SaturatingMul(h, 2 * bytesPerRow);  // bitmap and mask of the frame
    if (options.m_shift > 0)
        planes = SaturatingAdd(planes, SaturatingMul(h, 2 * copyBytesPerRow));  // the copy being written
    if (!options.m_previewFile.empty()) {
        const std::uint64_t allCopies = SaturatingMul(frames, copies);
        const std::uint64_t previewWidth = PreviewWidth(options, copies * copyBytesPerRow, h);
        // Both planes of every copy and its entry, then while the picture is
        // written the RGBA rows: the program's own and libpng's four (the
        // row, the one before it, and two for choosing the filter).
        planes = SaturatingAdd(planes, SaturatingMul(allCopies, SaturatingMul(h, 2 * copyBytesPerRow)));
        planes = SaturatingAdd(planes, SaturatingMul(allCopies, CZxPreview::kEntryBytes));
        planes = SaturatingAdd(planes, SaturatingMul(5, SaturatingAdd(SaturatingMul(previewWidth, 4), 1)));
    }
    if (options.m_colour || options.m_attr >= 0) {
        // An attribute grid for the frame and the copy, and the preview's.
        const std::uint64_t cells = SaturatingMul((h + 7) / 8, copyBytesPerRow);
        planes = SaturatingAdd(planes, SaturatingMul(2, cells));
        if (!options.m_previewFile.empty())
            planes = SaturatingAdd(planes, SaturatingMul(SaturatingMul(frames, copies), cells));
    }

    std::uint64_t need = SaturatingAdd(raster, planes);
    if (frames == 1) {
        // One frame lets the decoded picture go before the planes are made,
        // so the two never count together.
        const std::uint64_t decoded = CMemoryGuard::HeldBytes();
        need = std::max(raster, need > decoded ? need - decoded : 0);
    }
    CMemoryGuard::Require(need, 1);
    if (!options.m_previewFile.empty())
        preview.Reserve(SaturatingMul(frames, copies), h * copyBytesPerRow);
}

// Every setting of the options that the conversion and the writer read.
void ApplySettings(const CZxOptions& options, EZxForm form, CZxImage& frame)
{
    frame.m_invertImage = options.m_invertImage;
    frame.m_invertMask = options.m_invertMask;
    frame.m_maskFormat = options.m_maskFormat;
    if (options.m_useMaskColour) {
        for (int c = 0; c < 4; ++c)
            frame.m_maskColour[c] = options.m_maskColour[c];
        frame.m_useMaskColour = true;
    }
    frame.m_clearMasked = options.m_clearMasked;
    frame.m_imageThreshold = options.m_brightThreshold;
    frame.m_alphaThreshold = options.m_alphaThreshold;
    frame.m_textOutput = form == EZxForm::Text || form == EZxForm::C;
    frame.m_rightToLeft = options.m_rightToLeft;
    frame.m_upsideDown = options.m_upsideDown;
    frame.m_zigZag = options.m_zigZag;
    frame.SetLeadText(options.m_numberForm.leadText);
    frame.SetHexOutput(options.m_numberForm.hex, options.m_numberForm.hexPrefix);
}

// The clashing cells of a run: the first few corners as the copies lay them
// out, and how many there were in all.
struct SClashList {
    static constexpr std::size_t kShown = 8;
    std::vector<std::pair<std::int64_t, std::int64_t>> corners;
    std::uint64_t count = 0;

    void Add(const CZxColour& colour, std::int64_t originX, std::int64_t originY)
    {
        for (const CZxColour::SCellAt& cell : colour.Clashes()) {
            if (corners.size() < kShown) {
                const std::pair<std::int64_t, std::int64_t> corner = colour.Corner(cell);
                corners.emplace_back(originX + corner.first, originY + corner.second);
            }
            ++count;
        }
    }

    // "colour clash at (x,y) (x,y) ... and N more"
    std::string Text() const
    {
        std::string text = "colour clash at";
        for (const auto& corner : corners)
            text += " (" + std::to_string(corner.first) + "," + std::to_string(corner.second) + ")";
        if (count > corners.size())
            text += " and " + std::to_string(count - corners.size()) + " more";
        return text;
    }
};

std::string FileDestination(const std::string& name)
{
    return "file \"" + name + "\"";
}

// A grid whose frame size comes from the picture leaves the columns and rows
// that the division by the frame count drops; the user hears of them.
void WarnOfUnusedPicture(const CZxOptions& options, const CPngImage& png, int width, int height)
{
    if (options.m_framesX < 1 || (options.m_sizeX >= 1 && options.m_sizeY >= 1))
        return;
    const long long columns = png.GetWidth() - static_cast<long long>(options.m_framesX) * width;
    const long long rows = png.GetHeight() - static_cast<long long>(options.m_framesY) * height;
    if (columns != 0 || rows != 0)
        std::cerr << "Warning: frames of " << width << " by " << height << " leave " << columns << " columns and "
                  << rows << " rows of the picture unused" << std::endl;
}

// The tape's load address: -org=, or where the display file starts for a
// whole screen, else the usual place for code above the BASIC area.
int TapeOrigin(const CZxOptions& options)
{
    if (options.m_org >= 0)
        return options.m_org;
    return CZxLineOrder::WholeScreen(options.m_order) ? 16384 : 32768;
}

// Notes what Write() just wrote under the writer's label, for the table and
// the header: a copy that starts a frame starts a line of the table.
void NoteWritten(SZxTable& table, const CZxWriter& writer, const CZxImage& copy, bool startsFrame)
{
    if (startsFrame)
        table.frames.emplace_back();
    table.frames.back().push_back(writer.m_label);
    table.size = writer.LastSize();
    table.width = copy.m_bytesPerRow;
    table.height = copy.m_height;
}

// The header of -oh=, which holds the arrays already (added as they were
// written): the table's declaration and the sizes go after them. A failed
// write shows when the run's files are put in place.
void WriteHeader(CZxHeader& header, const SZxTable& table, bool withTable, std::ostream& out)
{
    if (withTable)
        header.SetTable(table.name + "_table", table.Entries());
    for (const auto& constant : table.Constants())
        header.AddConstant(constant.first, constant.second);
    header.Write(out);
}

// The tile set's map, in the form, lead text and hex settings of the output
// (tape output takes it raw). A failed write shows when the run's files are
// put in place.
void WriteMap(const CTileSet& tiles, int columns, const CZxWriter& writer, const std::string& name, std::ostream& out)
{
    CZxMapWriter map(out);
    map.m_form = writer.m_form == EZxForm::Tape ? EZxForm::Raw : writer.m_form;
    map.m_name = name;
    map.m_numberForm = writer.m_numberForm;
    map.Write(tiles.Map(), columns, tiles.TileCount());
}

}  // namespace

std::string DefaultArrayName(const std::string& inputFile)
{
    const std::string::size_type slash = inputFile.find_last_of(CPlatform::PathSeparators());
    std::string name = slash == std::string::npos ? inputFile : inputFile.substr(slash + 1);
    return CIdentifier(name.substr(0, name.find('.')));
}

std::string CopyName(const std::string& base, bool frameSuffix, long long frame, bool copySuffix, int copy)
{
    std::string name = base;
    if (frameSuffix)
        name += "_" + std::to_string(frame);
    if (copySuffix)
        name += "_" + std::to_string(copy);
    return name;
}

void RunConversion(CZxOptions& options)
{
    if (options.m_inputFile == "-")
        CPlatform::SetBinaryStdin();
    CPngImage png(options.m_inputFile);
    if (options.m_colour)
        png.SetMissingAlpha(255);  // a picture without alpha is opaque colour
    png.ReadImage();

    const int columns = options.m_framesX >= 1 ? options.m_framesX : 1;
    const int rows = options.m_framesY >= 1 ? options.m_framesY : 1;
    const std::uint64_t frames = static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(rows);
    int width = png.GetWidth() / columns;
    int height = png.GetHeight() / rows;
    if (options.m_sizeX >= 1 && options.m_sizeY >= 1) {
        width = options.m_sizeX;
        height = options.m_sizeY;
    }
    WarnOfUnusedPicture(options, png, width, height);
    if (CZxLineOrder::WholeScreen(options.m_order) && (width != 256 || !CZxLineOrder::ScreenHeight(height))) {
        throw CRGBAImage::CExBadSize("(" + std::to_string(width) + "," + std::to_string(height) +
                                     ") is not (256,64), (256,128) or (256,192)");
    }
    CZxPreview preview(options.m_framesX);
    RequireFrameMemory(options, width, height, frames, preview);

    // One raster serves every frame: each copy overwrites all its pixels.
    CRGBAImage raster(width, height);

    const EZxForm form = options.Form();
    const bool textForm = form == EZxForm::Text || form == EZxForm::C;
    std::string baseName = options.m_label;
    if (form == EZxForm::C && baseName.empty())
        baseName = DefaultArrayName(options.m_inputFile);
    const bool named = !baseName.empty();
    const bool frameSuffix = frames > 1;
    const bool copySuffix = options.m_shift > 0;
    const bool withPreview = !options.m_previewFile.empty();
    const bool withHeader = !options.m_headerFile.empty();
    const bool withMap = !options.m_mapFile.empty();
    CTileSet tiles(options.m_unique, withMap ? frames : 0);
    std::vector<std::uint8_t> frameBytes;  // one frame's copies, for the comparison

    // The output stream is an object of its own on standard output's buffer,
    // so the number formatting the writer sets never reaches std::cout.
    COutputSet outputs;
    std::ostream* previewOut = nullptr;
    std::ostream* mapOut = nullptr;
    std::ostream out(std::cout.rdbuf());
    CZxWriter writer(out);
    writer.m_form = form;
    writer.m_order = options.m_order;
    writer.m_numberForm = options.m_numberForm;
    writer.m_numberForm.leadText = CZxImage::LeadText(options.m_numberForm.leadText);
    // What was written under which name, for -table and the header.
    SZxTable table;
    table.name = baseName;
    table.copies = options.m_shift > 0 ? options.m_shift : 1;
    table.sameSizes = !options.m_zx0;  // compressed streams differ in size
    std::ostream* headerOut = nullptr;
    CZxHeader header(options.m_headerFile);
    // A tape takes all the raw bytes first: its header block holds their
    // length. `tapeSink` is where the tape goes in the end.
    std::optional<CZxTape> tape;
    if (form == EZxForm::Tape)
        tape.emplace(options.m_tapName, TapeOrigin(options));
    std::streambuf* tapeSink = nullptr;
    // With -zx0 each copy's raw bytes become one stream, written as one copy.
    CZx0Packer packer(options.m_zx0Format);
    std::vector<std::uint8_t> raw;
    std::vector<std::uint8_t> stream;

    // The outputs are opened once the first frame is converted, so that a
    // picture that cannot be converted is reported before any output name.
    bool opened = false;
    auto openOutputs = [&]() {
        if (!options.m_toStdout) {
            options.m_outputFile = options.OutputName();
            // Only where input.out is the input itself (a link to it).
            if (options.m_inputFile != "-" && CPlatform::SameFile(options.m_outputFile, options.m_inputFile))
                throw CFileException(options.m_outputFile);
            out.rdbuf(outputs.Open(options.m_outputFile, textForm, options.m_append).rdbuf());
            out.clear();
        } else if (form == EZxForm::Raw || form == EZxForm::Tape) {
            CPlatform::SetBinaryStdout();  // raw bytes, not the platform's text line ends
        }
        if (withPreview)
            previewOut = &outputs.Open(options.m_previewFile, false, false);
        if (withMap)
            mapOut = &outputs.Open(options.m_mapFile, textForm, false);
        if (withHeader)
            headerOut = &outputs.Open(options.m_headerFile, true, false);
        if (tape) {
            tapeSink = out.rdbuf();
            out.rdbuf(&*tape);
        }
        opened = true;
    };

    // Every copy goes into the preview; the copies of a repeated frame are
    // not written again. Names carry the tile number.
    auto place = [&](const CZxImage& copy, const CTileSet::SPlacement& placed, long long k, int s) {
        if (!placed.repeat) {
            if (named)
                writer.m_label = CopyName(baseName, frameSuffix, placed.tile, copySuffix, s);
            if (options.m_zx0) {
                raw.clear();
                writer.Bytes(copy, raw);
                stream.clear();
                packer.Pack(raw.data(), raw.size(), stream);
                writer.WriteBytes(stream.data(), stream.size());
            } else {
                writer.Write(copy);
            }
            NoteWritten(table, writer, copy, s == 0);
            if (withHeader)
                header.AddArray(writer.m_label, writer.LastSize());
        }
        if (withPreview)
            preview.Add(copy, k);
    };

    // Colour cells that clash are reported before any output is written:
    // with one frame, right after its conversion; with many, under
    // -clash=error (and for a warning before data on standard output) by a
    // first pass over every frame that writes nothing; otherwise once the
    // last frame is converted, before the output file is put in place.
    CZxColour colour(options.m_paper);
    SClashList clashes;
    bool clashesReported = !options.m_colour || options.m_clash == EZxClash::Ignore;
    const bool checkFirst =
        !clashesReported && frames > 1 && (options.m_clash == EZxClash::Error || options.m_toStdout);
    auto reportClashes = [&]() {
        clashesReported = true;
        if (clashes.count == 0)
            return;
        if (options.m_clash == EZxClash::Error)
            throw CZxColour::CExClash(clashes.Text());
        std::cerr << "Warning: " << clashes.Text() << std::endl;
    };

    // The planes of one frame serve every frame, as converting overwrites
    // them all. They are made once the first frame's pixels are taken, so that
    // the decoded picture of a single frame is gone before they count.
    std::optional<CZxImage> frame;
    // Hands every copy of the frame (one, or the -shift= copies) to `use`,
    // with its -attr= attributes.
    auto eachCopy = [&](const auto& use) {
        auto withAttributes = [&](CZxImage& copy, int s) {
            if (options.m_attr >= 0)
                copy.FillAttributes(static_cast<std::uint8_t>(options.m_attr));
            use(copy, s);
        };
        if (options.m_shift == 0) {
            withAttributes(*frame, 0);
            return;
        }
        for (int s = 0; s < options.m_shift; ++s) {
            CZxImage copy = frame->Shifted(s * (8 / options.m_shift));
            withAttributes(copy, s);
        }
    };
    auto convert = [&](int i, int j, bool lastUse) {
        const std::int64_t x = options.m_posX + static_cast<std::int64_t>(i) * width;
        const std::int64_t y = options.m_posY + static_cast<std::int64_t>(j) * height;
        raster.CopyFrom(png, ClampOrigin(x), ClampOrigin(y));
        if (lastUse)
            png.Close();  // the decoded picture is not needed any more
        if (options.m_mirror)
            raster.MirrorRows();
        if (!frame) {
            frame.emplace(width, height);
            ApplySettings(options, form, *frame);
        }
        if (!options.m_colour) {
            frame->Convert(raster);
            return;
        }
        colour.Convert(*frame, raster);
        if (!clashesReported)
            clashes.Add(colour, x, y);
    };

    if (checkFirst) {
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i)
                convert(i, j, false);
        reportClashes();
    }
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const long long k = static_cast<long long>(j) * columns + i;
            convert(i, j, k + 1 == static_cast<long long>(frames));
            if (frames == 1 && !clashesReported)
                reportClashes();

            if (!opened)
                openOutputs();
            if (tiles.Compares()) {
                frameBytes.clear();
                eachCopy([&](const CZxImage& copy, int) { writer.Bytes(copy, frameBytes); });
            }
            const CTileSet::SPlacement placed = tiles.Place(frameBytes);
            eachCopy([&](const CZxImage& copy, int s) { place(copy, placed, k, s); });
        }
    }
    if (!clashesReported)
        reportClashes();

    if (options.m_table)
        writer.WriteTable(table);
    if (tape) {
        out.rdbuf(tapeSink);
        tape->Write(out);
    }
    const std::string destination =
        options.m_toStdout ? std::string("standard output") : FileDestination(options.m_outputFile);
    if (!out.flush())
        throw CWriteException(destination);
    if (withHeader)
        WriteHeader(header, table, options.m_table, *headerOut);
    if (withPreview) {
        try {
            preview.Write(*previewOut);
        } catch (const CWriteException& e) {
            throw CWriteException(FileDestination(options.m_previewFile) + " (" + e.what() + ")");
        }
    }
    if (withMap)
        WriteMap(tiles, columns, writer, baseName, *mapOut);
    outputs.Commit();
}
