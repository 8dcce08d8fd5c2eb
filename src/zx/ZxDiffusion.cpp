#include "zx/ZxDiffusion.h"

#include <algorithm>

namespace {

const CZxDiffusion::SKernel kNone = {1, 0, {}};
const CZxDiffusion::SKernel kFloyd = {16, 4, {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}};
const CZxDiffusion::SKernel kAtkinson = {8, 6, {{1, 0, 1}, {2, 0, 1}, {-1, 1, 1}, {0, 1, 1}, {1, 1, 1}, {0, 2, 1}}};
const CZxDiffusion::SKernel kJjn = {48,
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
const CZxDiffusion::SKernel kStucki = {42,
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
const CZxDiffusion::SKernel kBurkes = {
    32, 7, {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}}};
const CZxDiffusion::SKernel kSierra = {
    32,
    10,
    {{1, 0, 5}, {2, 0, 3}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 5}, {1, 1, 4}, {2, 1, 2}, {-1, 2, 2}, {0, 2, 3}, {1, 2, 2}}};
const CZxDiffusion::SKernel kSierra2 = {
    16, 7, {{1, 0, 4}, {2, 0, 3}, {-2, 1, 1}, {-1, 1, 2}, {0, 1, 3}, {1, 1, 2}, {2, 1, 1}}};
const CZxDiffusion::SKernel kSierraLite = {4, 3, {{1, 0, 2}, {-1, 1, 1}, {0, 1, 1}}};

}  // namespace

const CZxDiffusion::SKernel& CZxDiffusion::Kernel(EZxDither method)
{
    switch (method) {
    case EZxDither::Floyd:
        return kFloyd;
    case EZxDither::Atkinson:
        return kAtkinson;
    case EZxDither::Jjn:
        return kJjn;
    case EZxDither::Stucki:
        return kStucki;
    case EZxDither::Burkes:
        return kBurkes;
    case EZxDither::Sierra:
        return kSierra;
    case EZxDither::Sierra2:
        return kSierra2;
    case EZxDither::SierraLite:
        return kSierraLite;
    default:
        return kNone;
    }
}

CZxDiffusion::CZxDiffusion(const SZxDither& settings, int width, int channels)
    : m_width(width > 0 ? width : 0),
      m_serpentine(settings.serpentine),
      m_count(Kernel(settings.method).count),
      m_kernel(Kernel(settings.method).shares),
      m_stride((static_cast<std::size_t>(m_width) + 2 * kMargin) * static_cast<std::size_t>(channels))
{
    const SKernel& kernel = Kernel(settings.method);
    const int percent = std::min(100, std::max(1, settings.diffuse));
    const int divisor = kernel.divisor * 100;
    m_table.resize(static_cast<std::size_t>(m_count) * 511);
    for (int k = 0; k < m_count; ++k) {
        // err * w * S / divisor for err = 0, 1, ... counted up without a
        // division: quotient * divisor + rest is err * w * S throughout.
        // Rounded toward zero, a negative error's share is the positive
        // one's negated.
        int* const zero = m_table.data() + static_cast<std::size_t>(k) * 511 + 255;
        const int step = kernel.shares[k].weight * percent;
        int quotient = 0;
        int rest = 0;
        zero[0] = 0;
        for (int err = 1; err <= 255; ++err) {
            rest += step;
            while (rest >= divisor) {
                rest -= divisor;
                ++quotient;
            }
            zero[err] = quotient;
            zero[-err] = -quotient;
        }
    }
    m_guard = CMemoryGuard(3 * static_cast<std::uint64_t>(m_stride), sizeof(int));
    m_errors.assign(3 * m_stride, 0);
}
