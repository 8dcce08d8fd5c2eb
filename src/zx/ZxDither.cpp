#include "zx/ZxDither.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "input/RGBAImage.h"
#include "zx/ZxBayer.h"
#include "zx/ZxColour.h"
#include "zx/ZxDiffusion.h"
#include "zx/ZxImage.h"

namespace {

// One bitmap row being built: bit 1 for pixel x, then stored whole.
class CRowBits {
public:
    explicit CRowBits(int bytes) : m_bytes(static_cast<std::size_t>(bytes), 0) {}
    /// Sets bit x when `on`, without a branch: dithered bits follow no pattern
    /// a processor could guess.
    void Put(int x, bool on)
    {
        m_bytes[static_cast<std::size_t>(x >> 3)] |=
            static_cast<std::uint8_t>(static_cast<unsigned>(on) << (7 - (x & 7)));
    }
    // Writes the row over a bitmap row, inverted as the plane is, and starts
    // the next one empty.
    void Store(std::uint8_t* row, unsigned flip)
    {
        for (std::size_t i = 0; i < m_bytes.size(); ++i) {
            row[i] = static_cast<std::uint8_t>((m_bytes[i] ^ flip) & 0xFFu);
            m_bytes[i] = 0;
        }
    }

private:
    std::vector<std::uint8_t> m_bytes;
};

inline bool MaskBit(const std::uint8_t* maskRow, int x, unsigned flip)
{
    return (((maskRow[x >> 3] ^ flip) << (x & 7)) & 0x80u) != 0;
}

inline int Brightness(const CRGBAPixel& p)
{
    return (3 * p.r + 6 * p.g + p.b) / 10;
}

// A cell's two colours as the pixel rule uses them: the paper P, the ink I,
// e = I - P and den = e.e (weighted).
struct SCellColours {
    int paper[3];
    int ink[3];
    int e[3];
    int den;
};

const int kWeight[3] = {1, 2, 1};  // red, green, blue

SCellColours CellColours(std::uint8_t attribute)
{
    const bool bright = (attribute & 64) != 0;
    const int paper = (attribute >> 3) & 7;
    const int ink = attribute & 7;
    const int bits[3] = {2, 4, 1};  // red, green, blue in a colour number
    SCellColours cell;
    cell.den = 0;
    for (int c = 0; c < 3; ++c) {
        cell.paper[c] = CZxColour::Level(paper, bits[c], bright);
        cell.ink[c] = CZxColour::Level(ink, bits[c], bright);
        cell.e[c] = cell.ink[c] - cell.paper[c];
        cell.den += kWeight[c] * cell.e[c] * cell.e[c];
    }
    return cell;
}

// (v - P).e, weighted.
inline int Projection(const SCellColours& cell, const int v[3])
{
    return (v[0] - cell.paper[0]) * cell.e[0] + 2 * (v[1] - cell.paper[1]) * cell.e[1] +
           (v[2] - cell.paper[2]) * cell.e[2];
}

}  // namespace

