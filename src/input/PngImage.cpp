#include "input/PngImage.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <iostream>
#include <sstream>

#include "common/Exceptions.h"
#include "common/MemoryGuard.h"

namespace {

const int kTransforms = PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_PACKING | PNG_TRANSFORM_EXPAND;

// The recovery point for libpng's errors lives in a frame that holds no C++
// objects, so the longjmp out of libpng skips no destructor.
bool DecodeProtected(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_png(png, info, kTransforms, nullptr);
    return true;
}

std::uint32_t ReadBigEndian32(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

void ReadCallback(png_structp png, png_bytep data, png_size_t length)
{
    CPngImage::SReadSource* source = static_cast<CPngImage::SReadSource*>(png_get_io_ptr(png));
    const std::size_t fromAhead = std::min(length, source->aheadSize - source->aheadUsed);
    std::memcpy(data, source->ahead + source->aheadUsed, fromAhead);
    source->aheadUsed += fromAhead;
    const std::size_t rest = length - fromAhead;
    if (rest == 0)
        return;
    source->stream->read(reinterpret_cast<char*>(data + fromAhead), static_cast<std::streamsize>(rest));
    if (static_cast<std::size_t>(source->stream->gcount()) != rest)
        png_error(png, "Read Error");
}

CPngImage::CPngImage(std::string fileName)
    : m_rows(nullptr),
      m_input(&m_stream),
      m_isPng(false),
      m_png(nullptr),
      m_info(nullptr),
      m_channels(0),
      m_colourType(0),
      m_width(0),
      m_height(0),
      m_missingAlpha(0),
      m_libError{}
{
    Open(std::move(fileName));
}

CPngImage::~CPngImage()
{
    Close();
}

void CPngImage::Open(std::string fileName)
{
    m_fileName = std::move(fileName);
    if (m_fileName == "-") {
        m_input = &std::cin;
    } else {
        m_input = &m_stream;
        m_stream.open(m_fileName, std::ios::in | std::ios::binary);
        if (!m_stream.is_open())
            throw CFileException(m_fileName);
    }
    png_byte signature[8];
    if (!m_input->read(reinterpret_cast<char*>(signature), sizeof signature))
        throw CFileException(m_fileName);
    if (png_sig_cmp(signature, 0, sizeof signature) != 0) {
        std::ostringstream message;
        message << '"' << m_fileName << '"' << " is not a PNG file.";
        throw CPngFileException(message.str());
    }
    m_isPng = true;
}

void CPngImage::CheckDecodedSize()
{
    // The IHDR chunk follows the signature: length, "IHDR", width, height,
    // bit depth, colour type. Anything malformed is left for libpng to report.
    // The bytes are kept for libpng, which reads them first.
    png_byte* header = m_source.ahead;
    m_source.stream = m_input;
    m_input->read(reinterpret_cast<char*>(header), sizeof m_source.ahead);
    m_source.aheadSize = static_cast<std::size_t>(m_input->gcount());
    m_source.aheadUsed = 0;
    m_input->clear();  // a short file is libpng's to report
    if (m_source.aheadSize < sizeof m_source.ahead || std::memcmp(header + 4, "IHDR", 4) != 0)
        return;
    const std::uint32_t width = ReadBigEndian32(header + 8);
    const std::uint32_t height = ReadBigEndian32(header + 12);
    // Channels after expansion, counting the alpha that a tRNS chunk may add.
    int channels = 0;
    switch (header[17]) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        channels = 2;
        break;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_PALETTE:
    case PNG_COLOR_TYPE_RGB_ALPHA:
        channels = 4;
        break;
    default:
        return;
    }
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(width) * channels + sizeof(png_bytep);
    try {
        m_decodedGuard = CMemoryGuard(height, rowBytes);
    } catch (const std::bad_alloc&) {
        // Its rows and their pointers; the product cannot overflow 64 bits.
        throw CMemoryException::ForPicture(width, height, rowBytes * height);
    }
}

void CPngImage::ErrorCallback(png_structp png, png_const_charp message)
{
    CPngImage* self = static_cast<CPngImage*>(png_get_error_ptr(png));
    std::strncpy(self->m_libError, message != nullptr ? message : "", sizeof self->m_libError - 1);
    self->m_libError[sizeof self->m_libError - 1] = '\0';
    png_longjmp(png, 1);
}

void CPngImage::WarningCallback(png_structp, png_const_charp message)
{
    std::cerr << "Warning: " << (message != nullptr ? message : "") << std::endl;
}

void CPngImage::ReadImage()
{
    if (!m_isPng)
        throw CPngFileException("Invalid PNG File trying to read image");
    if (m_png != nullptr)
        return;  // already decoded; the stream is used up and the rows stay
    CheckDecodedSize();

    m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, ErrorCallback, WarningCallback);
    if (m_png == nullptr)
        throw CPngLibException("png_create_read_struct() failed");
    m_info = png_create_info_struct(m_png);
    if (m_info == nullptr) {
        png_destroy_read_struct(&m_png, nullptr, nullptr);
        m_png = nullptr;
        throw CPngLibException("png_create_info_struct() failed");
    }
    png_set_read_fn(m_png, &m_source, ReadCallback);
    png_set_sig_bytes(m_png, 8);

