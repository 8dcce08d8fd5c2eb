/*
 * Runs the program under test to its end and hands back its status and output. RunBitloom starts
 * it directly through StartAndWait, or through a shell command when there is shell text to put
 * around it. Both routes send the two output streams to files in a temporary folder, which are
 * read only after the process has ended. StartAndWait has one version for Windows and one for
 * POSIX, chosen at compile time, and both return -1 when no exit status could be obtained.
 */
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <cstdlib>

#include "support/TempDir.h"
#include "support/TestPng.h"

namespace {

int StatusFromWait(int raw)
{
#ifdef _WIN32
    return raw;
#else
    if (WIFEXITED(raw))
        return WEXITSTATUS(raw);
    // Signal 9, for example, gives 137, the number a shell would report.
    if (WIFSIGNALED(raw))
        return 128 + WTERMSIG(raw);
    return -1;
#endif
}

#ifdef _WIN32

// One argument as the C runtime's command-line parser reads it back.
std::string WindowsQuote(const std::string& arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos)
        return arg;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only in front of a quote: one before a quote becomes three,
        // while those before other characters stay as they are.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // Doubled so that an argument ending in a backslash does not escape the closing quote.
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

HANDLE OpenInheritable(const std::string& path, bool write)
{
    // The child can use these handles only if they are inheritable and CreateProcess is told to
    // inherit, so both flags are needed.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int StartAndWait(const std::vector<std::string>& argv, const std::string& dir, const std::string& inPath,
                 const std::string& outPath, const std::string& errPath)
{
    std::string commandLine;
    for (const std::string& arg : argv)
        commandLine += (commandLine.empty() ? "" : " ") + WindowsQuote(arg);
    // The parent opens the input here, in its own current folder, so a relative name has to be
    // joined to the run's folder by hand.
    const bool absolute = inPath.size() > 1 && (inPath[0] == '/' || inPath[0] == '\\' || inPath[1] == ':');
    HANDLE in = OpenInheritable(inPath == "/dev/null" ? "NUL" : absolute ? inPath : dir + "/" + inPath, false);
    HANDLE out = OpenInheritable(outPath, true);
    HANDLE err = OpenInheritable(errPath, true);
    int status = -1;
    if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) {
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process{};
        if (CreateProcessA(argv[0].c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(), &startup,
                           &process)) {
            WaitForSingleObject(process.hProcess, INFINITE);
            DWORD code = 0;
            if (GetExitCodeProcess(process.hProcess, &code))
                status = static_cast<int>(code);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        } else {
            ADD_FAILURE() << "CreateProcess " << argv[0] << " failed: error " << GetLastError();
        }
    } else {
        ADD_FAILURE() << "cannot open the standard streams of the run (input " << inPath << ")";
    }
    for (HANDLE h : {in, out, err}) {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    return status;
}

#else

int StartAndWait(const std::vector<std::string>& argv, const std::string& dir, const std::string& inPath,
                 const std::string& outPath, const std::string& errPath)
{
    std::vector<char*> pointers;
    // The pointers borrow from the strings in argv, which outlive the exec. The null pointer after
    // them marks the end of the list for execv.
    for (const std::string& arg : argv)
        pointers.push_back(const_cast<char*>(arg.c_str()));
    pointers.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return -1;
    }
    if (child == 0) {
        // Only calls that are safe between fork and exec. The input name is
        // relative to the run's folder, the capture files are absolute.
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0)
            _exit(126);
        if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(126);
        execv(pointers[0], pointers.data());
        // Reached only when execv fails. As in a shell, 127 means the program could not be started
        // and 126 that the setup before it failed. Using _exit keeps the child from flushing stdio
        // buffers copied from the parent.
        _exit(127);
    }
    int raw = 0;
    // A signal can interrupt the wait while the child still runs, so that case waits again.
    while (waitpid(child, &raw, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return StatusFromWait(raw);
}

#endif

}  // namespace

std::string SRunResult::OutText() const
{
    return FromPlatformText(out);
}

std::string ShellQuote(const std::string& text)
{
    // Nothing is special to the shell inside single quotes except the quote itself. It is written
    // by closing the quoted part, adding an escaped quote and opening a new part.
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
    SRunResult result;
    if (shellPrefix.empty() && redirect.empty()) {
        std::vector<std::string> argv{BITLOOM_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        result.status = StartAndWait(argv, dir, stdinFile, outPath, errPath);
    } else if (kWindowsBuild) {
        ADD_FAILURE() << "shell text around the command (\"" << shellPrefix << "\", \"" << redirect
                      << "\") needs a POSIX shell; the test should start with BITLOOM_POSIX_ONLY";
        return result;
    } else {
        // The exec replaces the subshell with the program, so limits or descriptors set by the
        // prefix apply to it. A prefix that is a command of its own must end with a separator such
        // as a semicolon.
        std::string command = "cd " + ShellQuote(dir) + " && (" + shellPrefix + " exec " + ShellQuote(BITLOOM_EXE);
        for (const std::string& arg : args)
            command += " " + ShellQuote(arg);
        // Redirections take effect from left to right, so the caller's text comes after the
        // capture files and can override them: closing stdout there leaves an empty capture file.
        command += " >" + ShellQuote(outPath) + " 2>" + ShellQuote(errPath) + " " + redirect + " <" +
                   ShellQuote(stdinFile) + ")";
        const int raw = std::system(command.c_str());
        // On -1 there is no wait status to decode, and the result keeps its initial -1.
        if (raw != -1)
            result.status = StatusFromWait(raw);
    }
    result.out = FileExists(outPath) ? ReadFileBytes(outPath) : "";
    result.err = FromPlatformText(FileExists(errPath) ? ReadFileBytes(errPath) : "");
    return result;
}

std::string BitloomName()
{
    const std::string path = BITLOOM_EXE;
    // Without a separator find_last_of gives npos, and adding 1 wraps to 0, which keeps the whole
    // path.
    return path.substr(path.find_last_of("/\\") + 1);
}

std::string FromPlatformText(const std::string& written)
{
    if (!kWindowsBuild)
        return written;
    std::string text;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (written[i] == '\r' && i + 1 < written.size() && written[i + 1] == '\n')
            continue;  // the line feed that follows is kept
        // With "a", CR, LF, "b", LF, the first line end becomes a plain LF and the second gets the
        // marker before its LF. A CR not followed by LF is kept.
        if (written[i] == '\n' && (i == 0 || written[i - 1] != '\r'))
            text += "<LF without CR>";
        text += written[i];
    }
    return text;
}
