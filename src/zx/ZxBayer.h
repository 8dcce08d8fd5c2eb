// The ordered dither's matrix of side 2, 4 or 8 and the threshold it gives
// each pixel: M2 = [[0, 2], [3, 1]], each larger one built from the one half
// its side, and t = (2 M[y mod n][x mod n] + 1) * 128 / n^2, from 1 to 255.
#pragma once

#include <cstdint>

class CZxBayer {
public:
    /// `size`: 2, 4 or 8; anything else is taken as 2.
    explicit CZxBayer(int size);

    int Size() const { return m_size; }
    /// M[y mod n][x mod n], 0 .. n^2 - 1 (x, y not negative).
    int Index(int x, int y) const { return m_index[(y & (m_size - 1)) * 8 + (x & (m_size - 1))]; }
    /// The pixel's threshold t, 1..255.
    int Threshold(int x, int y) const { return m_threshold[(y & (m_size - 1)) * 8 + (x & (m_size - 1))]; }

private:
    int m_size;
    std::uint8_t m_index[64];      ///< row y at 8y
    std::uint8_t m_threshold[64];  ///< row y at 8y
};