    if (!DecodeProtected(m_png, m_info)) {
        const std::string message = m_libError;
        Close();
        throw CPngLibException(message);
    }

    m_channels = png_get_channels(m_png, m_info);
    m_colourType = png_get_color_type(m_png, m_info);
    m_width = static_cast<std::int32_t>(png_get_image_width(m_png, m_info));
    m_height = static_cast<std::int32_t>(png_get_image_height(m_png, m_info));
    m_rows = png_get_rows(m_png, m_info);
}

void CPngImage::GetPixels(std::int64_t x, std::int64_t y, std::int32_t count, CRGBAPixel* out) const
{
    CRGBAPixel outside;
    outside.a = 255;
    if (y < 0 || y >= m_height) {
        std::fill(out, out + count, outside);
        return;
    }
    // Columns [begin, end) of out lie on the picture; the rest is outside.
    const std::int64_t begin = std::min<std::int64_t>(count, std::max<std::int64_t>(0, -x));
    const std::int64_t end = std::max(begin, std::min<std::int64_t>(count, m_width - x));
    std::fill(out, out + begin, outside);
    std::fill(out + end, out + count, outside);
    if (begin == end)
        return;

    const png_byte* p = m_rows[y] + static_cast<std::size_t>(x + begin) * static_cast<std::size_t>(m_channels);
    CRGBAPixel* o = out + begin;
    CRGBAPixel* const stop = out + end;
#if !defined(BITLOOM_PORTABLE_PIXELS) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Whole pixels are built as 32-bit words, red in the low byte, which lets
    // the compiler widen these loops into vector code.
    auto store = [](CRGBAPixel* to, std::uint32_t word) { std::memcpy(static_cast<void*>(to), &word, sizeof word); };
    const std::uint32_t missingAlpha = static_cast<std::uint32_t>(m_missingAlpha) << 24;
    switch (m_colourType) {
    case PNG_COLOR_TYPE_GRAY:
        for (; o != stop; ++o, p += 1)
            store(o, p[0] * 0x010101u | missingAlpha);
        return;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        for (; o != stop; ++o, p += 2)
            store(o, p[0] * 0x010101u | static_cast<std::uint32_t>(p[1]) << 24);
        return;
    case PNG_COLOR_TYPE_RGB:
        // Four bytes are read for each pixel but the last, whose fourth byte
        // may lie past the end of the row.
        for (; o + 1 < stop; ++o, p += 3) {
            std::uint32_t word;
            std::memcpy(&word, p, sizeof word);
            store(o, (word & 0x00FFFFFFu) | missingAlpha);
        }
        break;
    default:
        break;
    }
#endif
    // Any byte order, and the rest of the pixels the loops above left. A
    // BITLOOM_PORTABLE_PIXELS build takes this path alone, so that it is tested.
    switch (m_colourType) {
    case PNG_COLOR_TYPE_GRAY:
        for (; o != stop; ++o, p += 1)
            *o = CRGBAPixel{p[0], p[0], p[0], m_missingAlpha};
        break;
    case PNG_COLOR_TYPE_RGB:
        for (; o != stop; ++o, p += 3)
            *o = CRGBAPixel{p[0], p[1], p[2], m_missingAlpha};
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        for (; o != stop; ++o, p += 2)
            *o = CRGBAPixel{p[0], p[0], p[0], p[1]};
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        std::memcpy(o, p, static_cast<std::size_t>(stop - o) * sizeof(CRGBAPixel));
        break;
    default:
        std::fill(o, stop, CRGBAPixel{});
        break;
    }
}

void CPngImage::Close()
{
    if (m_png != nullptr && m_info != nullptr) {
        png_destroy_read_struct(&m_png, &m_info, nullptr);
        m_png = nullptr;
        m_info = nullptr;
        m_rows = nullptr;
        m_width = 0;
        m_height = 0;
    }
    m_decodedGuard.Release();
    if (m_stream.is_open())
        m_stream.close();
}
