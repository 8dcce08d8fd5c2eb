// libFuzzer target: arbitrary argument vectors for the options parser. The
// bytes are split at NUL into arguments; argv[0] is the first of them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/ZxOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == '\0')
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    CZxOptions options;
    const int bad = options.Parse(static_cast<int>(argv.size()), argv.data());
    if (bad < 0 || bad >= static_cast<int>(argv.size()) || (bad != 0) != options.m_rejected)
        __builtin_trap();
    if (options.m_maskFormat < EZxMaskFormat::ImageOnly || options.m_maskFormat > EZxMaskFormat::ImageMaskLines)
        __builtin_trap();
    // The checks across arguments name an argument that is there, with a reason.
    std::string reason;
    const int clash = options.CheckCombinations(reason);
    if (clash < 0 || clash >= static_cast<int>(argv.size()) || (clash != 0) == reason.empty())
        __builtin_trap();
    const std::string usage = options.Usage();
    if (usage.compare(0, 9, "Usage:\n  ") != 0)
        __builtin_trap();
    return 0;
}
