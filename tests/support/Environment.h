// What the machine running the tests offers: installed commands, and whether
// this is a CI run, where a check that cannot run is a failure, not a skip.
#pragma once

#include <string>

/// True when the environment variable CI is set to any non-empty value.
bool InCi();

/// True when the tests run as the POSIX superuser (never on Windows).
bool RunningAsRoot();

/// True when `name` is a command found on PATH.
bool HaveCommand(const std::string& name);

/// In a test body or SetUp: skips the test when `name` is not installed, and
/// fails it instead when running in CI.
#define REQUIRE_COMMAND(name)                                                        \
    do {                                                                             \
        if (!HaveCommand(name)) {                                                    \
            if (InCi())                                                              \
                FAIL() << (name) << " is not installed, and CI must run this check"; \
            GTEST_SKIP() << (name) << " is not installed";                           \
        }                                                                            \
    } while (false)
