// The files of one run (output and preview) put in place together or not at
// all, through the built executable: a second file that cannot be put in
// place (the first file back as it was, or gone where it was new), and a fatal signal in each gap between the renames,
// leave both files as they were and no hidden file behind; a signal held while the replaced files are let go ends the
// run as the success it is; a signal the caller had ignored stays ignored. The gaps are made wide by strace, which
// holds the run after its first or second rename (or removal) while the test sends the signal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/Environment.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

namespace fs = std::filesystem;

namespace {

const std::string kOldOutput = "earlier output";
const std::string kNoLeakCheckUnderTracer = "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"; ";
const std::string kOldPreview = "earlier preview";

class OutputSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 8 by 1 white: raw output 0xFF.
        WriteFileBytes(m_dir.File("in.png"), EncodePng(MakeRgba(8, 1, std::vector<std::uint8_t>(32, 255))));
        WriteFileBytes(m_dir.File("o.bin"), kOldOutput);
        WriteFileBytes(m_dir.File("p.png"), kOldPreview);
    }
    std::string Read(const std::string& name) { return ReadFileBytes(m_dir.File(name)); }
    void ExpectBothAsBefore()
    {
        EXPECT_EQ(kOldOutput, Read("o.bin"));
        EXPECT_EQ(kOldPreview, Read("p.png"));
        EXPECT_EQ((std::set<std::string>{"in.png", "o.bin", "p.png"}), Listing(m_dir.Path())) << "a hidden file stayed";
    }

    /// Runs `-preview=p.png in.png o.bin` under strace, which holds the run
    /// for two seconds after its `renameNumber`-th rename; in that hold the
    /// run is sent `signalName`, which the run starts with ignored when
    /// `ignored`, else with its default action (a background job of the shell
    /// would start with interrupts ignored). Returns the run's status as the
    /// shell reports it ("missed" when the hold was never reached).
    std::string SignalAfterRename(int renameNumber, const std::string& signalName, bool ignored = false)
    {
        return SignalAfter("rename,renameat,renameat2", renameNumber, signalName, ignored);
    }
    /// The same, held after the `callNumber`-th of `calls` (strace's names).
    std::string SignalAfter(const std::string& calls, int callNumber, const std::string& signalName,
                            bool ignored = false)
    {
        CTempDir control;
        const std::string pidFile = control.File("pid");
        const std::string renamed = callNumber == 1 ? "o.bin" : "p.png";
        const std::string old = callNumber == 1 ? kOldOutput : kOldPreview;
        const std::string start =
            ignored ? "trap '' " + signalName + "; exec env" : "exec env --default-signal=INT,TERM,HUP";
        // The leak check of a sanitized build refuses to run under a tracer.
        const std::string inner = "echo $$ >" + ShellQuote(pidFile) + "; " + kNoLeakCheckUnderTracer + start + " " +
                                  ShellQuote(BITLOOM_EXE) + " -ss -preview=p.png in.png o.bin";
        const std::string script = "cd " + ShellQuote(m_dir.Path()) +
                                   " || exit 1\n"
                                   "strace -f -o /dev/null -e trace=" +
                                   calls + " -e inject=" + calls +
                                   ":delay_exit=2000000:when=" + std::to_string(callNumber) + " sh -c " +
                                   ShellQuote(inner) + " 2>" + ShellQuote(control.File("err")) +
                                   " &\n"
                                   "tracer=$!\n"
                                   // Held once the renamed file has its new bytes.
                                   "for i in $(seq 200); do\n"
                                   "  if [ -s " +
                                   ShellQuote(pidFile) + " ] && [ \"$(cat " + renamed + ")\" != " + ShellQuote(old) +
                                   " ]; then\n"
                                   "    kill -" +
                                   signalName + " $(cat " + ShellQuote(pidFile) + "); wait $tracer; echo $? >" +
                                   ShellQuote(control.File("status")) +
                                   "; exit 0\n"
                                   "  fi\n"
                                   "  sleep 0.02\n"
                                   "done\n"
                                   "wait $tracer; echo missed >" +
                                   ShellQuote(control.File("status")) + "\n";
        WriteFileBytes(control.File("run.sh"), script);
        std::system(("sh " + ShellQuote(control.File("run.sh"))).c_str());
        m_err = FileExists(control.File("err")) ? ReadFileBytes(control.File("err")) : "";
        const std::string status =
            FileExists(control.File("status")) ? ReadFileBytes(control.File("status")) : "none\n";
        return status.substr(0, status.find('\n'));
    }

    CTempDir m_dir;
    std::string m_err;
};

