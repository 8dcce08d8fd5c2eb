#include "zx/ZxColour.h"

#include <algorithm>

#include "input/RGBAImage.h"
#include "zx/ZxImage.h"

namespace {

const int kNormal = 0xD7;
const int kBright = 0xFF;
const std::uint8_t kNotCounting = 0xFF;

// At one level the squared distance is a sum over the channels, each either
// on (v - level)^2 or off v^2, so the nearest colour of that level takes each
// channel on exactly where that is nearer. Both levels are odd, so a channel
// is never as near on as off, and no two colours of a level tie.
struct SChannelTable {
    int normal[256];  ///< the nearer of off and on at 0xD7
    int bright[256];  ///< the nearer of off and on at 0xFF
    bool normalOn[256];
    bool brightOn[256];
    constexpr SChannelTable() : normal(), bright(), normalOn(), brightOn()
    {
        for (int v = 0; v < 256; ++v) {
            const int off = v * v;
            const int onNormal = (v - kNormal) * (v - kNormal);
            const int onBright = (v - kBright) * (v - kBright);
            normalOn[v] = onNormal < off;
            brightOn[v] = onBright < off;
            normal[v] = normalOn[v] ? onNormal : off;
            bright[v] = brightOn[v] ? onBright : off;
        }
    }
};
constexpr SChannelTable kChannel;

// The squared distance of a pixel from colour `number` at a level.
int Distance(const CRGBAPixel& p, int number, bool bright)
{
    const int r = p.r - CZxColour::Level(number, 2, bright);
    const int g = p.g - CZxColour::Level(number, 4, bright);
    const int b = p.b - CZxColour::Level(number, 1, bright);
    return r * r + g * g + b * b;
}

}  // namespace

CZxColour::CZxColour(int paper) : m_paper(paper >= 0 && paper <= 7 ? paper : -1) {}

CZxColour::SColour CZxColour::Nearest(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    const int normal = kChannel.normal[r] + kChannel.normal[g] + kChannel.normal[b];
    const int bright = kChannel.bright[r] + kChannel.bright[g] + kChannel.bright[b];
    // Normal colours come before bright ones on a tie. The nearest bright
    // colour is never black when it is nearer than every normal one, since
    // black is a normal colour too.
    if (normal <= bright)
        return {kChannel.normalOn[b] | kChannel.normalOn[r] << 1 | kChannel.normalOn[g] << 2, false};
    return {kChannel.brightOn[b] | kChannel.brightOn[r] << 1 | kChannel.brightOn[g] << 2, true};
}

CZxColour::SCell CZxColour::Decide(const int counts[8], int brightCount, int normalCount) const
{
    // The two numbers with the most pixels, a lower number first on a tie.
    int first = -1;
    int second = -1;
    int present = 0;
    for (int c = 0; c < 8; ++c) {
        if (counts[c] <= 0)
            continue;
        ++present;
        if (first < 0 || counts[c] > counts[first]) {
            second = first;
            first = c;
        } else if (second < 0 || counts[c] > counts[second]) {
            second = c;
        }
    }
    if (present < 2) {
        // One number (or none: black) and a partner for it.
        first = present == 1 ? first : 0;
        second = m_paper >= 0 && m_paper != first ? m_paper : (first != 0 ? 0 : 7);
    }
    SCell cell;
    if (m_paper >= 0 && (m_paper == first || m_paper == second)) {
        cell.paper = m_paper;
        cell.ink = m_paper == first ? second : first;
    } else {
        // The lower number is the darker one, and dark pixels are bit 0.
        cell.paper = std::min(first, second);
        cell.ink = std::max(first, second);
    }
    cell.bright = brightCount > normalCount;
    cell.clash = present > 2 || (brightCount > 0 && normalCount > 0);
    return cell;
}

void CZxColour::Convert(CZxImage& zx, CRGBAImage& source)
{
    // The mask plane, and with it which pixels count, is the monochrome one.
    zx.Convert(source);
    m_clashes.clear();
    const int columns = zx.m_bytesPerRow;
    const int height = zx.m_height;
    const int cellRows = zx.CellRows();
    zx.m_attrs.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(cellRows), 0);
    const unsigned maskFlip = zx.m_invertMask ? 0xFFu : 0u;
    const unsigned imageFlip = zx.m_invertImage ? 0xFFu : 0u;

    for (int j = 0; j < cellRows; ++j) {
        const int top = 8 * j;
        const int rows = std::min(8, height - top);
        for (int i = 0; i < columns; ++i) {
            // Each pixel's colour, number | bright << 3, or kNotCounting.
            std::uint8_t code[8][8];
            int counts[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            int brightCount = 0;
            int normalCount = 0;
            for (int y = 0; y < rows; ++y) {
                const unsigned mask = (zx.MaskRow(top + y)[i] ^ maskFlip) & 0xFFu;
                if (mask == 0xFFu) {
                    std::fill(code[y], code[y] + 8, kNotCounting);
                    continue;
                }
                // A mask bit 0 lies on the raster, so the row is there.
                const CRGBAPixel* p =
                    &source.At(static_cast<std::uint32_t>(top + y), static_cast<std::uint32_t>(8 * i));
                for (int k = 0; k < 8; ++k) {
                    if ((mask >> (7 - k)) & 1u) {
                        code[y][k] = kNotCounting;
                        continue;
                    }
                    const SColour c = Nearest(p[k].r, p[k].g, p[k].b);
                    code[y][k] = static_cast<std::uint8_t>(c.number | (c.bright ? 8 : 0));
                    ++counts[c.number];
                    if (c.number != 0)
                        ++(c.bright ? brightCount : normalCount);
                }
            }
            const SCell cell = Decide(counts, brightCount, normalCount);
            if (cell.clash)
                m_clashes.push_back({i, j});
            zx.m_attrs[static_cast<std::size_t>(j) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(i)] =
                cell.Attribute();

            for (int y = 0; y < rows; ++y) {
                unsigned bits = 0;
                for (int k = 0; k < 8; ++k) {
                    if (code[y][k] == kNotCounting)
                        continue;
                    const int number = code[y][k] & 7;
                    unsigned bit;
                    if (number == cell.ink) {
                        bit = 1;
                    } else if (number == cell.paper) {
                        bit = 0;
                    } else {
                        const CRGBAPixel& p =
                            source.At(static_cast<std::uint32_t>(top + y), static_cast<std::uint32_t>(8 * i + k));
                        bit = Distance(p, cell.ink, cell.bright) < Distance(p, cell.paper, cell.bright);
                    }
                    bits |= bit << (7 - k);
                }
                zx.ImageRow(top + y)[i] = static_cast<std::uint8_t>((bits ^ imageFlip) & 0xFFu);
            }
        }
    }
}
