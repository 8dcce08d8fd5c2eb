/*
 * Answers yes-or-no questions about the machine afresh at each call, keeping no state.
 */
#include "support/Environment.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>

#include "support/RunProgram.h"

bool InCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}

bool HaveCommand(const std::string& name)
{
    // The shell's exit status is the answer, with its output discarded.
    return std::system(("command -v " + ShellQuote(name) + " >/dev/null 2>&1").c_str()) == 0;
}

bool RunningAsRoot()
{
#ifdef _WIN32
    return false;
#else
    return geteuid() == 0;
#endif
}
