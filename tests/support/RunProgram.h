// Runs the built bitloom executable and captures what it printed and its exit
// status, for end-to-end tests. Plain runs start the program directly (fork and
// exec on POSIX, CreateProcess on Windows) with standard input empty and
// standard output and error going to files; runs that need shell text around
// the command (ulimit, closed descriptors) go through /bin/sh and exist only
// on POSIX: tests of those mark themselves with BITLOOM_POSIX_ONLY.
#pragma once

#include <string>
#include <vector>

struct SRunResult {
    int status = -1;  ///< exit status, or 128 + signal number when killed
    std::string out;  ///< standard output, byte for byte (raw output stays raw)
    std::string err;  ///< standard error, a text stream, as FromPlatformText gives it

    /// Standard output read as text (FromPlatformText): for runs that print text.
    std::string OutText() const;
};

/// Quotes one argument for /bin/sh.
std::string ShellQuote(const std::string& text);

/// Runs bitloom with `args` in directory `dir`. `shellPrefix` is shell text
/// placed before the command inside a subshell (for example "ulimit -f 1;"),
/// `redirect` shell text after it (for example ">&-"). Either one needs a
/// POSIX shell: on Windows such a run is a test failure (the test should have
/// skipped itself with BITLOOM_POSIX_ONLY). Standard input is `stdinFile`
/// (relative to `dir`; "/dev/null", the default, is the empty input on every
/// platform).
SRunResult RunBitloom(const std::vector<std::string>& args, const std::string& dir = ".",
                      const std::string& shellPrefix = "", const std::string& redirect = "",
                      const std::string& stdinFile = "/dev/null");

/// The program's name as the usage text shows it when started by RunBitloom:
/// "bitloom", or "bitloom.exe" on Windows.
std::string BitloomName();

/// Text that the program wrote through a text-mode stream, with line ends as
/// the tests spell them ("\n"). On Windows every line must end with CR LF: a
/// line feed without its carriage return comes back marked "<LF without CR>"
/// so that the comparison fails and shows where. Elsewhere the text is
/// returned unchanged.
std::string FromPlatformText(const std::string& written);

/// True where the tests run a Windows build.
constexpr bool kWindowsBuild =
#ifdef _WIN32
    true;
#else
    false;
#endif

/// First statement of a test that needs what only a POSIX system offers
/// (`what`: "/dev/full", "ulimit", "FIFOs", a closed stdout, a shell
/// pipeline...): on Windows the test reports itself skipped, saying why.
#define BITLOOM_POSIX_ONLY(what)                                       \
    do {                                                               \
        if (kWindowsBuild)                                             \
            GTEST_SKIP() << "needs a POSIX system (" << (what) << ")"; \
    } while (false)
