#include "cli/RunPlan.h"

#include <algorithm>
#include <climits>
#include <new>

#include "cli/ZxOptions.h"
#include "common/CheckedMath.h"
#include "common/Exceptions.h"
#include "common/MemoryGuard.h"
#include "common/Platform.h"
#include "input/RGBAImage.h"
#include "pack/Zx0Packer.h"
#include "zx/ZxImage.h"
#include "zx/ZxMapWriter.h"
#include "zx/ZxPreview.h"

namespace {

// The tape's load address: -org=, or where the display file starts for a
// whole screen, else the usual place for code above the BASIC area.
int TapeOrigin(const CZxOptions& options)
{
    if (options.m_org >= 0)
        return options.m_org;
    return CZxLineOrder::WholeScreen(options.m_order) ? 16384 : 32768;
}

}  // namespace

CRunPlan::CRunPlan(const CZxOptions& options, std::int32_t pictureWidth, std::int32_t pictureHeight)
    : m_columns(options.m_framesX >= 1 ? options.m_framesX : 1),
      m_rows(options.m_framesY >= 1 ? options.m_framesY : 1),
      m_previewColumns(options.m_framesX),
      m_frames(static_cast<std::uint64_t>(m_columns) * static_cast<std::uint64_t>(m_rows)),
      m_width(pictureWidth / m_columns),
      m_height(pictureHeight / m_rows),
      m_posX(options.m_posX),
      m_posY(options.m_posY),
      m_shift(options.m_shift),
      m_copies(options.m_shift > 0 ? options.m_shift : 1),
      m_colour(options.m_colour),
      m_attr(options.m_attr),
      m_cellHeight(options.m_cellHeight),
      m_attrOrder(options.m_attrOrder),
      m_attrsAtEnd(options.m_attrPlace == EZxAttrPlace::End),
      m_attrFile(options.m_attrFile),
      m_attrsApart(m_attrsAtEnd || !m_attrFile.empty()),
      m_form(options.Form()),
      m_textForm(m_form == EZxForm::Text || m_form == EZxForm::C),
      m_order(options.m_order),
      m_numberForm(options.m_numberForm),
      m_baseName(options.m_label),
      m_frameSuffix(m_frames > 1),
      m_copySuffix(options.m_shift > 0),
      m_inputFile(options.m_inputFile),
      m_toStdout(options.m_toStdout),
      m_outputName(options.OutputName()),
      m_append(options.m_append),
      m_previewFile(options.m_previewFile),
      m_headerFile(options.m_headerFile),
      m_mapFile(options.m_mapFile),
      m_tape(m_form == EZxForm::Tape),
      m_tapeName(options.m_tapName),
      m_tapeOrigin(TapeOrigin(options)),
      m_loader(options.m_loader),
      m_screenData(options.m_order == EZxOrder::Screen && !options.m_zx0 && !options.m_table),
      m_table(options.m_table),
      m_zx0(options.m_zx0),
      m_zx0Format(options.m_zx0Format),
      m_planes(options.m_maskFormat == EZxMaskFormat::ImageOnly || options.m_maskFormat == EZxMaskFormat::MaskOnly ? 1
                                                                                                                   : 2),
      m_unique(options.m_unique),
      m_warnUnused(false),
      m_unusedColumns(0),
      m_unusedRows(0)
{
    if (options.m_sizeX >= 1 && options.m_sizeY >= 1) {
        m_width = options.m_sizeX;
        m_height = options.m_sizeY;
    } else if (options.m_framesX >= 1) {
        // A grid whose frame size comes from the picture leaves the columns
        // and rows that the division by the frame count drops.
        m_unusedColumns = pictureWidth - static_cast<long long>(options.m_framesX) * m_width;
        m_unusedRows = pictureHeight - static_cast<long long>(options.m_framesY) * m_height;
        m_warnUnused = m_unusedColumns != 0 || m_unusedRows != 0;
    }
    m_numberForm.leadText = CZxImage::LeadText(m_numberForm.leadText);
    if (m_form == EZxForm::C && m_baseName.empty())
        m_baseName = DefaultArrayName(options.m_inputFile);
}

std::string CRunPlan::UnusedPictureWarning() const
{
    if (!m_warnUnused)
        return std::string();
    return "Warning: frames of " + std::to_string(m_width) + " by " + std::to_string(m_height) + " leave " +
           std::to_string(m_unusedColumns) + " columns and " + std::to_string(m_unusedRows) +
           " rows of the picture unused";
}

std::string CRunPlan::Label(std::uint64_t tile, int copy) const
{
    if (m_baseName.empty())
        return std::string();
    return CopyName(m_baseName, m_frameSuffix, static_cast<long long>(tile), m_copySuffix, copy);
}

// The preview's picture: the frames in their grid, each as wide as its copies
// side by side (8 pixels a byte of their rows).
std::uint64_t CRunPlan::PreviewWidth() const
{
    const std::uint64_t copyBytesPerRow = (static_cast<std::uint64_t>(m_width) + 7) / 8 + (m_shift > 0 ? 1 : 0);
    return SaturatingMul(SaturatingMul(static_cast<std::uint64_t>(m_columns), m_copies * copyBytesPerRow), 8);
}

std::uint64_t CRunPlan::PreviewHeight() const
{
    return SaturatingMul(static_cast<std::uint64_t>(m_rows), static_cast<std::uint64_t>(m_height));
}

