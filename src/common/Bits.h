// Bit counts of 64-bit words, shared by the code that works on rows of
// pixels or bytes as bit masks: no library call where the processor has no
// instruction for them.
#pragma once

#include <cstdint>

/// The bits set in `v`, by halves, nibbles and bytes.
inline int CountBits(std::uint64_t v)
{
    v -= (v >> 1) & 0x5555555555555555ULL;
    v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((v * 0x0101010101010101ULL) >> 56);
}

/// The index of the lowest set bit of `v` (v is not 0).
inline int LowestBit(std::uint64_t v)
{
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctzll(v);
#else
    int bit = 0;
    for (; (v & 1) == 0; v >>= 1)
        ++bit;
    return bit;
#endif
}
