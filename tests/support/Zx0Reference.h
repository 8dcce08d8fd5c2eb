// The plain search over every ZX0 state (position, last offset, literal or
// match last) and every block, written from the format alone: what the
// packer's parse must equal. Small inputs only (cubic in their length).
#pragma once

#include <cstdint>
#include <vector>

/// The length in bits of the interlaced Elias code of v (at least 1).
int Zx0EliasBits(unsigned v);

/// Per position p from 0 to the input's size: the fewest bits of any block
/// sequence that writes the first p bytes (without the end marker; -1 at 0,
/// as the first literal has no flag bit).
std::vector<int> Zx0CheapestStates(const std::vector<std::uint8_t>& data);
