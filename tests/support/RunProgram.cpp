#include "support/RunProgram.h"

#include <sys/wait.h>

#include <cstdlib>

#include "support/TempDir.h"
#include "support/TestPng.h"

std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

SRunResult RunBitloom(const std::vector<std::string>& args, const std::string& dir, const std::string& shellPrefix,
                      const std::string& redirect, const std::string& stdinFile)
{
    CTempDir capture;
    const std::string outPath = capture.File("stdout");
    const std::string errPath = capture.File("stderr");
    std::string command = "cd " + ShellQuote(dir) + " && (" + shellPrefix + " exec " + ShellQuote(BITLOOM_EXE);
    for (const std::string& arg : args)
        command += " " + ShellQuote(arg);
    command +=
        " >" + ShellQuote(outPath) + " 2>" + ShellQuote(errPath) + " " + redirect + " <" + ShellQuote(stdinFile) + ")";

    SRunResult result;
    const int raw = std::system(command.c_str());
    if (raw != -1 && WIFEXITED(raw))
        result.status = WEXITSTATUS(raw);
    result.out = FileExists(outPath) ? ReadFileBytes(outPath) : "";
    result.err = FileExists(errPath) ? ReadFileBytes(errPath) : "";
    return result;
}
