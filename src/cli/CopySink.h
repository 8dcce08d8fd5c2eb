// One output of a conversion run, fed the run's copies: opened on the run's
// output set once the first frame has converted, handed every copy of every
// frame with the frame's place in the tile set, finished after the last
// frame (before the set puts its files in place). A new output of the run is
// a new sink.
#pragma once

#include <cstdint>

#include "zx/TileSet.h"

class COutputSet;
class CZxImage;

/// Where a copy stands: its frame's tile, its frame of the grid and its
/// number among the frame's copies.
struct SCopyPlace {
    CTileSet::SPlacement tile;
    std::uint64_t frame;
    int copy;
};

class CCopySink {
public:
    virtual ~CCopySink();

    /// Opens the sink's file in `outputs` (or takes standard output). Throws
    /// what COutputSet::Open throws.
    virtual void Open(COutputSet& outputs) = 0;
    /// One copy of a frame; a repeated frame's copies come too.
    virtual void Take(const CZxImage& copy, const SCopyPlace& place) = 0;
    /// Writes what comes after the last copy. A failed write shows at once
    /// or when the set's files are put in place.
    virtual void Finish() = 0;
};
