#include "zx/ZxPreview.h"

#include <png.h>

#include <algorithm>
#include <new>
#include <string>

#include "common/Exceptions.h"
#include "zx/ZxImage.h"

const std::uint64_t CZxPreview::kEntryBytes = sizeof(CZxPreview::SCopy);

CZxPreview::CZxPreview() : m_totalBytes(0), m_height(0) {}

void CZxPreview::Reserve(std::uint64_t copies, std::uint64_t bytesPerCopy)
{
    CMemoryGuard::Require(copies, bytesPerCopy);
    m_copies.reserve(static_cast<std::size_t>(copies));
    m_image.reserve(static_cast<std::size_t>(copies * bytesPerCopy));
    m_mask.reserve(static_cast<std::size_t>(copies * bytesPerCopy));
}

CZxPreview::~CZxPreview() = default;

void CZxPreview::Add(const CZxImage& copy)
{
    const int n = copy.m_bytesPerRow > 0 ? copy.m_bytesPerRow : 0;
    const int h = copy.m_height > 0 ? copy.m_height : 0;
    // 8 pixels a byte must still fit the picture's width.
    if (static_cast<long long>(m_totalBytes) + n > 0x7FFFFFFF / 8)
        throw std::bad_alloc();
    const std::size_t bytes = static_cast<std::size_t>(n) * static_cast<std::size_t>(h);
    const std::size_t offset = m_image.size();
    // Both planes of every copy so far, counted as one holding.
    CMemoryGuard guard(2 * (static_cast<std::uint64_t>(offset) + bytes), 1);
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
    m_copies.push_back({offset, n, h});
    m_totalBytes += n;
    m_height = std::max(m_height, h);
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

void CZxPreview::Write(std::ostream& out) const
{
    const int width = Width();
    const int height = m_height;
    // One RGBA row, built before libpng is involved so that an allocation
    // failure leaves as std::bad_alloc; libpng takes four more of a filter
    // byte and a row each (the row, the one before, two to choose a filter).
    CMemoryGuard rowGuard(static_cast<std::uint64_t>(width) * 4 + 1, 5);
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 4);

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
    for (int y = 0; y < height; ++y) {
        png_byte* o = row.data();
        for (const SCopy& copy : m_copies) {
            const bool present = y < copy.height;
            const std::size_t base =
                copy.offset + static_cast<std::size_t>(y) * static_cast<std::size_t>(copy.bytesPerRow);
            for (int i = 0; i < copy.bytesPerRow; ++i) {
                const unsigned image = present ? m_image[base + static_cast<std::size_t>(i)] : 0u;
                const unsigned mask = present ? m_mask[base + static_cast<std::size_t>(i)] : 0xFFu;
                for (int k = 7; k >= 0; --k) {
                    const png_byte v = (image >> k) & 1u ? 255 : 0;
                    *o++ = v;
                    *o++ = v;
                    *o++ = v;
                    *o++ = (mask >> k) & 1u ? 0 : 255;
                }
            }
        }
        png_write_row(s.png, row.data());
    }
    png_write_end(s.png, s.info);
}
