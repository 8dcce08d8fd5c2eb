// The Spectrum's colours: its palette of 15, the nearest of them to a pixel,
// and the rule that gives each attribute cell of a copy (8 pixels wide, its
// cell height high) its attribute (ink, paper, bright bit) and the bitmap
// bits that show it. The object holds the
// -paper= choice and the clashing cells of the last conversion; the planes
// and the attribute grid it makes belong to the CZxImage it converts.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "zx/ZxCellFit.h"
#include "zx/ZxDitherSettings.h"

class CRGBAImage;
class CZxImage;

class CZxColour {
public:
    /// Cells whose colours no attribute can show, under -clash=error; the
    /// message is the list of their corners ("colour clash at (x,y) ...").
    class CExClash : public std::runtime_error {
    public:
        explicit CExClash(const std::string& message) : std::runtime_error(message) {}
    };

    /// One of the 15 colours: number 0..7 (bit 0 blue, bit 1 red, bit 2
    /// green) and the bright level; black is number 0, never bright.
    struct SColour {
        int number;
        bool bright;
    };

    /// What one cell shows, and whether it shows its pixels as drawn.
    struct SCell {
        int paper;
        int ink;
        bool bright;
        bool clash;
        std::uint8_t Attribute() const { return static_cast<std::uint8_t>((bright ? 64 : 0) + paper * 8 + ink); }
    };

    /// A cell by its byte column and cell row in the copy.
    struct SCellAt {
        int column;
        int row;
    };

    /// `paper`: the -paper= number 0..7, or -1 without it.
    explicit CZxColour(int paper = -1);

    /// The nearest of the 15 colours by squared RGB distance; ties go to the
    /// first of black, normal 1..7, bright 1..7.
    static SColour Nearest(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    /// A channel of colour `number` at a level: 0 when off, else 0xD7, or 0xFF bright.
    static std::uint8_t Level(int number, int channelBit, bool bright)
    {
        return (number & channelBit) == 0 ? 0 : (bright ? 0xFF : 0xD7);
    }

    /// The cell rule over the counting pixels of one cell: `counts[c]` of
    /// number c, `brightCount` and `normalCount` of bright and of normal
    /// non-black colours.
    SCell Decide(const int counts[8], int brightCount, int normalCount) const;

    /// Builds both planes as CZxImage::Convert does, then the bitmap from the
    /// colours of each cell's counting pixels (mask bit 0 before inversion)
    /// and the copy's attribute grid. The clashing cells, row by row, are
    /// kept until the next conversion; a dithered bitmap keeps none.
    void Convert(CZxImage& zx, CRGBAImage& source);
    const std::vector<SCellAt>& Clashes() const { return m_clashes; }
    /// The top-left pixel (x, y) of a cell of the last conversion, from the
    /// copy's origin.
    std::pair<std::int64_t, std::int64_t> Corner(const SCellAt& cell) const
    {
        return {8 * static_cast<std::int64_t>(cell.column), m_cellHeight * static_cast<std::int64_t>(cell.row)};
    }

    /// Each cell's level and two colours by the error they leave rather than
    /// by counting; so too whenever the bitmap is dithered.
    bool m_fitByError;
    /// Dithering of the bitmap between each cell's paper and ink, once every
    /// cell is fitted.
    SZxDither m_dither;

private:
    /// The counting pixels of one cell (mask bit 0 before inversion), laid
    /// out as cell planes: pixel k of row y in bit 8y + 7 - k, so that byte
    /// y is the row as a bitmap byte; all of them, and those of each colour
    /// code (number | 8 for bright).
    struct SCodePlanes {
        std::uint64_t counting = 0;
        unsigned present = 0;     ///< bit c: some pixel of code c
        std::uint64_t plane[16];  ///< valid where `present` says
        std::uint64_t Of(unsigned code) const { return (present >> code & 1u) != 0 ? plane[code] : 0; }
    };
    /// The planes of the cell at byte column `column` whose top row is
    /// `top`, `rows` high.
    SCodePlanes CodePlanes(const CZxImage& zx, CRGBAImage& source, int column, int top, int rows) const;
    /// The cell that counting the pixels of each colour gives.
    SCell ByCount(const SCodePlanes& planes) const;
    /// The cell that fitting by error gives the counting pixels of the cell
    /// at byte column `column` whose top row is `top`, `counting` being its
    /// counting pixels as a cell plane; `byCount()` gives the cell that
    /// counting gives, whose clash it keeps: asked only where it is needed
    /// (without dithering, or for a tie).
    template <class FByCount>
    SCell FitByError(CRGBAImage& source, int column, int top, std::uint64_t counting, FByCount byCount);

    int m_paper;
    CZxCellFit m_fit;
    int m_cellHeight = 8;  ///< the cell height of the last conversion
    std::vector<SCellAt> m_clashes;
};
