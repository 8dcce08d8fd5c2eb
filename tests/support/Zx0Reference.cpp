/*
 * Finds the fewest bits for every prefix by dynamic programming over position, last offset and
 * kind of last block. Blocks are at least one byte long and lead only forwards, so a position's
 * costs are final when the outer loop reaches it.
 */
#include "support/Zx0Reference.h"

#include <algorithm>
#include <climits>

int Zx0EliasBits(unsigned v)
{
    // Two bits per halving and one to end: 5 goes to 2, then 1, giving 5 bits.
    int bits = 0;
    while (v > 1) {
        bits += 2;
        v >>= 1;
    }
    return bits + 1;
}

std::vector<int> Zx0CheapestStates(const std::vector<std::uint8_t>& d)
{
    const int n = static_cast<int>(d.size());
    const int inf = INT_MAX / 4;
    // [position][offset]: ending in a literal, ending in a match (or the start).
    std::vector<std::vector<int>> lit(n + 1, std::vector<int>(n + 2, inf));
    std::vector<std::vector<int>> match(n + 1, std::vector<int>(n + 2, inf));
    match[0][1] = -1;  // the first literal has no flag bit
    std::vector<int> cheapest(static_cast<std::size_t>(n) + 1, inf);
    auto relax = [](int& to, int cost) { to = std::min(to, cost); };
    for (int p = 0; p <= n; ++p) {
        int best = inf;
        for (int o = 1; o <= n + 1; ++o)
            best = std::min({best, lit[p][o], match[p][o]});
        cheapest[static_cast<std::size_t>(p)] = best;
        if (p == n)
            break;
        for (int o = 1; o <= n + 1; ++o) {
            if (match[p][o] < inf)
                for (int l = 1; p + l <= n; ++l)
                    relax(lit[p + l][o], match[p][o] + 1 + Zx0EliasBits(l) + 8 * l);
            // A repeat only follows a literal; o <= p keeps its source inside the data.
            if (lit[p][o] < inf && o <= p)
                for (int l = 1; p + l <= n && d[p + l - 1] == d[p + l - 1 - o]; ++l)
                    relax(match[p + l][o], lit[p][o] + 1 + Zx0EliasBits(l));
        }
        // A new offset may follow either kind, hence best. Length 1 is passed over, as the code
        // holds l - 1: offset 129 with length 3 costs 8 + 3 + 3 = 14 bits.
        if (p > 0)
            for (int o = 1; o <= p; ++o)
                for (int l = 1; p + l <= n && d[p + l - 1] == d[p + l - 1 - o]; ++l)
                    if (l >= 2)
                        relax(match[p + l][o], best + 8 + Zx0EliasBits((o - 1) / 128 + 1) + Zx0EliasBits(l - 1));
    }
    return cheapest;
}
