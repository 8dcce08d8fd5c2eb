// One block of a ZX0 stream, as the parse chooses it and the writer writes
// it (doc/zx0-format.md).
#pragma once

#include <cstdint>

enum class EZx0Block : std::uint8_t { Literal, Repeat, NewOffset };

struct SZx0Block {
    EZx0Block kind;
    int length;
    int offset;  ///< NewOffset only
};
