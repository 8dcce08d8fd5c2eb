// Byte-level surgery on PNG files for the corrupt-input tests: finding,
// rewriting and cutting chunks.
#pragma once

#include <cstdint>
#include <string>

/// Offset of the first chunk of the given type (its length field), or npos.
std::string::size_type FindChunk(const std::string& png, const char type[4]);
/// Recomputes the CRC of the chunk whose length field is at `offset`.
void FixChunkCrc(std::string& png, std::string::size_type offset);
/// Replaces the data of the chunk at `offset`, with a correct length and CRC.
void ReplaceChunkData(std::string& png, std::string::size_type offset, const std::string& data);
/// Writes a big-endian 32-bit number at `offset`.
void PutBigEndian32(std::string& bytes, std::string::size_type offset, std::uint32_t value);