TEST_F(OutputSet, SignalBetweenOrAfterTheRenamesPutsBothFilesBack)
{
    BITLOOM_POSIX_ONLY("signals and strace");
    REQUIRE_COMMAND("strace");
    const struct {
        int rename;
        std::string signalName;
        std::string status;
    } cases[] = {
        {1, "TERM", "143"},  // the output is new, the preview not yet
        {1, "INT", "130"},
        {2, "HUP", "129"},  // both are new, the replaced ones not let go yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signalName + " after rename " + std::to_string(c.rename));
        const std::string status = SignalAfterRename(c.rename, c.signalName);
        ASSERT_NE("missed", status) << "the run was never held after its rename: " << m_err;
        EXPECT_EQ(c.status, status) << "dies of the same signal";
        ExpectBothAsBefore();
    }
}

// Once both files are in place the replaced ones are let go with signals
// held; a signal that came meanwhile is taken after, when the run's work is
// done: both files are new, no hidden file is left, and the status says so.
TEST_F(OutputSet, SignalHeldWhileTheReplacedFilesGoEndsTheRunAsDone)
{
    BITLOOM_POSIX_ONLY("signals and strace");
    REQUIRE_COMMAND("strace");
    for (const std::string signalName : {"TERM", "INT", "HUP"}) {
        SCOPED_TRACE(signalName);
        WriteFileBytes(m_dir.File("o.bin"), kOldOutput);
        WriteFileBytes(m_dir.File("p.png"), kOldPreview);
        // Held after the first backup is removed.
        const std::string status = SignalAfter("unlink,unlinkat", 1, signalName);
        ASSERT_NE("missed", status) << "the run was never held after its removal: " << m_err;
        EXPECT_EQ("0", status) << m_err;
        EXPECT_EQ("\xFF", Read("o.bin"));
        EXPECT_EQ("\x89PNG", Read("p.png").substr(0, 4));
        EXPECT_EQ((std::set<std::string>{"in.png", "o.bin", "p.png"}), Listing(m_dir.Path())) << "a hidden file stayed";
    }
}

TEST_F(OutputSet, SignalTheCallerIgnoredStaysIgnored)
{
    BITLOOM_POSIX_ONLY("signals and strace");
    REQUIRE_COMMAND("strace");
    const std::string status = SignalAfterRename(1, "TERM", true);
    ASSERT_NE("missed", status) << m_err;
    EXPECT_EQ("0", status) << "the run went on to the end: " << m_err;
    EXPECT_EQ("\xFF", Read("o.bin"));
    EXPECT_EQ("\x89PNG", Read("p.png").substr(0, 4));
    EXPECT_EQ((std::set<std::string>{"in.png", "o.bin", "p.png"}), Listing(m_dir.Path()));
}

TEST_F(OutputSet, SecondFileThatCannotBePutInPlaceLeavesTheFirstAsItWas)
{
    BITLOOM_POSIX_ONLY("immutable files");
    REQUIRE_COMMAND("chattr");
    if (!RunningAsRoot())
        GTEST_SKIP() << "making a file immutable needs root";
    const std::string preview = ShellQuote(m_dir.File("p.png"));
    if (std::system(("chattr +i " + preview + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "this file system keeps no immutable flag";
    SRunResult r = RunBitloom({"-ss", "-preview=p.png", "in.png", "o.bin"}, m_dir.Path());
    std::system(("chattr -i " + preview).c_str());
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("Error writing file \"p.png\"\n", r.err) << "names the file that failed";
    ExpectBothAsBefore();

    // The same with the preview named first: the output is the one refused.
    std::system(("chattr +i " + ShellQuote(m_dir.File("o.bin"))).c_str());
    r = RunBitloom({"-ss", "in.png", "-preview=p.png", "o.bin"}, m_dir.Path());
    std::system(("chattr -i " + ShellQuote(m_dir.File("o.bin"))).c_str());
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("Error writing file \"o.bin\"\n", r.err);
    ExpectBothAsBefore();

    // Where no output stood before, the new one goes again, in every mode.
    fs::remove(m_dir.File("o.bin"));
    std::system(("chattr +i " + preview).c_str());
    std::vector<SRunResult> runs;
    for (const std::string mode : {"-obin", "-otxt", "-oapp"})
        runs.push_back(RunBitloom({"-ss", mode, "-preview=p.png", "in.png", "o.bin"}, m_dir.Path()));
    const std::set<std::string> left = Listing(m_dir.Path());
    std::system(("chattr -i " + preview).c_str());
    for (const SRunResult& run : runs) {
        EXPECT_EQ(2, run.status);
        EXPECT_EQ("Error writing file \"p.png\"\n", run.err);
    }
    EXPECT_EQ(kOldPreview, Read("p.png"));
    EXPECT_EQ((std::set<std::string>{"in.png", "p.png"}), left) << "the new output stayed";
}

}  // namespace
