/*
 * Builds pictures in memory as plain samples and encodes them to PNG bytes with libpng. A caller
 * shapes a picture with MakePicture or MakeRgba, changes samples, palette or tRNS data, then hands
 * it to EncodePng, which packs the rows to the file's bit depth and collects the output in a
 * string. The two file functions move such byte strings to and from disk and throw when the file
 * cannot be opened.
 */
#include "support/TestPng.h"

#include <fstream>
#include <stdexcept>

int STestPicture::Channels() const
{
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    default:
        return 4;
    }
}

void STestPicture::Set(int x, int y, std::initializer_list<std::uint16_t> values)
{
    // Samples lie interleaved row by row: in a 10-wide RGB picture, pixel (3, 2) starts at (2 * 10
    // + 3) * 3 = 69.
    std::size_t at = (static_cast<std::size_t>(y) * width + x) * Channels();
    for (std::uint16_t v : values)
        samples.at(at++) = v;
}

STestPicture MakePicture(int width, int height, int colourType, int bitDepth)
{
    STestPicture picture;
    picture.width = width;
    picture.height = height;
    picture.colourType = colourType;
    picture.bitDepth = bitDepth;
    picture.samples.assign(static_cast<std::size_t>(width) * height * picture.Channels(), 0);
    // The palette gets one entry for each index the depth can hold, for example 16 at 4 bits, so
    // no index that fits the depth lacks a colour.
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        picture.palette.assign(1u << bitDepth, png_color{0, 0, 0});
    return picture;
}

STestPicture MakeRgba(int width, int height, const std::vector<std::uint8_t>& rgba)
{
    STestPicture picture = MakePicture(width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8);
    // assign takes its size from the input, which lets the check below notice a byte count that
    // does not fit the shape.
    picture.samples.assign(rgba.begin(), rgba.end());
    if (picture.samples.size() != static_cast<std::size_t>(width) * height * 4)
        throw std::invalid_argument("MakeRgba: wrong number of bytes");
    return picture;
}

namespace {

// The io pointer is the string that EncodePng passes to png_set_write_fn, so output gathers there
// in the order libpng writes it.
void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// With a null flush callback libpng may fall back to its stdio flush, which would treat the string
// as a FILE.
void NoFlush(png_structp) {}

// Packs one row of samples at the picture's bit depth, most significant first.
std::vector<png_byte> PackRow(const STestPicture& picture, int y)
{
    const int channels = picture.Channels();
    const std::size_t perRow = static_cast<std::size_t>(picture.width) * channels;
    const std::uint16_t* s = picture.samples.data() + perRow * y;
    std::vector<png_byte> row;
    if (picture.bitDepth == 16) {
        // PNG stores 16-bit samples high byte first: 0x1234 becomes 0x12, 0x34.
        for (std::size_t i = 0; i < perRow; ++i) {
            row.push_back(static_cast<png_byte>(s[i] >> 8));
            row.push_back(static_cast<png_byte>(s[i] & 0xFF));
        }
    } else if (picture.bitDepth == 8) {
        for (std::size_t i = 0; i < perRow; ++i)
            row.push_back(static_cast<png_byte>(s[i]));
    } else {
        const int depth = picture.bitDepth;
        // Rounds up to whole bytes: 10 samples of 2 bits are 20 bits and take 3 bytes, the unused
        // low bits staying 0.
        row.assign((perRow * depth + 7) / 8, 0);
        for (std::size_t i = 0; i < perRow; ++i) {
            const std::size_t bit = i * depth;
            // At depth 2, sample 5 starts at bit 10, so it goes into byte 1 shifted left by 8 - 2
            // - 2 = 4. Depths 1, 2 and 4 divide 8, so no sample crosses a byte. A value too big
            // for the depth would spill into its neighbour's bits.
            row[bit / 8] |= static_cast<png_byte>(s[i] << (8 - depth - bit % 8));
        }
    }
    return row;
}

}  // namespace

std::string EncodePng(const STestPicture& picture)
{
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::vector<png_byte>> rows;
    for (int y = 0; y < picture.height; ++y)
        rows.push_back(PackRow(picture, y));
    // libpng keeps only these pointers, so the packed rows must stay alive and unchanged until
    // png_write_png returns.
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    // An error in the libpng calls below jumps back here. The vectors and the string are built
    // before this point so that the jump skips no constructor or destructor.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("EncodePng: libpng failed");
    }
    png_set_write_fn(png, &bytes, AppendBytes, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height),
                 picture.bitDepth, picture.colourType, picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (picture.colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
    // Palette pictures use the alpha list, which may be shorter than the palette (the remaining
    // entries are opaque); grey and RGB pictures use the single key colour.
    if (picture.hasTrns) {
        png_color_16 colour = picture.trnsColour;
        png_set_tRNS(png, info, picture.trnsAlpha.empty() ? nullptr : picture.trnsAlpha.data(),
                     static_cast<int>(picture.trnsAlpha.size()), &colour);
    }
    png_set_rows(png, info, pointers.data());
    // The identity transform leaves the rows as PackRow made them; for an interlaced picture
    // libpng itself splits these full rows into the Adam7 passes.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
