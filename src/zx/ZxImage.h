// A picture in ZX Spectrum form: a bitmap plane and a mask plane of the same
// shape, one byte per 8 pixels, the leftmost pixel of each group in bit 7.
// The object owns both planes (each one block of rows, counted by its memory
// guard) and carries every setting its writer needs.
//
// Bitmap bit 1: brightness (3R + 6G + B) / 10 >= the image threshold, unless
// the pixel matches the key colour. Mask bit 1: alpha <= the alpha threshold,
// or (with the key colour) the pixel matches it. Padding columns past the
// right edge and padding rows past the bottom give bitmap 0, mask 1.
// Inversion complements whole bytes, padding included.
#pragma once

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/MemoryGuard.h"
#include "zx/ZxDitherSettings.h"
#include "zx/ZxMaskFormat.h"
#include "zx/ZxNumberForm.h"

class CRGBAImage;

class CZxImage {
public:
    /// The writer met a mask format code outside 0..5; the message is the code.
    class CExUnknownMask : public std::runtime_error {
    public:
        explicit CExUnknownMask(const std::string& message) : std::runtime_error(message) {}
    };

    /// Width and height must be at least 1; both planes start all zero.
    /// Throws std::bad_alloc when the planes cannot fit in memory.
    CZxImage(int width, int height);
    virtual ~CZxImage();
    CZxImage(CZxImage&& other) noexcept;
    CZxImage& operator=(CZxImage&& other) noexcept;
    CZxImage(const CZxImage&) = delete;
    CZxImage& operator=(const CZxImage&) = delete;

    /// Builds both planes from a raster. Reads the mask, key colour, clear,
    /// inversion, threshold and dither settings. Every byte of both planes is
    /// overwritten, so one image can take frame after frame. A raster of
    /// another size is safe: its pixels beyond the planes are ignored, and
    /// plane columns or rows beyond the raster are padding.
    void Convert(CRGBAImage& source);
    /// A copy one byte wider, every row moved right by `pixels` (0..7) pixel
    /// columns; the columns that come from nowhere are padding. Inversion is
    /// applied after the move, to whole bytes. Every setting is copied.
    /// Throws std::invalid_argument for `pixels` outside 0..7.
    /// The copy has no attribute grid: its cells would straddle the frame's.
    CZxImage Shifted(int pixels) const;
    /// Stores the line text as LeadText() forms it.
    void SetLeadText(std::string text);
    /// The line text as written: "\t" pairs become TABs and a non-empty text
    /// that does not end in a space or TAB gets one space appended.
    static std::string LeadText(std::string text);
    void SetHexOutput(bool hex, std::string prefix);

    /// Cell rows of the attribute grid: the rows as written (m_height, or
    /// with m_cellPadding that rounded up to a multiple of 8) divided into
    /// cells of m_cellHeight rows, the last one rounded up.
    std::int64_t CellRows() const;
    /// Gives the copy an attribute grid of one value in every cell. Throws
    /// std::bad_alloc when the grid cannot fit in memory.
    void FillAttributes(std::uint8_t value);

    /// Row r of a plane: m_bytesPerRow bytes.
    std::uint8_t* ImageRow(int r) { return m_image.data() + RowOffset(r); }
    const std::uint8_t* ImageRow(int r) const { return m_image.data() + RowOffset(r); }
    std::uint8_t* MaskRow(int r) { return m_mask.data() + RowOffset(r); }
    const std::uint8_t* MaskRow(int r) const { return m_mask.data() + RowOffset(r); }

    EZxMaskFormat m_maskFormat;
    std::uint8_t m_maskColour[4];  ///< red, green, blue, fourth (never compared)
    SZxNumberForm m_numberForm;    ///< the lead text as LeadText() forms it
    bool m_useMaskColour;
    bool m_invertImage;
    bool m_invertMask;
    bool m_clearMasked;    ///< bitmap bit 0 wherever the mask bit is 1 (before inversion)
    int m_imageThreshold;  ///< 0..256; 256 turns no pixel on
    int m_alphaThreshold;  ///< 0..255
    SZxDither m_dither;    ///< dithering by brightness; none under colour, whose cells dither themselves
    bool m_textOutput;
    bool m_rightToLeft;
    bool m_upsideDown;
    bool m_zigZag;
    /// Rows of an attribute cell, 8, 4, 2 or 1; a cell is one byte column wide.
    int m_cellHeight;
    /// The copy is written in 8 by 8 character cells: its attribute grid
    /// covers the padding rows that fill the last character row too.
    bool m_cellPadding;
    int m_width;  ///< pixel columns; the rest of the last byte is padding
    int m_bytesPerRow;
    int m_height;
    /// The planes, row r at r * m_bytesPerRow.
    std::vector<std::uint8_t> m_image;
    std::vector<std::uint8_t> m_mask;
    /// The attribute of each cell, m_bytesPerRow to a cell row, cell row
    /// after cell row; empty when the copy has none.
    std::vector<std::uint8_t> m_attrs;

private:
    std::size_t RowOffset(int r) const { return static_cast<std::size_t>(r) * static_cast<std::size_t>(m_bytesPerRow); }

    CMemoryGuard m_guard;       ///< the bytes of both planes, counted while they live
    CMemoryGuard m_attrsGuard;  ///< the bytes of the attribute grid
};

/// Writes the planes as raw bytes or as text lines (by m_textOutput), in rows
/// order, in the form the image's settings choose. Throws
/// CZxImage::CExUnknownMask for a bad format.
std::ostream& operator<<(std::ostream& out, const CZxImage& image);

/// Writes one value as text: decimal, or the hex prefix and two lower-case digits.
std::ostream& WriteValue(std::ostream& out, const CZxImage& image, int value);
