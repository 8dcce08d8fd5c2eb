// The output file through the built executable: an earlier file survives every
// failure and every interrupting signal byte for byte, is replaced only by a
// complete output (keeping its permission bits, and through a link keeping the
// link), an appended file is cut back, and an output name that is the input
// file in another spelling writes next to it instead. Most of this needs POSIX
// (signals, ulimit, links, permission bits); those cases say so and skip
// elsewhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "cli/OutputFile.h"
#include "common/Platform.h"
#include "support/Environment.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

namespace fs = std::filesystem;

namespace {

const std::string kEarlier = "earlier run's bytes\n";
// The longest name a folder entry may have on common POSIX file systems.
const std::string kLongest(255, 'n');

// 8 by 1, every pixel white and opaque: raw output 0xFF, text "db 255".
std::string WhiteRow()
{
    return EncodePng(MakeRgba(8, 1, std::vector<std::uint8_t>(32, 255)));
}

// 256 by 64 white: 2048 raw bytes, past a 1 KiB file-size limit.
std::string Big()
{
    return EncodePng(MakeRgba(256, 64, std::vector<std::uint8_t>(256 * 64 * 4, 255)));
}

unsigned Permissions(const std::string& name)
{
    SFileStatus status;
    EXPECT_TRUE(CPlatform::Status(name, status)) << name;
    return status.permissions;
}

class OutputFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFileBytes(m_dir.File("in.png"), WhiteRow());
        WriteFileBytes(m_dir.File("big.png"), Big());
    }
    SRunResult Run(std::vector<std::string> args, const std::string& prefix = "")
    {
        args.insert(args.begin(), "-ss");
        return RunBitloom(args, m_dir.Path(), prefix);
    }
    std::string Read(const std::string& name) { return ReadFileBytes(m_dir.File(name)); }
    /// Runs the shell `script` from a file in the test's folder.
    void RunScript(const std::string& script)
    {
        WriteFileBytes(m_dir.File("run.sh"), script);
        std::system(("sh " + ShellQuote(m_dir.File("run.sh"))).c_str());
    }
    /// The folder holds exactly these names: no temporary file stayed behind.
    void ExpectOnly(std::set<std::string> names, const std::string& folder = "")
    {
        if (folder.empty())
            names.insert({"in.png", "big.png"});
        EXPECT_EQ(names, Listing(folder.empty() ? m_dir.Path() : m_dir.File(folder)));
    }
    CTempDir m_dir;
};

