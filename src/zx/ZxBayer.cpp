/*
 * Builds the index matrix in place by repeated doubling, then derives the thresholds that lookups
 * read.
 */
#include "zx/ZxBayer.h"

CZxBayer::CZxBayer(int size) : m_size(size == 4 || size == 8 ? size : 2), m_index(), m_threshold()
{
    // M(2n) = [[4 Mn, 4 Mn + 2], [4 Mn + 3, 4 Mn + 1]], from M1 = [[0]].
    for (int n = 1; n < m_size; n *= 2) {
        // Only the entry being read is overwritten inside the n by n block, so none is scaled
        // twice.
        for (int y = n - 1; y >= 0; --y) {
            for (int x = n - 1; x >= 0; --x) {
                const int m = 4 * m_index[y * 8 + x];
                m_index[y * 8 + x] = static_cast<std::uint8_t>(m);
                m_index[y * 8 + x + n] = static_cast<std::uint8_t>(m + 2);
                m_index[(y + n) * 8 + x] = static_cast<std::uint8_t>(m + 3);
                m_index[(y + n) * 8 + x + n] = static_cast<std::uint8_t>(m + 1);
            }
        }
    }
    // Side 2 gives 32, 160, 224, 96; n^2 divides 128, so nothing is rounded.
    for (int y = 0; y < m_size; ++y)
        for (int x = 0; x < m_size; ++x)
            m_threshold[y * 8 + x] = static_cast<std::uint8_t>((2 * m_index[y * 8 + x] + 1) * 128 / (m_size * m_size));
}
