// What each block of a ZX0 stream costs in bits, and the bounds on what an
// old offset can still save that the parse prunes by (doc/zx0-parse.md).
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

/// The offset codes' lengths by MSB, made when the program is built.
struct SZx0OffsetBits {
    std::array<std::uint8_t, 256> bits{};
    constexpr SZx0OffsetBits()
    {
        for (unsigned msb = 0; msb < 256; ++msb) {
            int length = 0;
            for (unsigned v = msb + 1; v != 0; v >>= 1)
                ++length;
            bits[msb] = static_cast<std::uint8_t>(2 * length - 1);
        }
    }
};

/// The least k with 4k + 2 * BitLength(2k) >= bits, for bits below 4096: k
/// one-byte repeats save at most that much over one literal across their
/// bytes (doc/zx0-parse.md, F6). Past the table it gives the table's last
/// count, fewer than the true one (so a state is only ever kept for it) but
/// more than a search for them ever finds.
struct SZx0SingleRepeats {
    static constexpr int kTable = 4096;
    int counts[kTable] = {};
    static constexpr int Length(unsigned v)
    {
        int bits = 0;
        for (; v != 0; v >>= 1)
            ++bits;
        return bits;
    }
    constexpr SZx0SingleRepeats()
    {
        int k = 1;
        for (int bits = 0; bits < kTable; ++bits) {
            // The count only grows with the bits.
            while (4 * k + 2 * Length(static_cast<unsigned>(2 * k)) < bits)
                ++k;
            counts[bits] = k;
        }
    }
};

class CZx0Cost {
public:
    static constexpr int kMaxOffset = 32640;
    static constexpr int kInfinity = INT_MAX / 4;
    static constexpr int kEndBits = 18;  ///< the end marker: 1, Elias(256)

    static int BitLength(unsigned v)
    {
#if defined(__GNUC__) || defined(__clang__)
        return v == 0 ? 0 : 32 - __builtin_clz(v);
#else
        int bits = 0;
        for (; v != 0; v >>= 1)
            ++bits;
        return bits;
#endif
    }
    /// The interlaced Elias code of v (at least 1).
    static int EliasBits(unsigned v)
    {
        return 2 * BitLength(v) - 1;
    }
    /// The offset's code, Elias(MSB+1), by MSB (0 to 254 for offsets to
    /// 32640): looked up, since every new offset found asks for it.
    static int OffsetBits(int offset)
    {
        return kOffsetBits.bits[static_cast<std::size_t>(offset - 1) >> 7];
    }
    /// The class of an offset's code: (OffsetBits - 1) / 2, 0 to 7.
    static int ClassOf(int offset)
    {
        return (OffsetBits(offset) - 1) / 2;
    }
    static int RepeatBits(int length)
    {
        return 1 + EliasBits(static_cast<unsigned>(length));
    }
    /// Flag, low byte and the length code: all of a new offset's block but
    /// its offset's high part.
    static int NewCopyBits(int length)
    {
        return 8 + EliasBits(static_cast<unsigned>(length - 1));
    }
    static int NewOffsetBits(int offset, int length)
    {
        return OffsetBits(offset) + NewCopyBits(length);
    }
    /// The most a repeat at a two-byte match saves over the same copy as a
    /// new offset.
    static int RepeatSaving(int offset)
    {
        return OffsetBits(offset) + 7;
    }
    /// The most bits one one-byte repeat can save more than RepeatSaving:
    /// below it SinglesNeeded is 1.
    static constexpr int kOneRepeatBits = 8;
    /// The fewest one-byte repeats that can save `bits` more than
    /// RepeatSaving.
    static int SinglesNeeded(int bits)
    {
        return kSingleRepeats.counts[bits <= 0                          ? 0
                                     : bits < SZx0SingleRepeats::kTable ? bits
                                                                        : SZx0SingleRepeats::kTable - 1];
    }
    /// What a row of one-byte repeats may save more where the two-byte match
    /// that ends it is `distance` bytes on and can be taken into a literal.
    static int PassingSlack(int distance)
    {
        return distance <= 64 ? 0 : std::max(0, EliasBits(static_cast<unsigned>(distance - 1)) - 11);
    }

private:
    static constexpr SZx0OffsetBits kOffsetBits{};
    static constexpr SZx0SingleRepeats kSingleRepeats{};
};

static_assert(SZx0SingleRepeats{}.counts[CZx0Cost::kOneRepeatBits] == 1 &&
                  SZx0SingleRepeats{}.counts[CZx0Cost::kOneRepeatBits + 1] == 2,
              "one one-byte repeat saves at most kOneRepeatBits");