TEST_F(OutputFile, OutputNamingTheInputInAnySpellingGoesNextToIt)
{
    std::vector<std::string> spellings = {"in.png", "./in.png", m_dir.File("in.png"), "sub/../in.png"};
    fs::create_directory(m_dir.File("sub"));
    std::error_code error;
    fs::create_hard_link(m_dir.File("in.png"), m_dir.File("hard.png"), error);
    if (!error)
        spellings.push_back("hard.png");
    if (!kWindowsBuild) {
        fs::create_symlink("in.png", m_dir.File("link.png"));
        spellings.push_back("link.png");
    }
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        fs::remove(m_dir.File("in.png.out"));
        SRunResult r = Run({"-otxt", "in.png", spelling});
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ(WhiteRow(), Read("in.png")) << "the input is never written";
        EXPECT_EQ("db 255\n", FromPlatformText(Read("in.png.out")));
    }
    // -oapp as well: the input is not added to.
    SRunResult r = Run({"-oapp", "-otxt", "in.png", "./in.png"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(WhiteRow(), Read("in.png"));
    EXPECT_EQ("db 255\ndb 255\n", FromPlatformText(Read("in.png.out")));

    EXPECT_EQ("in.png.out", COutputFile::ChooseName("in.png", ""));
    EXPECT_EQ("other.bin", COutputFile::ChooseName("in.png", "other.bin"));
    EXPECT_EQ("missing.png.out", COutputFile::ChooseName("missing.png", "missing.png"));
    EXPECT_EQ("./missing.png", COutputFile::ChooseName("missing.png", "./missing.png"))
        << "names of no file compare as text";
}

TEST_F(OutputFile, ReplacedFileKeepsItsPermissionBits)
{
    BITLOOM_POSIX_ONLY("permission bits");
    // With umask 022 a file made anew would lose 0666's group and other write
    // bits, and 0600 or 0640 would widen to 0644.
    for (unsigned mode : {0600u, 0640u, 0666u, 0755u}) {
        SCOPED_TRACE(mode);
        WriteFileBytes(m_dir.File("o.bin"), kEarlier);
        fs::permissions(m_dir.File("o.bin"), static_cast<fs::perms>(mode));
        SRunResult r = Run({"in.png", "o.bin"}, "umask 022;");
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ("\xFF", Read("o.bin"));
        EXPECT_EQ(mode, Permissions(m_dir.File("o.bin")));
    }
    // A new file gets what the umask leaves of 0666.
    SRunResult r = Run({"in.png", "new.bin"}, "umask 027;");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(0640u, Permissions(m_dir.File("new.bin")));
    ExpectOnly({"o.bin", "new.bin"});
}

TEST_F(OutputFile, FileSizeLimitIsAReportedWriteErrorThatLeavesTheEarlierFile)
{
    BITLOOM_POSIX_ONLY("file-size limits and symbolic links");
    fs::create_directory(m_dir.File("sub"));
    fs::create_symlink("sub/target.bin", m_dir.File("link.bin"));
    fs::create_symlink("sub/none.bin", m_dir.File("dangling.bin"));
    const std::string limit = "ulimit -f 1;";  // 1 KiB, and SIGXFSZ not ignored by the caller
    const struct {
        std::vector<std::string> args;
        std::string name;     // as the error line shows it
        std::string written;  // the file whose content must stay
        bool existed;
    } cases[] = {
        {{"big.png", "o.bin"}, "o.bin", "o.bin", true},
        {{"-otxt", "big.png", "o.bin"}, "o.bin", "o.bin", true},
        {{"big.png", "fresh.bin"}, "fresh.bin", "fresh.bin", false},
        {{"-oapp", "big.png", "o.bin"}, "o.bin", "o.bin", true},
        {{"-oapp", "big.png", "fresh.bin"}, "fresh.bin", "fresh.bin", false},
        // Through a link: the link stays, its target keeps its bytes.
        {{"big.png", "link.bin"}, "link.bin", "sub/target.bin", true},
        {{"-oapp", "big.png", "link.bin"}, "link.bin", "sub/target.bin", true},
        {{"-oapp", "big.png", "dangling.bin"}, "dangling.bin", "sub/none.bin", false},
        // A name as long as a name may be, with no room for the hidden one.
        {{"big.png", "sub/" + kLongest}, "sub/" + kLongest, "sub/" + kLongest, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        WriteFileBytes(m_dir.File("o.bin"), kEarlier);
        WriteFileBytes(m_dir.File("sub/target.bin"), kEarlier);
        WriteFileBytes(m_dir.File("sub/" + kLongest), kEarlier);
        SRunResult r = Run(c.args, limit);
        EXPECT_EQ(2, r.status);
        EXPECT_EQ("Error writing file \"" + c.name + "\"\n", r.err);
        if (c.existed)
            EXPECT_EQ(kEarlier, Read(c.written));
        else
            EXPECT_FALSE(fs::exists(m_dir.File(c.written)));
        EXPECT_TRUE(fs::is_symlink(m_dir.File("link.bin")));
        EXPECT_TRUE(fs::is_symlink(m_dir.File("dangling.bin")));
        ExpectOnly({"o.bin", "sub", "link.bin", "dangling.bin"});
        ExpectOnly({"target.bin", kLongest}, "sub");
    }
}

TEST_F(OutputFile, LinkStaysALinkAndItsTargetIsReplaced)
{
    BITLOOM_POSIX_ONLY("symbolic links");
    fs::create_directory(m_dir.File("sub"));
    WriteFileBytes(m_dir.File("sub/target.bin"), kEarlier);
    fs::permissions(m_dir.File("sub/target.bin"), static_cast<fs::perms>(0604));
    // A chain: link.bin -> sub/middle.bin -> target.bin (relative to sub/).
    fs::create_symlink("sub/middle.bin", m_dir.File("link.bin"));
    fs::create_symlink("target.bin", m_dir.File("sub/middle.bin"));
    fs::create_symlink("sub/made.bin", m_dir.File("dangling.bin"));

    SRunResult r = Run({"in.png", "link.bin"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(fs::is_symlink(m_dir.File("link.bin")));
    EXPECT_TRUE(fs::is_symlink(m_dir.File("sub/middle.bin")));
    EXPECT_EQ("\xFF", Read("sub/target.bin"));
    EXPECT_EQ(0604u, Permissions(m_dir.File("sub/target.bin")));

    r = Run({"-otxt", "in.png", "dangling.bin"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(fs::is_symlink(m_dir.File("dangling.bin")));
    EXPECT_EQ("db 255\n", Read("sub/made.bin"));

    r = Run({"-oapp", "-otxt", "in.png", "link.bin"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(fs::is_symlink(m_dir.File("link.bin")));
    EXPECT_EQ(
        "\xFF"
        "db 255\n",
        Read("sub/target.bin"));

    ExpectOnly({"sub", "link.bin", "dangling.bin"});
    ExpectOnly({"target.bin", "middle.bin", "made.bin"}, "sub");
}

TEST_F(OutputFile, LinkLoopIsNoFileToWrite)
{
    BITLOOM_POSIX_ONLY("symbolic links");
    fs::create_symlink("loopb", m_dir.File("loopa"));
    fs::create_symlink("loopa", m_dir.File("loopb"));
    fs::create_symlink("self", m_dir.File("self"));
    for (const std::string args : {"loopa", "self", "-oapp loopa"}) {
        SCOPED_TRACE(args);
        const std::string name = args.substr(args.rfind(' ') + 1);
        std::vector<std::string> argv = {"in.png", name};
        if (args[0] == '-')
            argv.insert(argv.begin(), "-oapp");
        SRunResult r = Run(argv);
        EXPECT_EQ(2, r.status);
        EXPECT_EQ("Error accessing file \"" + name + "\"\n", r.err);
        EXPECT_TRUE(fs::is_symlink(m_dir.File("loopa")));
        EXPECT_TRUE(fs::is_symlink(m_dir.File("self")));
        ExpectOnly({"loopa", "loopb", "self"});
    }
}

TEST_F(OutputFile, DefaultOutputNameThatIsTheInputIsRefused)
{
    BITLOOM_POSIX_ONLY("symbolic links");
    // in.png.out leads back to the input: writing it would replace the picture.
    fs::create_symlink("in.png", m_dir.File("in.png.out"));
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"in.png"}, {"in.png", "in.png"}, {"-oapp", "in.png"}, {"-preview=p.png", "in.png"}}) {
        SCOPED_TRACE(args.back());
        SRunResult r = Run(args);
        EXPECT_EQ(2, r.status);
        EXPECT_EQ("Error accessing file \"in.png.out\"\n", r.err);
        EXPECT_EQ(WhiteRow(), Read("in.png")) << "the picture is left alone";
        ExpectOnly({"in.png.out"});
    }
}

TEST_F(OutputFile, ReplacedFileKeepsNoSetuidSetgidOrStickyBit)
{
    BITLOOM_POSIX_ONLY("permission bits");
    for (unsigned mode : {04755u, 02755u, 01755u, 06777u}) {
        SCOPED_TRACE(mode);
        WriteFileBytes(m_dir.File("o.bin"), kEarlier);
        fs::permissions(m_dir.File("o.bin"), static_cast<fs::perms>(mode));
        ASSERT_EQ(mode, Permissions(m_dir.File("o.bin")));
        SRunResult r = Run({"in.png", "o.bin"});
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ("\xFF", Read("o.bin"));
        EXPECT_EQ(mode & 0777u, Permissions(m_dir.File("o.bin")));
    }
}

// Names that lead to no regular file: the data goes straight to them.
TEST_F(OutputFile, PipeOrFifoBehindAnyNameIsWrittenDirectly)
{
    BITLOOM_POSIX_ONLY("pipes and FIFOs");
    for (const std::string name : {"/dev/stdout", "/proc/self/fd/1", "/dev/fd/1"}) {
        SCOPED_TRACE(name);
        if (!FileExists(name))
            continue;
        // Standard output is a pipe to cat, whose output the test reads.
        SRunResult r = RunBitloom({"-ss", "-otxt", "in.png", name}, m_dir.Path(), "", "| cat");
        EXPECT_EQ("", r.err);
        EXPECT_EQ("db 255\n", r.OutText());
    }
    ASSERT_TRUE(MakeFifo(m_dir.File("fifo")));
    fs::create_symlink("fifo", m_dir.File("fifo.link"));
    for (const std::string name : {"fifo", "fifo.link"}) {
        SCOPED_TRACE(name);
        SRunResult r = Run({"-otxt", "in.png", name}, "timeout 10 cat fifo >read.txt & ");
        // cat writes what it read once the run closed the FIFO.
        std::system(("cd " + ShellQuote(m_dir.Path()) +
                     " && for i in $(seq 500); do [ -s read.txt ] && break; sleep 0.01; done")
                        .c_str());
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ("db 255\n", Read("read.txt"));
        fs::remove(m_dir.File("read.txt"));
    }
    ExpectOnly({"fifo", "fifo.link"});
}

// A tiny file system of its own: two files fill its inodes.
class FullFileSystem : public OutputFile {
protected:
    void SetUp() override
    {
        OutputFile::SetUp();
        if (!RunningAsRoot())
            GTEST_SKIP() << "mounting a file system needs root on a POSIX system";
        fs::create_directory(m_dir.File("full"));
        m_mounted = std::system(("mount -t tmpfs -o size=64k,nr_inodes=3 tmpfs " + ShellQuote(m_dir.File("full")) +
                                 " 2>/dev/null")
                                    .c_str()) == 0;
        if (!m_mounted)
            GTEST_SKIP() << "no tmpfs could be mounted here";
    }
    void TearDown() override
    {
        if (m_mounted)
            std::system(("umount " + ShellQuote(m_dir.File("full"))).c_str());
    }
    bool m_mounted = false;
};

TEST_F(FullFileSystem, NoRoomForTheTemporaryFileIsAWriteErrorThatKeepsTheFile)
{
    // The root folder and o.bin take two of the three inodes, the filler the last.
    WriteFileBytes(m_dir.File("full/o.bin"), kEarlier);
    WriteFileBytes(m_dir.File("full/filler"), "");
    SRunResult r = Run({"in.png", "full/o.bin"});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("Error writing file \"full/o.bin\"\n", r.err);
    EXPECT_EQ(kEarlier, Read("full/o.bin")) << "the earlier output was lost";
    ExpectOnly({"o.bin", "filler"}, "full");
}

// Another user's file in a sticky folder (as /tmp is) may be written but not
// renamed over: it is written in place, and a failure puts its bytes back.
TEST_F(OutputFile, ForeignFileInAStickyFolderIsWrittenInPlaceAndPutBackOnFailure)
{
    BITLOOM_POSIX_ONLY("users and sticky folders");
    if (!RunningAsRoot())
        GTEST_SKIP() << "files of two other users need root to be made";
    REQUIRE_COMMAND("setpriv");
    // The run is user 1 (daemon); the file belongs to nobody (65534).
    fs::permissions(m_dir.Path(), static_cast<fs::perms>(0755));
    fs::create_directory(m_dir.File("sticky"));
    fs::permissions(m_dir.File("sticky"), static_cast<fs::perms>(01777));
    // The other user may not reach the build folder (a checkout in a private
    // folder), so it runs a copy of the program from the test's own folder.
    // The command line goes on with "exec bitloom ...": sh takes "exec" as
    // $0 and drops the program's own name.
    const std::string program = m_dir.File("bitloom");
    fs::copy_file(BITLOOM_EXE, program);
    fs::permissions(program, static_cast<fs::perms>(0755));
    const std::string asDaemon =
        "setpriv --reuid=1 --regid=1 --clear-groups sh -c 'shift; exec \"" + program + "\" \"$@\"'";
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failed run" : "run");
        WriteFileBytes(m_dir.File("sticky/p.png"), kEarlier);
        ASSERT_EQ(0, std::system(("chown 65534:65534 " + ShellQuote(m_dir.File("sticky/p.png"))).c_str()));
        fs::permissions(m_dir.File("sticky/p.png"), static_cast<fs::perms>(0666));
        fs::remove(m_dir.File("sticky/o.bin"));
        SRunResult r = Run({"-preview=sticky/p.png", fails ? "big.png" : "in.png", "sticky/o.bin"},
                           (fails ? "ulimit -f 1; " : "") + asDaemon);
        if (fails) {
            EXPECT_EQ(2, r.status);
            EXPECT_EQ("Error writing file \"sticky/o.bin\"\n", r.err);
            EXPECT_EQ(kEarlier, Read("sticky/p.png")) << "the earlier bytes are back";
            ExpectOnly({"p.png"}, "sticky");
        } else {
            EXPECT_EQ(0, r.status) << r.err;
            EXPECT_EQ("\x89PNG", Read("sticky/p.png").substr(0, 4));
            EXPECT_EQ("\xFF", Read("sticky/o.bin"));
            ExpectOnly({"p.png", "o.bin"}, "sticky");
        }
        EXPECT_EQ(
            0, std::system(("test \"$(stat -c %u " + ShellQuote(m_dir.File("sticky/p.png")) + ")\" = 65534").c_str()))
            << "still the other user's file";
    }
}

TEST_F(OutputFile, FolderWithoutRoomForATemporaryFileIsWrittenInPlace)
{
    BITLOOM_POSIX_ONLY("folder permission bits");
    fs::create_directory(m_dir.File("locked"));
    WriteFileBytes(m_dir.File("locked/o.bin"), kEarlier);
    // No new name can be made in the folder, but the file itself is writable.
    const bool locked = LockFolder(m_dir.File("locked"));
    std::string failedWith;
    if (locked) {
        SRunResult r = Run({"in.png", "locked/o.bin"});
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ("\xFF", Read("locked/o.bin"));
        // A failed run writes the earlier bytes back: the file is read
        // before it is written over.
        r = Run({"big.png", "locked/o.bin"}, "ulimit -f 1;");
        EXPECT_EQ(2, r.status);
        EXPECT_EQ("Error writing file \"locked/o.bin\"\n", r.err);
        failedWith = Read("locked/o.bin");
    }
    UnlockFolder(m_dir.File("locked"));
    if (!locked)
        GTEST_SKIP() << "no folder could be made unwritable here";
    EXPECT_EQ("\xFF", failedWith) << "the earlier output is back";
    ExpectOnly({"o.bin"}, "locked");
}

// Interrupting signals. The run is caught while it writes (its temporary file
// exists, or for -oapp the file has grown but is not complete), stopped to
// look, then sent the signal. A run that ended before it could be caught is
// tried again; the verdict only ever comes from a run caught mid-write.
class InterruptedRun : public OutputFile {
protected:
    /// Runs bitloom in the background with `args`, catches it while writing
    /// `name` (caught when shell condition `whileWriting` holds), sends
    /// `signalName`, and returns the status `wait` gave ("missed" when no
    /// attempt caught it).
    std::string Interrupt(const std::string& args, const std::string& whileWriting, const std::string& signalName,
                          const std::string& restore)
    {
        CTempDir control;
        const std::string script = control.File("run.sh");
        // env resets the signals a shell leaves ignored in background jobs.
        WriteFileBytes(script, "cd " + ShellQuote(m_dir.Path()) +
                                   " || exit 1\n"
                                   "for attempt in 1 2 3 4 5 6 7 8; do\n"
                                   "  " +
                                   restore +
                                   "\n"
                                   "  env --default-signal=INT,TERM,HUP " +
                                   ShellQuote(BITLOOM_EXE) + " -ss " + args + " >/dev/null 2>" +
                                   ShellQuote(control.File("err")) +
                                   " &\n"
                                   "  pid=$!\n"
                                   "  while kill -0 $pid 2>/dev/null; do\n"
                                   "    if " +
                                   whileWriting +
                                   "; then\n"
                                   "      kill -STOP $pid\n"
                                   "      if " +
                                   whileWriting +
                                   "; then\n"
                                   "        kill -" +
                                   signalName + " $pid; kill -CONT $pid; wait $pid; echo $? >" +
                                   ShellQuote(control.File("status")) +
                                   "; exit 0\n"
                                   "      fi\n"
                                   "      kill -CONT $pid; break\n"
                                   "    fi\n"
                                   "  done\n"
                                   "  wait $pid\n"
                                   "done\n"
                                   "echo missed >" +
                                   ShellQuote(control.File("status")) + "\n");
        std::system(("sh " + ShellQuote(script)).c_str());
        std::string status = FileExists(control.File("status")) ? ReadFileBytes(control.File("status")) : "none\n";
        m_err = FileExists(control.File("err")) ? ReadFileBytes(control.File("err")) : "";
        return status.substr(0, status.find('\n'));
    }
    std::string m_err;
};

// Large enough that writing takes a while: a 6000 by 6000 region as text
// with both planes is about 18 MB.
const std::string kLongRun = "-otxt -mask=bbmm -size=6000,6000 in.png";

TEST_F(InterruptedRun, SignalLeavesTheEarlierFileAndNoTemporaryFile)
{
    BITLOOM_POSIX_ONLY("signals");
    const struct {
        std::string name;
        int number;
    } signals[] = {{"TERM", 15}, {"INT", 2}, {"HUP", 1}};
    for (const auto& s : signals) {
        SCOPED_TRACE(s.name);
        const std::string status = Interrupt(kLongRun + " o.txt", "set -- .o.txt.*; [ -e \"$1\" ]", s.name,
                                             "printf 'earlier run' >o.txt; chmod 640 o.txt");
        ASSERT_NE("missed", status) << "no run was caught while writing its temporary file";
        EXPECT_EQ(std::to_string(128 + s.number), status) << "dies of the same signal";
        EXPECT_EQ("", m_err);
        EXPECT_EQ("earlier run", Read("o.txt"));
        EXPECT_EQ(0640u, Permissions(m_dir.File("o.txt")));
        ExpectOnly({"o.txt"});
    }
    // A file the run would have made is not made.
    const std::string status =
        Interrupt(kLongRun + " new.txt", "set -- .new.txt.*; [ -e \"$1\" ]", "TERM", "rm -f new.txt");
    ASSERT_NE("missed", status);
    EXPECT_EQ("143", status);
    ExpectOnly({"o.txt"});
}

TEST_F(InterruptedRun, SignalInAFolderWithoutRoomPutsTheEarlierContentBack)
{
    BITLOOM_POSIX_ONLY("signals and folder permission bits");
    ASSERT_EQ(0, Run({"-otxt", "-mask=bbmm", "-size=6000,6000", "in.png", "full.txt"}).status);
    const std::uintmax_t full = fs::file_size(m_dir.File("full.txt"));
    fs::remove(m_dir.File("full.txt"));
    fs::create_directory(m_dir.File("locked"));
    WriteFileBytes(m_dir.File("locked/o.txt"), kEarlier);
    const bool locked = LockFolder(m_dir.File("locked"));
    std::string status, left;
    if (locked) {
        // Written in place, so caught once the file has some of the new text
        // but not all of it.
        status = Interrupt(
            kLongRun + " locked/o.txt",
            "[ \"$(head -c 3 locked/o.txt)\" = 'db ' ] && [ $(wc -c <locked/o.txt) -lt " + std::to_string(full) + " ]",
            "TERM", "printf 'earlier run' >locked/o.txt");
        left = Read("locked/o.txt");
    }
    UnlockFolder(m_dir.File("locked"));
    if (!locked)
        GTEST_SKIP() << "no folder could be made unwritable here";
    ASSERT_NE("missed", status) << "no run was caught part-way";
    EXPECT_EQ("143", status);
    EXPECT_EQ("earlier run", left) << "the earlier content is written back";
    ExpectOnly({"o.txt"}, "locked");
}

TEST_F(InterruptedRun, SignalCutsAnAppendedFileBack)
{
    BITLOOM_POSIX_ONLY("signals and symbolic links");
    // How long the whole output is, to tell a run still writing from one done.
    ASSERT_EQ(0, Run({"-otxt", "-mask=bbmm", "-size=6000,6000", "in.png", "full.txt"}).status);
    const std::uintmax_t full = fs::file_size(m_dir.File("full.txt"));
    fs::remove(m_dir.File("full.txt"));
    fs::create_directory(m_dir.File("sub"));
    fs::create_symlink("sub/target.txt", m_dir.File("link.txt"));

    const std::string earlier = "earlier run\n";
    const std::string partWritten = "s=$(wc -c <sub/target.txt); [ $s -gt " + std::to_string(earlier.size()) +
                                    " ] && [ $s -lt " + std::to_string(earlier.size() + full) + " ]";
    for (const std::string signalName : {"TERM", "HUP"}) {
        SCOPED_TRACE(signalName);
        const std::string status = Interrupt("-oapp " + kLongRun + " link.txt", partWritten, signalName,
                                             "printf 'earlier run\\n' >sub/target.txt");
        ASSERT_NE("missed", status) << "no run was caught part-way";
        EXPECT_EQ(signalName == "TERM" ? "143" : "129", status);
        EXPECT_EQ(earlier, Read("sub/target.txt"));
        EXPECT_TRUE(fs::is_symlink(m_dir.File("link.txt")));
        ExpectOnly({"sub", "link.txt"});
    }
}

// Run A appends and is held by strace right after its write; run B, started
// then, waits for A's lock instead of appending behind A. A is stopped: its
// bytes go, and B's, appended after, stay.
TEST_F(OutputFile, AppendingRunsFollowEachOtherAndARollBackRemovesOnlyItsOwn)
{
    BITLOOM_POSIX_ONLY("signals and strace");
    REQUIRE_COMMAND("strace");
    std::vector<std::uint8_t> black(32, 0);
    for (std::size_t i = 3; i < black.size(); i += 4)
        black[i] = 255;
    WriteFileBytes(m_dir.File("black.png"), EncodePng(MakeRgba(8, 1, black)));
    WriteFileBytes(m_dir.File("shared.txt"), kEarlier);
    const std::string exe = ShellQuote(BITLOOM_EXE);
    // The leak check of a sanitized build refuses to run under a tracer.
    const std::string inner =
        "echo $$ >pidA; export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"; "
        "exec env --default-signal=INT,TERM,HUP " +
        exe + " -ss -oapp -otxt in.png shared.txt";
    const std::string script =
        "cd " + ShellQuote(m_dir.Path()) +
        " || exit 1\n"
        "strace -f -o /dev/null -P shared.txt -e trace=write -e inject=write:delay_exit=2000000:when=1 sh -c " +
        ShellQuote(inner) +
        " &\n"
        "tracer=$!\n"
        "for i in $(seq 200); do [ -s pidA ] && [ $(wc -c <shared.txt) -gt " +
        std::to_string(kEarlier.size()) +
        " ] && break; sleep 0.02; done\n"
        "env --default-signal=INT,TERM,HUP " +
        exe +
        " -ss -oapp -otxt black.png shared.txt &\n"
        "b=$!\n"
        "sleep 0.3\n"
        "kill -TERM $(cat pidA)\n"
        "wait $tracer; echo $? >statusA\n"
        "wait $b; echo $? >statusB\n"
        "rm pidA\n";
    RunScript(script);
    EXPECT_EQ("143\n", Read("statusA"));
    EXPECT_EQ("0\n", Read("statusB"));
    EXPECT_EQ(kEarlier + "db 0\n", Read("shared.txt")) << "A's bytes gone, B's kept";
}

// Run B finds no file and is held by strace before it opens one; run A then
// makes the file and is held before its lock. B opens A's file, locks it
// first, fails (its output passes the file-size limit) and removes the file
// it takes for its own. A, let go, must neither write into the removed file
// nor hold a lock on it only: it locks the file it makes anew, and run C,
// started while A is held before its write, appends after A's bytes.
TEST_F(OutputFile, AppendingRunWhoseFileAFailedRunRemovedLocksAndWritesItAnew)
{
    BITLOOM_POSIX_ONLY("signals and strace");
    REQUIRE_COMMAND("strace");
    std::vector<std::uint8_t> black(32, 0);
    for (std::size_t i = 3; i < black.size(); i += 4)
        black[i] = 255;
    WriteFileBytes(m_dir.File("black.png"), EncodePng(MakeRgba(8, 1, black)));
    const std::string exe = ShellQuote(BITLOOM_EXE);
    const std::string noLeakCheck = "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"; ";
    auto waitUntil = [&](const std::string& call, const std::string& trace) {
        return "for i in $(seq 500); do grep -q " + call + " " + trace + " 2>/dev/null && break; sleep 0.02; done\n";
    };
    RunScript("cd " + ShellQuote(m_dir.Path()) + " || exit 1\n" + noLeakCheck +
              "(ulimit -f 1; exec strace -o traceB -P shared.txt -e trace=openat,open "
              "-e inject=openat,open:delay_enter=2000000:when=1 " +
              exe + " -ss -oapp big.png shared.txt 2>errB) &\n" + "b=$!\n" + waitUntil("open", "traceB") +
              // Only A's calls on the file count (a sanitizer's runtime
              // writes too); an open descriptor is matched by its full path.
              "strace -o traceA -P \"$(pwd -P)/shared.txt\" -e trace=flock,write "
              "-e inject=flock:delay_enter=4000000:when=1 "
              "-e inject=write:delay_enter=2000000:when=1 " +
              exe + " -ss -oapp -otxt in.png shared.txt 2>errA &\n" + "a=$!\n" + waitUntil("write", "traceA") + exe +
              " -ss -oapp -otxt black.png shared.txt 2>errC; echo $? >statusC\n"
              "wait $b; echo $? >statusB\n"
              "wait $a; echo $? >statusA\n");
    EXPECT_EQ("2\n", Read("statusB")) << Read("errB");
    EXPECT_EQ("Error writing file \"shared.txt\"\n", Read("errB"));
    EXPECT_EQ("0\n", Read("statusA")) << Read("errA");
    EXPECT_EQ("0\n", Read("statusC")) << Read("errC");
    EXPECT_EQ("db 255\ndb 0\n", Read("shared.txt")) << "A's bytes went to a removed file, or C did not wait for A";
}

}  // namespace
