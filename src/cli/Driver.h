// The program's driver: parses the command line, prints the banner, usage,
// version lines or parameter error, or runs one conversion inside the one
// protected block that turns each failure into a line on standard error.
#pragma once

#include <functional>

/// Exit statuses of the program.
enum ExitStatus : int {
    ExitOk = 0,               ///< converted, or usage/version shown
    ExitBadArgument = 1,      ///< an argument was rejected
    ExitConversionFailed = 2  ///< the conversion failed; one error line was printed
};

/// Everything main() does; returns the exit status.
int BitloomMain(int argc, const char* const argv[]);

/// Runs `conversion` inside the protected block: returns ExitOk, or prints the
/// one error line of the failure that left it and returns ExitConversionFailed.
int RunReportingFailures(const std::function<void()>& conversion);
