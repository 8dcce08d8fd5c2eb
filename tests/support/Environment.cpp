#include "support/Environment.h"

#include <cstdlib>

#include "support/RunProgram.h"

bool InCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}

bool HaveCommand(const std::string& name)
{
    return std::system(("command -v " + ShellQuote(name) + " >/dev/null 2>&1").c_str()) == 0;
}
