// Sizes in 64 bits that cannot wrap around: a product or sum that does not fit
// either says so (CheckedMul) or stays at the largest value (the saturating
// forms), which no memory limit or picture bound ever admits. Shared by the
// code that works out how much a run will hold before it takes any of it.
#pragma once

#include <cstdint>
#include <limits>

/// The largest 64-bit size: what a saturated sum or product gives.
constexpr std::uint64_t kMaxSize = std::numeric_limits<std::uint64_t>::max();

/// a * b into `product`; false (and `product` untouched) when it does not fit.
inline bool CheckedMul(std::uint64_t a, std::uint64_t b, std::uint64_t& product)
{
    if (b != 0 && a > kMaxSize / b)
        return false;
    product = a * b;
    return true;
}

/// a + b, or kMaxSize when it does not fit.
inline std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b)
{
    return a > kMaxSize - b ? kMaxSize : a + b;
}

/// a * b, or kMaxSize when it does not fit.
inline std::uint64_t SaturatingMul(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t product = kMaxSize;
    CheckedMul(a, b, product);
    return product;
}
