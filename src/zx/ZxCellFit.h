// The choice of a colour cell's bright level and two colours by the error
// they leave rather than by counting pixels. Over the cell's counting pixels,
// each pair of numbers a < c at each level is scored by what the cell would
// show: each pixel at the nearer of the two colours, or (when the bitmap is
// dithered) anywhere on the line between them, which dithering can mix. The
// distance weighs green twice, as the brightness does.
#pragma once

#include <cstdint>

struct CRGBAPixel;

class CZxCellFit {
public:
    /// How a pair is scored.
    enum class ECost {
        Nearest,  ///< the sum over the pixels of the squared distance to the nearer colour
        Segment   ///< the sum of the squared distances to the segment between the two colours
    };
    /// A level and two colour numbers, a < c.
    struct SPair {
        bool bright;
        int a;
        int c;
    };
    /// A pair's cost as the fraction sum / den (den > 0).
    struct SCost {
        std::int64_t sum;
        std::int64_t den;
    };

    /// The most pixels a cell has.
    static const int kCapacity = 64;

    CZxCellFit() { Clear(); }
    /// Starts a new cell: no pixels.
    void Clear();
    /// One counting pixel of the cell, and where it lies: bit `at` (0..63)
    /// of the cell's bits. At most kCapacity pixels.
    void Add(std::uint8_t r, std::uint8_t g, std::uint8_t b, int at);
    /// The counting pixels of one row of the cell: pixel k of the 8 at `row`
    /// counts when bit 7 - k of `counting` is set, and lies at bit 8 row + 7 - k.
    void AddRow(const CRGBAPixel* row, unsigned counting, int rowInCell);
    int Count() const { return m_count; }

    /// The cost of a pair over the pixels added.
    SCost Cost(ECost cost, SPair pair) const;
    /// The level and pair of least cost. On a tie: `byCount` (the pair that
    /// counting pixels gives) when it is among the least, otherwise the
    /// lower level, then the lower a, then the lower c.
    SPair Choose(ECost cost, SPair byCount) const;
    /// The level and pair of least cost into `pair` when no other costs as
    /// little (Choose gives it whatever the pair by count); false on a tie,
    /// which ChooseTied then settles.
    bool ChooseAlone(ECost cost, SPair& pair);
    /// After ChooseAlone found a tie: what Choose gives, from the costs
    /// ChooseAlone worked out.
    SPair ChooseTied(SPair byCount) const;
    /// The bits (at the positions given to Add) of the pixels nearer the ink
    /// than the paper, at the level.
    std::uint64_t InkBits(int paper, int ink, bool bright) const;

private:
    /// Both levels' pairs a < c.
    static const int kPairs = 56;
    /// All 56 costs, in order of level, then a, then c, over one
    /// denominator (that of Cost).
    void Costs(ECost cost, std::int64_t out[kPairs]) const;
    /// The pair at an index of Costs' order.
    static SPair PairAt(int index);
    /// Choose's rule over costs in Costs' order.
    static SPair Least(const std::int64_t costs[kPairs], SPair byCount);

    int m_count = -1;  ///< -1 before the first Clear
    /// Per channel (blue, red, green, as the bits of a colour number), each
    /// pixel's value times the channel's weight, and that
    /// weight times (level - value) at the normal and the bright level;
    /// past m_count all 0.
    alignas(16) std::int16_t m_weighted[3][kCapacity];
    alignas(16) std::int16_t m_below[2][3][kCapacity];
    std::uint8_t m_at[kCapacity];
    std::int64_t m_costs[kPairs];  ///< those of the last ChooseAlone
    /// Per group of 8 pixels: the row of the cell it is, all 8 in order, or -1.
    std::int8_t m_row[kCapacity / 8] = {};
};
