/*
 * Builds test inputs: options parsed from an assembled argv, and an image filled one byte a row.
 */
#include "support/RunInputs.h"

#include <gtest/gtest.h>

CZxOptions ParsedOptions(const std::string& input, const std::vector<std::string>& args)
{
    std::vector<const char*> argv = {"prog", input.c_str()};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    CZxOptions options;
    // A refused command line fails the calling test, yet the options are still returned.
    EXPECT_EQ(0, options.Parse(static_cast<int>(argv.size()), argv.data()));
    return options;
}

CZxImage HandCopy(const std::vector<std::uint8_t>& rows)
{
    CZxImage copy(8, static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        *copy.ImageRow(static_cast<int>(r)) = rows[r];
    copy.SetLeadText("db");
    return copy;
}
