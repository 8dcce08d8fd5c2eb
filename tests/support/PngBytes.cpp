/*
 * Edits PNG files held in strings, addressing each chunk by the offset of its length field.
 * FindChunk yields that offset, and the rewriting functions take it and change the string in
 * place.
 */
#include "support/PngBytes.h"

#include <zlib.h>

#include <cstring>

namespace {

std::uint32_t GetBigEndian32(const std::string& bytes, std::string::size_type offset)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

}  // namespace

void PutBigEndian32(std::string& bytes, std::string::size_type offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

std::string::size_type FindChunk(const std::string& png, const char type[4])
{
    std::string::size_type offset = 8;
    // Twelve bytes are the least a chunk takes: length, type and CRC. A 13-byte chunk at 8 puts
    // the next at 33.
    while (offset + 12 <= png.size()) {
        if (std::memcmp(png.data() + offset + 4, type, 4) == 0)
            return offset;
        offset += 12 + GetBigEndian32(png, offset);
    }
    return std::string::npos;
}

void FixChunkCrc(std::string& png, std::string::size_type offset)
{
    const std::uint32_t length = GetBigEndian32(png, offset);
    // The CRC covers the type and the data but not the length field.
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(png.data() + offset + 4), length + 4);
    PutBigEndian32(png, offset + 8 + length, static_cast<std::uint32_t>(crc));
}

void ReplaceChunkData(std::string& png, std::string::size_type offset, const std::string& data)
{
    const std::uint32_t oldLength = GetBigEndian32(png, offset);
    png.replace(offset + 8, oldLength, data);
    // The new length must be stored first, because FixChunkCrc reads it to find the CRC.
    PutBigEndian32(png, offset, static_cast<std::uint32_t>(data.size()));
    FixChunkCrc(png, offset);
}
