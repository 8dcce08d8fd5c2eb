// A PNG picture of converted copies, side by side in the order they were
// added: white where the bitmap bit is 1, black where it is 0 (both before
// image inversion), transparent where the mask bit is 1 (before mask
// inversion). The preview keeps its own copy of the planes it shows.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "common/MemoryGuard.h"

class CZxImage;

class CZxPreview {
public:
    CZxPreview();
    virtual ~CZxPreview();
    CZxPreview(const CZxPreview&) = delete;
    CZxPreview& operator=(const CZxPreview&) = delete;

    /// Bytes the preview holds for each copy beside its planes.
    static const std::uint64_t kEntryBytes;

    /// Takes room for `copies` copies of `bytesPerCopy` bytes a plane at once,
    /// so that adding them never holds a plane twice while it grows.
    void Reserve(std::uint64_t copies, std::uint64_t bytesPerCopy);
    /// Places the copy (8 * m_bytesPerRow pixels wide) right of the previous ones.
    void Add(const CZxImage& copy);
    /// Writes an 8-bit RGBA PNG without interlace. A libpng failure throws
    /// CWriteException ("preview picture: " and libpng's message) or
    /// std::bad_alloc; a failing stream is left for the caller to see.
    /// Rows below a copy lower than the highest one are transparent black.
    void Write(std::ostream& out) const;

    int Width() const { return 8 * m_totalBytes; }
    int Height() const { return m_height; }

private:
    struct SCopy {
        std::size_t offset;  ///< of its first byte in the planes
        int bytesPerRow;
        int height;
    };
    std::vector<SCopy> m_copies;
    std::vector<std::uint8_t> m_image;  ///< bitmap planes before inversion, copy after copy
    std::vector<std::uint8_t> m_mask;   ///< mask planes before inversion, copy after copy
    int m_totalBytes;
    int m_height;
    CMemoryGuard m_guard;
};
