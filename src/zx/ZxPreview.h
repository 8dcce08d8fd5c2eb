// A PNG picture of converted copies: the frames in their grid, the copies of
// a frame side by side in the order they were added. A pixel shows white
// where the bitmap bit is 1 and black where it is 0 (both before image
// inversion), or for a copy with an attribute grid the ink and the paper of
// its attribute cell (of the copy's cell height) as the Spectrum shows them; it is transparent where the mask bit
// is 1 (before mask inversion). The preview keeps its own copy of the planes
// and grids it shows.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "common/MemoryGuard.h"

class CZxImage;

class CZxPreview {
public:
    /// `frameColumns`: frames to a row of the grid (the columns of
    /// -frames=); 0 puts every frame in one row, left to right.
    explicit CZxPreview(int frameColumns = 0);
    virtual ~CZxPreview();
    CZxPreview(const CZxPreview&) = delete;
    CZxPreview& operator=(const CZxPreview&) = delete;

    /// Bytes the preview holds for each copy beside its planes and grids (its
    /// entry, its place in its grid row, and at most a frame's entry).
    static const std::uint64_t kEntryBytes;

    /// Takes room for `copies` copies of `bytesPerCopy` bytes a plane at once,
    /// so that adding them never holds a plane twice while it grows.
    void Reserve(std::uint64_t copies, std::uint64_t bytesPerCopy);
    /// Places the copy (8 * m_bytesPerRow pixels wide) right of the previous
    /// copies of its frame. Frames come in order; frame k = j * c + i of a
    /// grid of c columns stands at x = i * (its copies' total width), y = j *
    /// (the highest copy's height).
    void Add(const CZxImage& copy, long long frame = 0);
    /// Writes an 8-bit RGBA PNG without interlace. A libpng failure throws
    /// CWriteException ("preview picture: " and libpng's message) or
    /// std::bad_alloc; a failing stream is left for the caller to see.
    /// Rows below a copy lower than the highest one are transparent black.
    void Write(std::ostream& out) const;

    int Width() const { return static_cast<int>(8 * m_widthBytes); }
    int Height() const { return static_cast<int>(static_cast<long long>(m_gridRows) * m_height); }

private:
    static constexpr std::size_t kNoAttrs = static_cast<std::size_t>(-1);

    struct SCopy {
        std::size_t offset;  ///< of its first byte in the planes
        std::size_t attrs;   ///< of its first cell in the grids, or kNoAttrs
        int bytesPerRow;
        int height;
        int cellHeight;     ///< rows of an attribute cell
        std::size_t frame;  ///< its entry in m_frames
        int x;              ///< byte column within its frame
    };
    struct SFrame {
        long long number;
        long long gridColumn;
        long long gridRow;
        long long stripX;  ///< byte column in a picture of one row
        int bytes;         ///< its copies' total width
    };
    /// The libpng part of Write, with the row it fills.
    void Encode(std::ostream& out, std::vector<unsigned char>& row) const;
    /// Puts pixel row y of the copy into the picture row, where it stands.
    void PutRow(const SCopy& copy, int y, unsigned char* row) const;
    /// The byte column of the frame's left edge.
    long long FrameX(const SFrame& frame) const
    {
        return m_frameColumns > 0 ? frame.gridColumn * frame.bytes : frame.stripX;
    }

    int m_frameColumns;
    std::vector<SCopy> m_copies;
    std::vector<SFrame> m_frames;
    std::vector<std::vector<std::size_t>> m_gridRowCopies;  ///< the copies in each row of the grid
    std::vector<std::uint8_t> m_image;                      ///< bitmap planes before inversion, copy after copy
    std::vector<std::uint8_t> m_mask;                       ///< mask planes before inversion, copy after copy
    std::vector<std::uint8_t> m_attrs;                      ///< attribute grids of the copies that have one
    long long m_widthBytes;
    long long m_gridRows;
    int m_height;
    CMemoryGuard m_guard;
};
