#include "zx/ZxPreview.h"

#include <png.h>

#include <algorithm>
#include <new>
#include <string>

#include "common/Exceptions.h"
#include "zx/ZxColour.h"
#include "zx/ZxImage.h"

const std::uint64_t CZxPreview::kEntryBytes =
    sizeof(CZxPreview::SCopy) + sizeof(std::size_t) + sizeof(CZxPreview::SFrame);

CZxPreview::CZxPreview(int frameColumns)
    : m_frameColumns(frameColumns > 0 ? frameColumns : 0), m_widthBytes(0), m_gridRows(0), m_height(0)
{
}

void CZxPreview::Reserve(std::uint64_t copies, std::uint64_t bytesPerCopy)
{
    CMemoryGuard::Require(copies, bytesPerCopy);
    m_copies.reserve(static_cast<std::size_t>(copies));
    m_image.reserve(static_cast<std::size_t>(copies * bytesPerCopy));
    m_mask.reserve(static_cast<std::size_t>(copies * bytesPerCopy));
}

CZxPreview::~CZxPreview() = default;

void CZxPreview::Add(const CZxImage& copy, long long frame)
{
    const int n = copy.m_bytesPerRow > 0 ? copy.m_bytesPerRow : 0;
    const int h = copy.m_height > 0 ? copy.m_height : 0;
    const bool newFrame = m_frames.empty() || m_frames.back().number != frame;
    SFrame place = newFrame ? SFrame{frame, 0, 0, 0, 0} : m_frames.back();
    if (newFrame) {
        if (m_frameColumns > 0) {
            place.gridColumn = frame % m_frameColumns;
            place.gridRow = frame / m_frameColumns;
        } else if (!m_frames.empty()) {
            place.stripX = m_frames.back().stripX + m_frames.back().bytes;
        }
    }
    place.bytes += n;
    // 8 pixels a byte, and the grid's rows, must still fit the picture's size.
    const long long right = m_frameColumns > 0 ? (place.gridColumn + 1) * place.bytes : place.stripX + place.bytes;
    const long long rows = std::max(m_gridRows, place.gridRow + 1);
    const int height = std::max(m_height, h);
    if (right > 0x7FFFFFFF / 8 || rows * height > 0x7FFFFFFF)
        throw std::bad_alloc();

    const std::size_t bytes = static_cast<std::size_t>(n) * static_cast<std::size_t>(h);
    const std::size_t offset = m_image.size();
    const std::size_t cells = copy.m_attrs.size();
    // Both planes and the grids of every copy so far, counted as one holding.
    CMemoryGuard guard(2 * (static_cast<std::uint64_t>(offset) + bytes) + m_attrs.size() + cells, 1);
    m_guard = std::move(guard);
    m_image.resize(offset + bytes);
    m_mask.resize(offset + bytes);
    // The planes as they were before inversion.
    const std::uint8_t imageFlip = copy.m_invertImage ? 0xFF : 0x00;
    const std::uint8_t maskFlip = copy.m_invertMask ? 0xFF : 0x00;
    for (std::size_t i = 0; i < bytes; ++i) {
        m_image[offset + i] = static_cast<std::uint8_t>(copy.m_image[i] ^ imageFlip);
        m_mask[offset + i] = static_cast<std::uint8_t>(copy.m_mask[i] ^ maskFlip);
    }
    std::size_t attrs = kNoAttrs;
    if (cells > 0) {
        attrs = m_attrs.size();
        m_attrs.insert(m_attrs.end(), copy.m_attrs.begin(), copy.m_attrs.end());
    }

    if (newFrame)
        m_frames.push_back(place);
    else
        m_frames.back() = place;
    m_copies.push_back(
        {offset, attrs, n, h, copy.m_cellHeight > 0 ? copy.m_cellHeight : 8, m_frames.size() - 1, place.bytes - n});
    m_gridRowCopies.resize(static_cast<std::size_t>(rows));
    m_gridRowCopies[static_cast<std::size_t>(place.gridRow)].push_back(m_copies.size() - 1);
    m_widthBytes = std::max(m_widthBytes, right);
    m_gridRows = rows;
    m_height = height;
}

