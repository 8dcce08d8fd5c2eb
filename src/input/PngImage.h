// Decodes one PNG file through libpng and answers pixel queries for any
// position, inside the picture or outside it. The object owns the input file
// stream and libpng's structures (which own the decoded rows) until Close().
//
// Usage: construct (opens the file, checks the signature), ReadImage(),
// GetWidth()/GetHeight()/GetPixel(), Close(). Failures are exceptions:
// CFileException (cannot open or read the first 8 bytes), CPngFileException
// (not a PNG), CPngLibException (libpng failed, with libpng's own message),
// std::bad_alloc (the decoded picture cannot fit in physical memory).
#pragma once

#include <png.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

#include "common/MemoryGuard.h"
#include "input/RGBAPixel.h"

class CPngImage {
public:
    class CPngFileException : public std::runtime_error {
    public:
        explicit CPngFileException(const std::string& message) : std::runtime_error(message) {}
    };
    class CPngLibException : public std::runtime_error {
    public:
        explicit CPngLibException(const std::string& message) : std::runtime_error(message) {}
    };

    explicit CPngImage(std::string fileName);
    virtual ~CPngImage();
    CPngImage(const CPngImage&) = delete;
    CPngImage& operator=(const CPngImage&) = delete;

    /// Opens the file and checks its 8-byte PNG signature. The name "-"
    /// reads standard input instead (the caller puts it in binary mode).
    void Open(std::string fileName);
    /// Decodes the whole picture: 16-bit samples stripped to 8, low bit depths
    /// unpacked, palettes and tRNS expanded. Once it has succeeded, a further
    /// call keeps the decoded picture and does nothing.
    void ReadImage();
    /// Frees libpng's structures and the decoded rows, and closes the file.
    void Close();

    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetHeight() const { return m_height; }

    /// The alpha that grey and RGB pictures without an alpha channel give:
    /// 0 unless set (stored command lines rely on it), 255 to read them as
    /// opaque.
    void SetMissingAlpha(std::uint8_t alpha) { m_missingAlpha = alpha; }

    /// The pixel at column x, row y; (0,0,0,255) outside the picture. Grey
    /// and RGB pictures without an alpha channel give the missing alpha.
    CRGBAPixel GetPixel(std::int32_t x, std::int32_t y) const
    {
        CRGBAPixel pixel;
        GetPixels(x, y, 1, &pixel);
        return pixel;
    }

    /// Fills out[0..count) with the pixels at columns x, x+1, ... of row y, as
    /// GetPixel would answer them. Positions are taken in 64 bits, so an
    /// origin near the int limits lands outside instead of wrapping around.
    void GetPixels(std::int64_t x, std::int64_t y, std::int32_t count, CRGBAPixel* out) const;

private:
    /// Refuses, before libpng allocates them, decoded rows that the header
    /// declares too large for physical memory.
    void CheckDecodedSize();
    static void ErrorCallback(png_structp png, png_const_charp message);
    /// libpng's warnings (a damaged ancillary chunk, say) as the program's
    /// own lines on standard error: "Warning: " and libpng's text.
    static void WarningCallback(png_structp png, png_const_charp message);

    /// What libpng reads through ReadCallback: the bytes that CheckDecodedSize
    /// read ahead, then the rest of the stream. Reading ahead instead of
    /// seeking back keeps pipes and other unseekable inputs working.
    struct SReadSource {
        std::istream* stream = nullptr;
        png_byte ahead[18] = {};
        std::size_t aheadSize = 0;
        std::size_t aheadUsed = 0;
    };

    friend void ReadCallback(png_structp png, png_bytep data, png_size_t length);

    png_bytepp m_rows;
    std::ifstream m_stream;
    std::istream* m_input;  ///< m_stream, or std::cin for "-" (not owned)
    SReadSource m_source;
    std::string m_fileName;
    bool m_isPng;
    png_structp m_png;
    png_infop m_info;
    std::int32_t m_channels;
    std::int32_t m_colourType;
    std::int32_t m_width;
    std::int32_t m_height;
    std::uint8_t m_missingAlpha;
    CMemoryGuard m_decodedGuard;  ///< the decoded rows the header declares, counted until Close()
    char m_libError[256];         ///< libpng's last error message, kept across the longjmp
};

/// libpng's read function; its I/O pointer is the loader's read source.
void ReadCallback(png_structp png, png_bytep data, png_size_t length);
