// Runs the built bitloom executable through the shell and captures what it
// printed and its exit status, for end-to-end tests.
#pragma once

#include <string>
#include <vector>

struct SRunResult {
    int status = -1;  ///< exit status, or 128 + signal number when killed
    std::string out;
    std::string err;
};

/// Quotes one argument for /bin/sh.
std::string ShellQuote(const std::string& text);

/// Runs bitloom with `args` in directory `dir`. `shellPrefix` is shell text
/// placed before the command inside a subshell (for example "ulimit -f 1;"),
/// `redirect` shell text after it (for example ">&-"). Standard input is
/// `stdinFile` (relative to `dir`).
SRunResult RunBitloom(const std::vector<std::string>& args, const std::string& dir = ".",
                      const std::string& shellPrefix = "", const std::string& redirect = "",
                      const std::string& stdinFile = "/dev/null");
