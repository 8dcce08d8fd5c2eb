// What the machine running the tests offers: installed commands, folders that
// can be locked against new names, and whether this is a CI run, where a check
// that cannot run is a failure, not a skip.
#pragma once

#include <string>

/// True when the environment variable CI is set to any non-empty value.
bool InCi();

/// True when the tests run as the POSIX superuser (never on Windows).
bool RunningAsRoot();

/// True when `name` is a command found on PATH.
bool HaveCommand(const std::string& name);

/// Makes `folder` take no new name while its files stay writable (POSIX);
/// false when that cannot be done here. Root passes permission bits, so an
/// immutable folder serves it instead.
bool LockFolder(const std::string& folder);
/// Undoes LockFolder.
void UnlockFolder(const std::string& folder);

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
