// The raster the converter reads: a width-by-height rectangle of RGBA pixels,
// filled once from a decoded PNG region. The image owns its pixel storage, one
// block of rows, top row first; references returned by At() stay valid while
// the image lives.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/MemoryGuard.h"
#include "common/PageBuffer.h"
#include "input/RGBAPixel.h"

class CPngImage;

class CRGBAImage {
public:
    /// Width or height not positive; the message is "(width,height)".
    class CExBadSize : public std::runtime_error {
    public:
        explicit CExBadSize(const std::string& message) : std::runtime_error(message) {}
    };
    /// A pixel outside the image; the message is "(column,row)".
    class CExBoundsViolation : public std::runtime_error {
    public:
        explicit CExBoundsViolation(const std::string& message) : std::runtime_error(message) {}
    };

    /// Every pixel starts as (0,0,0,0). Throws CExBadSize, or std::bad_alloc
    /// when the raster cannot fit in physical memory.
    CRGBAImage(std::int32_t width, std::int32_t height);
    virtual ~CRGBAImage();
    CRGBAImage(const CRGBAImage&) = delete;
    CRGBAImage& operator=(const CRGBAImage&) = delete;

    /// The pixel at row, column (row first). Throws CExBoundsViolation.
    CRGBAPixel& At(std::uint32_t row, std::uint32_t column)
    {
        if (row < static_cast<std::uint32_t>(m_height) && column < static_cast<std::uint32_t>(m_width))
            return m_pixels[static_cast<std::size_t>(row) * static_cast<std::uint32_t>(m_width) + column];
        ThrowBoundsViolation(row, column);
    }

    /// Overwrites every pixel with the PNG's pixel at (x + column, y + row);
    /// positions outside the PNG become opaque black.
    void CopyFrom(const CPngImage& png, std::int32_t x, std::int32_t y);

    /// Mirrors every row left to right: column x becomes column width-1-x.
    void MirrorRows();

    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetHeight() const { return m_height; }

private:
    [[noreturn]] static void ThrowBoundsViolation(std::uint32_t row, std::uint32_t column);

    std::int32_t m_width;
    std::int32_t m_height;
    CMemoryGuard m_guard;   ///< the raster's bytes, counted while it lives
    CPageBuffer m_storage;  ///< zero-filled, so every pixel starts as (0,0,0,0)
    CRGBAPixel* m_pixels;   ///< m_storage as pixels, row after row
};
