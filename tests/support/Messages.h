// Comparing error messages in tests. An expected part that is empty would
// match any message, so it is a fault of the test and fails as such.
#pragma once

#include <gtest/gtest.h>

#include <string>

/// Success when `text` contains `part`; failure when it does not, or when
/// `part` is empty.
inline ::testing::AssertionResult HasPart(const std::string& text, const std::string& part)
{
    if (part.empty())
        return ::testing::AssertionFailure() << "the expected part of \"" << text << "\" is empty";
    if (text.find(part) == std::string::npos)
        return ::testing::AssertionFailure() << "\"" << text << "\" does not contain \"" << part << "\"";
    return ::testing::AssertionSuccess();
}
