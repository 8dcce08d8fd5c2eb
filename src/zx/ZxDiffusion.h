// Error diffusion over the rows of a frame: the eight kernels, the share of a
// pixel's error that each of its targets gets, and the walk that carries the
// error sums from pixel to pixel. What a pixel's value is, whether it is
// forced, and which level it takes are the caller's: the walk is the same for
// brightness (one channel) and for colour (three).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/MemoryGuard.h"
#include "zx/ZxDitherSettings.h"

class CZxDiffusion {
public:
    /// One target of a kernel, for a row walked left to right.
    struct SShare {
        int dx;
        int dy;
        int weight;
    };
    struct SKernel {
        int divisor;
        int count;
        SShare shares[12];
    };

    /// The kernel of an error-diffusion method; an empty one (count 0) for
    /// the others.
    static constexpr SKernel Kernel(EZxDither method);
    /// The slot of target `index` of a kernel: the number of different
    /// weights before the first target of its weight, so that targets of
    /// one weight share one.
    static constexpr int Slot(const SKernel& kernel, int index)
    {
        int slot = 0;
        for (int k = 0; k < index; ++k) {
            bool first = kernel.shares[k].weight != kernel.shares[index].weight;
            for (int before = 0; before < k && first; ++before)
                first = kernel.shares[before].weight != kernel.shares[k].weight;
            if (kernel.shares[k].weight == kernel.shares[index].weight)
                return slot;
            slot += first ? 1 : 0;
        }
        return slot;
    }

    /// A walk over rows of `width` pixels of `channels` (1 or 3) values each.
    /// Throws std::bad_alloc when its three rows of error sums cannot fit.
    CZxDiffusion(const SZxDither& settings, int width, int channels);

    /// What target `index` of the kernel gets of an error `err` (-255..255):
    /// err * w * S / (D * 100), rounded toward zero.
    int Share(int index, int err) const { return m_table[static_cast<std::size_t>(index) * 511 + 255 + err]; }

    /// Walks row y (rows come in order from 0) in its direction. For each
    /// pixel x that is not `forced(x)`, `value(x, v)` gives its own values;
    /// the error sum is added and each channel clamped to 0..255; then
    /// `choose(x, v, level)` decides the pixel and gives the level it shows,
    /// and the difference goes to the kernel's targets.
    template <int kChannels, class Forced, class Value, class Choose>
    void Row(int y, Forced forced, Value value, Choose choose)
    {
        // The walk with the kernel's length fixed, so that its loops unroll.
        switch (m_count) {
        case 3:
            Walk<kChannels, 3>(y, forced, value, choose);
            break;
        case 4:
            Walk<kChannels, 4>(y, forced, value, choose);
            break;
        case 6:
            Walk<kChannels, 6>(y, forced, value, choose);
            break;
        case 7:
            Walk<kChannels, 7>(y, forced, value, choose);
            break;
        case 10:
            Walk<kChannels, 10>(y, forced, value, choose);
            break;
        case 12:
            Walk<kChannels, 12>(y, forced, value, choose);
            break;
        default:
            Walk<kChannels, 0>(y, forced, value, choose);
            break;
        }
    }

private:
    template <int kChannels, int kCount, class Forced, class Value, class Choose>
    void Walk(int y, Forced forced, Value value, Choose choose)
    {
        const bool reverse = m_serpentine && (y & 1) != 0;
        int* rows[3];
        for (int r = 0; r < 3; ++r)
            rows[r] = m_errors.data() + static_cast<std::size_t>((y + r) % 3) * m_stride;
        // Where each target of pixel 0 lies, and the table of its shares.
        // Every kernel's first target is the next pixel of the row: its
        // share is carried to it directly.
        int* targets[kCount > 0 ? kCount : 1];
        const int* tables[kCount > 0 ? kCount : 1];
        for (int k = 0; k < kCount; ++k) {
            const SShare& s = m_kernel.shares[k];
            targets[k] = rows[s.dy] + static_cast<std::ptrdiff_t>((reverse ? -s.dx : s.dx) + kMargin) * kChannels;
            tables[k] = m_table.data() + static_cast<std::size_t>(k) * 511 + 255;
        }
        int carry[kChannels] = {};
        const int step = reverse ? -1 : 1;
        for (int n = 0, x = reverse ? m_width - 1 : 0; n < m_width; ++n, x += step) {
            if (forced(x)) {
                for (int c = 0; c < kChannels; ++c)
                    carry[c] = 0;  // error aimed at a forced pixel is dropped
                continue;
            }
            int v[kChannels];
            value(x, v);
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(x) * kChannels;
            const int* own = rows[0] + at + kMargin * kChannels;
            for (int c = 0; c < kChannels; ++c) {
                const int sum = v[c] + own[c] + carry[c];
                v[c] = sum < 0 ? 0 : sum > 255 ? 255 : sum;
            }
            int level[kChannels];
            choose(x, v, level);
            for (int c = 0; c < kChannels; ++c) {
                const int err = v[c] - level[c];
                carry[c] = kCount > 0 ? tables[0][err] : 0;
                for (int k = 1; k < kCount; ++k)
                    targets[k][at + c] += tables[k][err];
            }
        }
        // This row's sums are spent; its buffer serves row y + 3.
        std::fill(rows[0], rows[0] + m_stride, 0);
    }

