#include "zx/TileSet.h"

#include <algorithm>
#include <cstring>

namespace {

// What the lookup holds for each written frame beside its bytes: its chain
// link and start, and the hash table's node and bucket (an estimate).
const std::uint64_t kBytesPerTile = sizeof(std::uint32_t) + sizeof(std::size_t) + 48;

std::uint64_t Mix(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

}  // namespace

CTileSet::CTileSet(bool compare, std::uint64_t mapFrames, FHash hash)
    : m_hash(hash), m_compare(compare), m_keepMap(mapFrames > 0), m_mapGuard(mapFrames, sizeof(std::uint32_t))
{
    m_map.reserve(static_cast<std::size_t>(mapFrames));
    m_starts.push_back(0);
}

CTileSet::~CTileSet() = default;

std::uint64_t CTileSet::Hash(const std::uint8_t* data, std::size_t size)
{
    // Eight bytes at a time, each word mixed into the running value; the
    // length goes in last, so that frames of different sizes differ.
    std::uint64_t h = 0x9e3779b97f4a7c15ULL;
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + at, 8);
        h = Mix(h ^ word);
    }
    std::uint64_t tail = 0;
    for (std::size_t i = 0; at + i < size; ++i)
        tail |= std::uint64_t{data[at + i]} << (8 * i);
    return Mix(Mix(h ^ tail) ^ size);
}

bool CTileSet::Equals(std::uint32_t tile, const std::vector<std::uint8_t>& bytes) const
{
    const std::size_t begin = m_starts[tile];
    const std::size_t size = m_starts[tile + 1] - begin;
    return size == bytes.size() && std::equal(bytes.begin(), bytes.end(), m_bytes.begin() + begin);
}

void CTileSet::Keep(const std::vector<std::uint8_t>& bytes)
{
    const std::size_t need = m_bytes.size() + bytes.size();
    if (need > m_bytes.capacity() || m_next.size() == m_next.capacity()) {
        // The store grows by doubling; the guard holds its whole room.
        const std::size_t bytesRoom = std::max(need, 2 * m_bytes.capacity());
        const std::size_t tilesRoom = std::max<std::size_t>(16, 2 * m_next.capacity());
        m_storeGuard.Release();
        m_storeGuard = CMemoryGuard(1, bytesRoom + tilesRoom * kBytesPerTile);
        m_bytes.reserve(bytesRoom);
        m_next.reserve(tilesRoom);
        m_starts.reserve(tilesRoom + 1);
    }
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    m_starts.push_back(m_bytes.size());
    m_next.push_back(kNone);
}

CTileSet::SPlacement CTileSet::Place(const std::vector<std::uint8_t>& bytes)
{
    SPlacement placed{m_tiles, false};
    if (m_compare) {
        const std::uint64_t hash = m_hash(bytes.data(), bytes.size());
        const auto found = m_first.find(hash);
        std::uint32_t last = kNone;
        if (found != m_first.end()) {
            for (std::uint32_t t = found->second; t != kNone; t = m_next[t]) {
                if (Equals(t, bytes)) {
                    placed = {t, true};
                    break;
                }
                last = t;
            }
        }
        if (!placed.repeat) {
            Keep(bytes);
            if (found == m_first.end())
                m_first.emplace(hash, m_tiles);
            else
                m_next[last] = m_tiles;
        }
    }
    if (!placed.repeat)
        ++m_tiles;
    if (m_keepMap)
        m_map.push_back(placed.tile);
    return placed;
}
