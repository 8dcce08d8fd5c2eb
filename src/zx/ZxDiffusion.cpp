#include "zx/ZxDiffusion.h"

#include <algorithm>

CZxDiffusion::CZxDiffusion(const SZxDither& settings, int width, int channels)
    : m_width(width > 0 ? width : 0),
      m_serpentine(settings.serpentine),
      m_count(Kernel(settings.method).count),
      m_kernel(Kernel(settings.method)),
      m_stride((static_cast<std::size_t>(m_width) + 2 * kMargin) * static_cast<std::size_t>(channels))
{
    const SKernel& kernel = m_kernel;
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