    /// Targets reach two columns past either edge: there their share lands
    /// in margins that no pixel reads, and so is dropped.
    static const int kMargin = 2;

    int m_width;
    bool m_serpentine;
    int m_count;
    SKernel m_kernel;
    std::size_t m_stride;  ///< ints of one row's error sums
    /// Each target's share of every error -255..255, 511 a target.
    std::vector<int> m_table;
    /// The error sums of rows y, y + 1 and y + 2, in turn.
    std::vector<int> m_errors;
    CMemoryGuard m_guard;  ///< the bytes of m_errors
};

constexpr CZxDiffusion::SKernel CZxDiffusion::Kernel(EZxDither method)
{
    switch (method) {
    case EZxDither::Floyd:
        return {16, 4, {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}};
    case EZxDither::Atkinson:
        return {8, 6, {{1, 0, 1}, {2, 0, 1}, {-1, 1, 1}, {0, 1, 1}, {1, 1, 1}, {0, 2, 1}}};
    case EZxDither::Jjn:
        return {48,
                12,
                {{1, 0, 7},
                 {2, 0, 5},
                 {-2, 1, 3},
                 {-1, 1, 5},
                 {0, 1, 7},
                 {1, 1, 5},
                 {2, 1, 3},
                 {-2, 2, 1},
                 {-1, 2, 3},
                 {0, 2, 5},
                 {1, 2, 3},
                 {2, 2, 1}}};
    case EZxDither::Stucki:
        return {42,
                12,
                {{1, 0, 8},
                 {2, 0, 4},
                 {-2, 1, 2},
                 {-1, 1, 4},
                 {0, 1, 8},
                 {1, 1, 4},
                 {2, 1, 2},
                 {-2, 2, 1},
                 {-1, 2, 2},
                 {0, 2, 4},
                 {1, 2, 2},
                 {2, 2, 1}}};
    case EZxDither::Burkes:
        return {32, 7, {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}}};
    case EZxDither::Sierra:
        return {32,
                10,
                {{1, 0, 5},
                 {2, 0, 3},
                 {-2, 1, 2},
                 {-1, 1, 4},
                 {0, 1, 5},
                 {1, 1, 4},
                 {2, 1, 2},
                 {-1, 2, 2},
                 {0, 2, 3},
                 {1, 2, 2}}};
    case EZxDither::Sierra2:
        return {16, 7, {{1, 0, 4}, {2, 0, 3}, {-2, 1, 1}, {-1, 1, 2}, {0, 1, 3}, {1, 1, 2}, {2, 1, 1}}};
    case EZxDither::SierraLite:
        return {4, 3, {{1, 0, 2}, {-1, 1, 1}, {0, 1, 1}}};
    default:
        return {1, 0, {}};
    }
}
