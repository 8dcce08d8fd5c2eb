#include "input/RGBAImage.h"

#include <limits>
#include <sstream>

#include "common/MemoryGuard.h"
#include "input/PngImage.h"

CRGBAImage::CRGBAImage(std::int32_t width, std::int32_t height) : m_width(width), m_height(height)
{
    if (width <= 0 || height <= 0) {
        std::ostringstream message;
        message << "(" << width << "," << height << ")";
        throw CExBadSize(message.str());
    }
    CMemoryGuard::Require(static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height),
                          sizeof(CRGBAPixel));
    m_rows.resize(static_cast<std::size_t>(height));
    for (std::vector<CRGBAPixel>& row : m_rows)
        row.resize(static_cast<std::size_t>(width));
}

CRGBAImage::~CRGBAImage() = default;

CRGBAPixel& CRGBAImage::At(std::uint32_t row, std::uint32_t column)
{
    if (row < m_rows.size() && column < static_cast<std::uint32_t>(m_width))
        return m_rows[row][column];
    std::ostringstream message;
    message << "(" << column << "," << row << ")";
    throw CExBoundsViolation(message.str());
}

namespace {

// origin + offset, taken in 64 bits so that an origin near the int limits
// lands outside the picture instead of wrapping around into it. Results past
// the int range are pinned to its ends, which lie outside every picture.
std::int32_t Offset(std::int32_t origin, std::int32_t offset)
{
    const std::int64_t sum = static_cast<std::int64_t>(origin) + offset;
    if (sum > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (sum < 0)
        return -1;
    return static_cast<std::int32_t>(sum);
}

}  // namespace

void CRGBAImage::CopyFrom(const CPngImage& png, std::int32_t x, std::int32_t y)
{
    for (std::int32_t i = 0; i < m_height; ++i) {
        std::vector<CRGBAPixel>& row = m_rows[static_cast<std::size_t>(i)];
        const std::int32_t pngY = Offset(y, i);
        for (std::int32_t j = 0; j < m_width; ++j)
            row[static_cast<std::size_t>(j)] = png.GetPixel(Offset(x, j), pngY);
    }
}