void CRunPlan::Check() const
{
    if (CZxLineOrder::WholeScreen(m_order) && (m_width != 256 || !CZxLineOrder::ScreenHeight(m_height)))
        throw CRGBAImage::CExBadSize("(" + std::to_string(m_width) + "," + std::to_string(m_height) +
                                     ") is not (256,64), (256,128) or (256,192)");
    if (!ValidSize())
        return;  // the raster reports a bad size itself
    // Without -unique every frame is a tile of its own: the map's numbers
    // are known to be too few before a frame goes out.
    if (!m_mapFile.empty() && !m_unique)
        CZxMapWriter::RequireNumbers(m_frames);
    const std::uint64_t copyBytesPerRow = (static_cast<std::uint64_t>(m_width) + 7) / 8 + 1;
    if (m_shift > 0 && 8 * copyBytesPerRow > INT_MAX)  // a shifted copy is 8 pixels wider
        throw CRGBAImage::CExBadSize("shifted copies of (" + std::to_string(m_width) + "," + std::to_string(m_height) +
                                     ") would be wider than " + std::to_string(INT_MAX) + " pixels");
    if (!m_previewFile.empty()) {
        const std::uint64_t width = PreviewWidth();
        const std::uint64_t height = PreviewHeight();
        // A PNG's width and height are at most 2^31 - 1.
        if (width > 0x7FFFFFFF || height > 0x7FFFFFFF)
            throw CRGBAImage::CExBadSize("a preview of " + std::to_string(width) + " by " + std::to_string(height) +
                                         " is larger than a PNG can hold");
    }
    const std::uint64_t need = MemoryNeed(CMemoryGuard::HeldBytes());
    try {
        CMemoryGuard::Require(need, 1);
    } catch (const std::bad_alloc&) {
        throw CMemoryException(MemoryMessage(need));
    }
}

std::string CRunPlan::MemoryMessage(std::uint64_t need) const
{
    return CMemoryException::ForPicture(static_cast<std::uint64_t>(m_width), static_cast<std::uint64_t>(m_height), need)
        .what();
}

// A frame's raster, planes and copy (and the preview's share of every copy)
// are held at once.
std::uint64_t CRunPlan::MemoryNeed(std::uint64_t decodedBytes) const
{
    const std::uint64_t w = static_cast<std::uint64_t>(m_width);
    const std::uint64_t h = static_cast<std::uint64_t>(m_height);
    const std::uint64_t bytesPerRow = (w + 7) / 8;
    const std::uint64_t copyBytesPerRow = m_shift > 0 ? bytesPerRow + 1 : bytesPerRow;
    const std::uint64_t copies = static_cast<std::uint64_t>(m_copies);

    const std::uint64_t raster = SaturatingMul(h, 4 * w);
    std::uint64_t planes = SaturatingMul(h, 2 * bytesPerRow);  // bitmap and mask of the frame
    if (m_shift > 0)
        planes = SaturatingAdd(planes, SaturatingMul(h, 2 * copyBytesPerRow));  // the copy being written
    if (!m_previewFile.empty()) {
        const std::uint64_t allCopies = SaturatingMul(m_frames, copies);
        // Both planes of every copy and its entry, then while the picture is
        // written the RGBA rows: the program's own and libpng's four (the
        // row, the one before it, and two for choosing the filter).
        planes = SaturatingAdd(planes, SaturatingMul(allCopies, SaturatingMul(h, 2 * copyBytesPerRow)));
        planes = SaturatingAdd(planes, SaturatingMul(allCopies, CZxPreview::kEntryBytes));
        planes = SaturatingAdd(planes, SaturatingMul(5, SaturatingAdd(SaturatingMul(PreviewWidth(), 4), 1)));
    }
    if (m_colour || m_attr >= 0) {
        // An attribute grid for the frame and the copy, and the preview's.
        // The attribute block apart from the copies holds every copy's.
        const std::uint64_t cells = SaturatingMul(
            static_cast<std::uint64_t>(CZxLineOrder::GridRows(m_order, m_height, m_cellHeight)), copyBytesPerRow);
        planes = SaturatingAdd(planes, SaturatingMul(2, cells));
        if (!m_previewFile.empty())
            planes = SaturatingAdd(planes, SaturatingMul(SaturatingMul(m_frames, copies), cells));
        if (m_attrsApart)
            planes = SaturatingAdd(planes, SaturatingMul(SaturatingMul(m_frames, copies), cells));
    }

    if (m_zx0) {
        // The packer's parse of the largest stream, beside the copy's raw
        // bytes and its stream.
        const std::uint64_t packed = LargestPackedBytes();
        planes = SaturatingAdd(planes, SaturatingAdd(CZx0Packer::MemoryNeed(packed), SaturatingMul(3, packed)));
    }
    const std::uint64_t need = SaturatingAdd(raster, planes);
    if (m_frames != 1)
        return need;
    // One frame lets the decoded picture go before the planes are made, so
    // the two never count together.
    return std::max(raster, need > decodedBytes ? need - decodedBytes : 0);
}

std::uint64_t CRunPlan::LargestPackedBytes() const
{
    const std::uint64_t w = static_cast<std::uint64_t>(m_width);
    const std::uint64_t h = static_cast<std::uint64_t>(m_height);
    const std::uint64_t copyBytesPerRow = (w + 7) / 8 + (m_shift > 0 ? 1 : 0);
    std::uint64_t copy = SaturatingMul(SaturatingMul(h, copyBytesPerRow), static_cast<std::uint64_t>(m_planes));
    std::uint64_t block = 0;
    if (m_colour || m_attr >= 0) {
        const std::uint64_t cells = SaturatingMul(
            static_cast<std::uint64_t>(CZxLineOrder::GridRows(m_order, m_height, m_cellHeight)), copyBytesPerRow);
        if (!m_attrsApart)
            copy = SaturatingAdd(copy, cells);
        else if (m_attrsAtEnd)
            block = SaturatingMul(SaturatingMul(m_frames, static_cast<std::uint64_t>(m_copies)), cells);
    }
    return std::max(copy, block);
}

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
