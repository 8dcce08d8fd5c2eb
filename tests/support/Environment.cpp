/*
 * Answers questions about the host through the environment, the shell and the system, and locks
 * folders with shell commands whose effect is then probed.
 */
#include "support/Environment.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>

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

bool RunningAsRoot()
{
#ifdef _WIN32
    return false;
#else
    return geteuid() == 0;
#endif
}

bool LockFolder(const std::string& folder)
{
    const std::string quoted = ShellQuote(folder);
    std::system(("chmod 555 " + quoted + "; if touch " + quoted + "/probe 2>/dev/null; then rm " + quoted +
                 "/probe; chattr +i " + quoted + " 2>/dev/null; fi")
                    .c_str());
    // Creating a file decides the result, not any exit status; if it succeeds, the probe stays
    // until UnlockFolder removes it.
    return !std::ofstream(folder + "/probe").is_open();
}

void UnlockFolder(const std::string& folder)
{
    const std::string quoted = ShellQuote(folder);
    // The immutable flag goes first, since chmod fails while it is set.
    std::system(("chattr -i " + quoted + " 2>/dev/null; chmod 755 " + quoted + "; rm -f " + quoted + "/probe").c_str());
}
