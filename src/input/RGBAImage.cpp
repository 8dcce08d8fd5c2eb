/*
 * Keeps a picture as one row-major block of pixels, sized at construction, filled from a decoded
 * PNG at any offset and mirrored left to right in place.
 */
#include "input/RGBAImage.h"

#include <algorithm>
#include <sstream>

#include "common/MemoryGuard.h"
#include "input/PngImage.h"

namespace {

// The size check that must come before any storage is taken.
std::uint64_t CheckedPixels(std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0) {
        std::ostringstream message;
        message << "(" << width << "," << height << ")";
        throw CRGBAImage::CExBadSize(message.str());
    }
    // Widened before multiplying: 65536 by 65536 would overflow 32 bits.
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
}

}  // namespace

// Members initialise in declaration order, so the class must declare m_guard before m_storage, and
// m_storage before m_pixels.
CRGBAImage::CRGBAImage(std::int32_t width, std::int32_t height)
    : m_width(width),
      m_height(height),
      m_guard(CheckedPixels(width, height), sizeof(CRGBAPixel)),
      m_storage(static_cast<std::size_t>(m_guard.Bytes())),
      m_pixels(static_cast<CRGBAPixel*>(m_storage.Data()))
{
}

CRGBAImage::~CRGBAImage() = default;

// The message puts the column first: row 2, column 5 gives "(5,2)".
void CRGBAImage::ThrowBoundsViolation(std::uint32_t row, std::uint32_t column)
{
    std::ostringstream message;
    message << "(" << column << "," << row << ")";
    throw CExBoundsViolation(message.str());
}

void CRGBAImage::CopyFrom(const CPngImage& png, std::int32_t x, std::int32_t y)
{
    // The 64-bit sum keeps a y near the int limit from wrapping; positions off the picture become
    // opaque black.
    for (std::int32_t i = 0; i < m_height; ++i)
        png.GetPixels(x, static_cast<std::int64_t>(y) + i, m_width, &At(static_cast<std::uint32_t>(i), 0));
}

void CRGBAImage::MirrorRows()
{
    const std::size_t width = static_cast<std::size_t>(m_width);
    for (std::int32_t i = 0; i < m_height; ++i) {
        CRGBAPixel* row = m_pixels + static_cast<std::size_t>(i) * width;
        std::reverse(row, row + width);
    }
}