void CZxDither::Monochrome(CZxImage& zx, CRGBAImage& source, const SZxDither& settings)
{
    if (!settings.Dithers())
        return;
    const int width = zx.m_width;
    const int inWidth = std::min(width, static_cast<int>(source.GetWidth()));
    const int inHeight = std::min(zx.m_height, static_cast<int>(source.GetHeight()));
    const unsigned maskFlip = zx.m_invertMask ? 0xFFu : 0u;
    const unsigned imageFlip = zx.m_invertImage ? 0xFFu : 0u;
    const bool maskForces = zx.m_useMaskColour || zx.m_clearMasked;
    const int threshold = zx.m_imageThreshold;
    CRowBits bits(zx.m_bytesPerRow);

    if (settings.BayerSize() != 0) {
        const CZxBayer bayer(settings.BayerSize());
        for (int y = 0; y < zx.m_height; ++y) {
            if (y < inHeight) {
                const CRGBAPixel* row = &source.At(static_cast<std::uint32_t>(y), 0);
                const std::uint8_t* mask = zx.MaskRow(y);
                for (int x = 0; x < inWidth; ++x)
                    bits.Put(x, !(maskForces && MaskBit(mask, x, maskFlip)) &&
                                    Brightness(row[x]) >= bayer.Threshold(x, y) + threshold - 128);
            }
            bits.Store(zx.ImageRow(y), imageFlip);
        }
        return;
    }

    CZxDiffusion diffusion(settings, width, 1);
    for (int y = 0; y < zx.m_height; ++y) {
        if (y < inHeight) {
            const CRGBAPixel* row = &source.At(static_cast<std::uint32_t>(y), 0);
            const std::uint8_t* mask = zx.MaskRow(y);
            diffusion.Row<1>(
                y, [&](int x) { return x >= inWidth || (maskForces && MaskBit(mask, x, maskFlip)); },
                [&](int x, int v[1]) { v[0] = Brightness(row[x]); },
                [&](int x, const int v[1], int level[1]) {
                    const bool on = v[0] >= threshold;
                    level[0] = -static_cast<int>(on) & 255;
                    bits.Put(x, on);
                });
        }
        bits.Store(zx.ImageRow(y), imageFlip);
    }
}

void CZxDither::Colour(CZxImage& zx, CRGBAImage& source, const SZxDither& settings)
{
    if (!settings.Dithers() || zx.m_attrs.empty())
        return;
    const int width = zx.m_width;
    const int columns = zx.m_bytesPerRow;
    const unsigned maskFlip = zx.m_invertMask ? 0xFFu : 0u;
    const unsigned imageFlip = zx.m_invertImage ? 0xFFu : 0u;
    CRowBits bits(columns);
    std::vector<SCellColours> cells(static_cast<std::size_t>(columns));
    const CZxBayer bayer(settings.BayerSize());
    const int cellHeight = zx.m_cellHeight >= 1 && zx.m_cellHeight <= 8 ? zx.m_cellHeight : 8;
    CZxDiffusion diffusion(settings, settings.Diffuses() ? width : 0, 3);

    for (int y = 0; y < zx.m_height; ++y) {
        if (y % cellHeight == 0)
            for (int i = 0; i < columns; ++i)
                cells[static_cast<std::size_t>(i)] = CellColours(
                    zx.m_attrs[static_cast<std::size_t>(y / cellHeight) * static_cast<std::size_t>(columns) +
                               static_cast<std::size_t>(i)]);
        const std::uint8_t* mask = zx.MaskRow(y);
        // A counting pixel (mask bit 0) lies on the raster; a row past it
        // has none.
        auto forced = [&](int x) { return MaskBit(mask, x, maskFlip); };
        const CRGBAPixel* row =
            y < static_cast<int>(source.GetHeight()) ? &source.At(static_cast<std::uint32_t>(y), 0) : nullptr;
        if (settings.BayerSize() != 0) {
            for (int x = 0; x < width; ++x) {
                if (forced(x))
                    continue;
                const SCellColours& cell = cells[static_cast<std::size_t>(x >> 3)];
                const int v[3] = {row[x].r, row[x].g, row[x].b};
                bits.Put(x, 256 * Projection(cell, v) >= bayer.Threshold(x, y) * cell.den);
            }
        } else {
            diffusion.Row<3>(
                y, forced,
                [&](int x, int v[3]) {
                    v[0] = row[x].r;
                    v[1] = row[x].g;
                    v[2] = row[x].b;
                },
                [&](int x, const int v[3], int level[3]) {
                    const SCellColours& cell = cells[static_cast<std::size_t>(x >> 3)];
                    // d2(v, I) < d2(v, P)  <=>  2 (v - P).e > e.e
                    const bool on = 2 * Projection(cell, v) > cell.den;
                    const int pick = -static_cast<int>(on);  // all ones for the ink
                    level[0] = cell.paper[0] + (cell.e[0] & pick);
                    level[1] = cell.paper[1] + (cell.e[1] & pick);
                    level[2] = cell.paper[2] + (cell.e[2] & pick);
                    bits.Put(x, on);
                });
        }
        bits.Store(zx.ImageRow(y), imageFlip);
    }
}