namespace {

void WriteData(png_structp png, png_bytep data, png_size_t length)
{
    std::ostream* out = static_cast<std::ostream*>(png_get_io_ptr(png));
    out->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
}

void FlushData(png_structp png)
{
    static_cast<std::ostream*>(png_get_io_ptr(png))->flush();
}

// libpng reports its errors here; the longjmp target in Write turns them
// into an exception once libpng's frames are gone.
void OnError(png_structp png, png_const_charp message)
{
    std::string* text = static_cast<std::string*>(png_get_error_ptr(png));
    if (text != nullptr && message != nullptr)
        *text = message;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Destroys libpng's write structures whichever way Write leaves.
struct SWriteStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~SWriteStructs() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
};

}  // namespace

void CZxPreview::PutRow(const SCopy& copy, int y, png_byte* row) const
{
    if (y >= copy.height)
        return;
    png_byte* o = row + 32 * static_cast<std::size_t>(FrameX(m_frames[copy.frame]) + copy.x);
    const std::size_t base = copy.offset + static_cast<std::size_t>(y) * static_cast<std::size_t>(copy.bytesPerRow);
    const std::size_t cellRow = copy.attrs == kNoAttrs ? 0
                                                       : copy.attrs + static_cast<std::size_t>(y / copy.cellHeight) *
                                                                          static_cast<std::size_t>(copy.bytesPerRow);
    for (int i = 0; i < copy.bytesPerRow; ++i) {
        const unsigned image = m_image[base + static_cast<std::size_t>(i)];
        const unsigned mask = m_mask[base + static_cast<std::size_t>(i)];
        // Without a grid, bit 1 is white and bit 0 black.
        png_byte ink[3] = {255, 255, 255};
        png_byte paper[3] = {0, 0, 0};
        if (copy.attrs != kNoAttrs) {
            const unsigned attr = m_attrs[cellRow + static_cast<std::size_t>(i)];
            const bool bright = (attr & 64u) != 0;
            const int inkNumber = static_cast<int>(attr & 7u);
            const int paperNumber = static_cast<int>((attr >> 3) & 7u);
            const int channelBits[3] = {2, 4, 1};  // red, green, blue
            for (int ch = 0; ch < 3; ++ch) {
                ink[ch] = CZxColour::Level(inkNumber, channelBits[ch], bright);
                paper[ch] = CZxColour::Level(paperNumber, channelBits[ch], bright);
            }
        }
        for (int k = 7; k >= 0; --k) {
            const png_byte* v = (image >> k) & 1u ? ink : paper;
            *o++ = v[0];
            *o++ = v[1];
            *o++ = v[2];
            *o++ = (mask >> k) & 1u ? 0 : 255;
        }
    }
}

void CZxPreview::Write(std::ostream& out) const
{
    const int width = Width();
    // One RGBA row, built before libpng is involved so that an allocation
    // failure leaves as std::bad_alloc; libpng takes four more of a filter
    // byte and a row each (the row, the one before, two to choose a filter).
    CMemoryGuard rowGuard(static_cast<std::uint64_t>(width) * 4 + 1, 5);
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 4);
    Encode(out, row);
}

void CZxPreview::Encode(std::ostream& out, std::vector<unsigned char>& row) const
{
    // A function that calls setjmp is never inlined, so the caller's row
    // stays out of reach of the longjmp.
    const int width = Width();
    const int height = Height();
    std::string error = "cannot write";
    SWriteStructs s;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
    if (s.png == nullptr)
        throw CWriteException("preview picture: libpng's structures cannot be created");
    s.info = png_create_info_struct(s.png);
    if (s.info == nullptr)
        throw CWriteException("preview picture: libpng's structures cannot be created");

    if (setjmp(png_jmpbuf(s.png)))
        throw CWriteException("preview picture: " + error);
    // The limits for reading pictures do not apply to the one made here.
    png_set_user_limits(s.png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_write_fn(s.png, &out, WriteData, FlushData);
    png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s.png, s.info);
    for (const std::vector<std::size_t>& copies : m_gridRowCopies) {
        for (int y = 0; y < m_height; ++y) {
            // Wherever no copy lies, or below a lower copy: transparent black.
            std::fill(row.begin(), row.end(), png_byte{0});
            for (const std::size_t c : copies)
                PutRow(m_copies[c], y, row.data());
            png_write_row(s.png, row.data());
        }
    }
    png_write_end(s.png, s.info);
}
