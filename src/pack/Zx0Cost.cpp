#include "pack/Zx0Cost.h"

#include <algorithm>

namespace {

/// The least k with 4k + 2 * BitLength(2k) >= bits: k one-byte repeats save
/// at most that much over one literal across their bytes (doc/zx0-parse.md,
/// F6).
int SingleRepeatsFor(int bits)
{
    // 2 * BitLength(2k) <= 2 * BitLength(2 * bits) for k <= bits: start
    // from below and count up.
    const int top = std::max(bits, 1);
    int k = std::max(1, (top - 2 * CZx0Cost::BitLength(static_cast<unsigned>(2 * top))) / 4);
    while (4 * k + 2 * CZx0Cost::BitLength(static_cast<unsigned>(2 * k)) < bits)
        ++k;
    return k;
}

/// SingleRepeatsFor, looked up. Past the table it gives the table's last
/// count, fewer than the true one (so a state is only ever kept for it) but
/// more than a search for them ever finds.
class CSingleRepeats {
public:
    CSingleRepeats()
    {
        for (int bits = 0; bits < kTable; ++bits)
            m_table[bits] = SingleRepeatsFor(bits);
    }
    int Get(int bits) const { return m_table[std::min(bits, kTable - 1)]; }

private:
    static constexpr int kTable = 4096;
    int m_table[kTable];
};

const CSingleRepeats kSingleRepeatsFor;

}  // namespace

int CZx0Cost::SinglesNeeded(int bits)
{
    return kSingleRepeatsFor.Get(std::max(bits, 0));
}

/// Taking the two-byte match `distance` bytes on into a literal saves at most
/// Elias(distance - 1) - 11 bits, nothing up to 64 bytes (doc/zx0-parse.md, F6).
int CZx0Cost::PassingSlack(int distance)
{
    if (distance <= 64)
        return 0;
    return std::max(0, EliasBits(static_cast<unsigned>(distance - 1)) - 11);
}
