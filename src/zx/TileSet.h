// The tile set of one conversion run: numbers the frames of the grid by the
// written frame each one equals, and keeps the map of those numbers. With
// comparison on, a frame whose bytes equal an earlier written frame's is a
// repeat and takes that frame's number; otherwise (or for a new one) it is
// written and takes the next number. The run owns it; it keeps a copy of every
// written frame's bytes (to tell a hash collision from a repeat), counted by
// its memory guard, and finds candidates through a hash of the bytes, so each
// frame is compared only with the written frames of the same hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "common/MemoryGuard.h"

class CTileSet {
public:
    /// Where one frame goes: its tile number, and whether it repeats an
    /// earlier written frame (and is left out).
    struct SPlacement {
        std::uint32_t tile;
        bool repeat;
    };

    /// The hash the frames are looked up by.
    using FHash = std::uint64_t (*)(const std::uint8_t* data, std::size_t size);

    /// `compare`: frames are compared by their bytes (else every frame is a
    /// tile of its own). `mapFrames`: the frames whose map is kept for Map()
    /// (0: none); its room is taken now. Throws std::bad_alloc when that
    /// cannot fit in memory. `hash` is Hash() but for tests of collisions.
    CTileSet(bool compare, std::uint64_t mapFrames, FHash hash = &CTileSet::Hash);
    virtual ~CTileSet();
    CTileSet(const CTileSet&) = delete;
    CTileSet& operator=(const CTileSet&) = delete;

    /// True when Place() reads the bytes it is given.
    bool Compares() const { return m_compare; }
    /// Numbers the next frame of the grid. `bytes` are all its copies' bytes
    /// as the raw output gives them; without comparison they are not read.
    /// Throws std::bad_alloc when the bytes to keep cannot fit in memory.
    SPlacement Place(const std::vector<std::uint8_t>& bytes);

    /// The written frames so far.
    std::uint32_t TileCount() const { return m_tiles; }
    /// The tile number of every frame placed, in frame order (empty unless
    /// the map is kept).
    const std::vector<std::uint32_t>& Map() const { return m_map; }

    /// A 64-bit hash of the bytes, their count included.
    static std::uint64_t Hash(const std::uint8_t* data, std::size_t size);

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    /// The bytes tile t was written with: m_bytes[m_starts[t] .. m_starts[t + 1]).
    bool Equals(std::uint32_t tile, const std::vector<std::uint8_t>& bytes) const;
    /// Keeps a new tile's bytes, asking the memory guard first when the store grows.
    void Keep(const std::vector<std::uint8_t>& bytes);

    FHash m_hash;
    bool m_compare;
    bool m_keepMap;
    std::uint32_t m_tiles = 0;
    std::vector<std::uint32_t> m_map;
    /// Hash to the first written frame with that hash; m_next[t] chains the
    /// later ones (kNone ends the chain).
    std::unordered_map<std::uint64_t, std::uint32_t> m_first;
    std::vector<std::uint32_t> m_next;
    std::vector<std::uint8_t> m_bytes;
    std::vector<std::size_t> m_starts;
    CMemoryGuard m_mapGuard;    ///< the map's room
    CMemoryGuard m_storeGuard;  ///< the room of the byte store and the lookup
};
