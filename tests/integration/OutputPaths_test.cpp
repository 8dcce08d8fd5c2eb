// Output names that are no plain file of the run's own, through the built
// executable and a shell: names of descriptors the shell opened (written
// through them, never replaced), descriptors the run was started without, an
// earlier file that a file-size limit would not let be written back, and
// links that another user planted in a shared folder. All of it is POSIX.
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

const std::string kEarlier = "earlier\n";

// 8 by 1 white: raw output 0xFF, text "db 255".
std::string WhiteRow()
{
    return EncodePng(MakeRgba(8, 1, std::vector<std::uint8_t>(32, 255)));
}

// 256 by 64 white: 2048 raw bytes.
std::string Big()
{
    return EncodePng(MakeRgba(256, 64, std::vector<std::uint8_t>(256 * 64 * 4, 255)));
}

// Two 8 by 8 frames whose cells each hold three colours: a clash warning.
std::string Clashing()
{
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int colour = (x % 8) / 3;  // red, green, blue
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(colour == 0 ? 255 : 0),
                                     static_cast<std::uint8_t>(colour == 1 ? 255 : 0),
                                     static_cast<std::uint8_t>(colour == 2 ? 255 : 0), 255});
        }
    }
    return EncodePng(MakeRgba(16, 8, rgba));
}

class OutputPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFileBytes(m_dir.File("in.png"), WhiteRow());
        WriteFileBytes(m_dir.File("big.png"), Big());
        WriteFileBytes(m_dir.File("clash.png"), Clashing());
    }
    std::string Read(const std::string& name) { return ReadFileBytes(m_dir.File(name)); }
    /// Runs shell `commands` in the test's folder, where $b is the program;
    /// returns the status of the last command.
    std::string Shell(const std::string& commands)
    {
        WriteFileBytes(m_dir.File("run.sh"), "cd " + ShellQuote(m_dir.Path()) + " || exit 1\nb=" +
                                                 ShellQuote(BITLOOM_EXE) + "\n" + commands + "\necho $? >status\n");
        std::system(("sh " + ShellQuote(m_dir.File("run.sh"))).c_str());
        const std::string status = Read("status");
        fs::remove(m_dir.File("run.sh"));
        fs::remove(m_dir.File("status"));
        return status.substr(0, status.find('\n'));
    }
    CTempDir m_dir;
};

// The shell's redirection decides where the bytes go and how: appended to a
// log, one run after the other into one file, through descriptor 3.
TEST_F(OutputPaths, DescriptorNamesAreWrittenThroughTheDescriptor)
{
    BITLOOM_POSIX_ONLY("descriptor names and a shell");
    if (!FileExists("/dev/fd/1") || !FileExists("/proc/self/fd/1"))
        GTEST_SKIP() << "this system has no /dev/fd or /proc/self/fd";
    const struct {
        std::string commands;
        std::string expected;  // what o.txt holds after the run
        bool startsWith;       // ... at its start, more following
    } cases[] = {
        {"$b -ss -otxt in.png /dev/stdout >>o.txt", kEarlier + "db 255\n", false},
        {"{ $b -ss in.png /dev/stdout; $b -ss in.png /dev/fd/1; $b -ss in.png /proc/self/fd/1; echo tail; } >o.txt",
         "\xFF\xFF\xFFtail\n", false},
        {"$b -ss -otxt -oapp in.png /dev/stdout >>o.txt", kEarlier + "db 255\n", false},
        {"$b -ss -otxt in.png /dev/stderr 2>>o.txt", kEarlier + "db 255\n", false},
        {"$b -ss -otxt in.png /dev/fd/3 3>>o.txt", kEarlier + "db 255\n", false},
        // A chain of links that passes /dev/stdout.
        {"ln -s /dev/stdout std.link && ln -s std.link o.link && $b -ss -otxt in.png o.link >>o.txt",
         kEarlier + "db 255\n", false},
        // The preview and the map the same way, beside a file output.
        {"$b -ss -preview=/dev/fd/3 in.png o.bin 3>>o.txt", kEarlier + "\x89PNG", true},
        {"$b -ss -otxt -map=/dev/stdout in.png o.bin >>o.txt", kEarlier + "db 0\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commands);
        WriteFileBytes(m_dir.File("o.txt"), kEarlier);
        EXPECT_EQ("0", Shell(c.commands));
        const std::string written = Read("o.txt");
        EXPECT_EQ(c.expected, c.startsWith ? written.substr(0, c.expected.size()) : written);
        std::set<std::string> left = Listing(m_dir.Path());
        for (const char* made : {"std.link", "o.link", "o.bin"})
            left.erase(made);
        EXPECT_EQ((std::set<std::string>{"in.png", "big.png", "clash.png", "o.txt"}), left) << "a stray file";
        EXPECT_TRUE(!FileExists(m_dir.File("o.link")) || fs::is_symlink(m_dir.File("o.link"))) << "a link was replaced";
        for (const char* made : {"std.link", "o.link", "o.bin", "o.txt"})
            fs::remove(m_dir.File(made));
    }
}

// Whatever name leads to the picture being read, writing it is refused as
// writing the input file is.
TEST_F(OutputPaths, DescriptorThatIsTheInputIsRefused)
{
    BITLOOM_POSIX_ONLY("descriptor names and a shell");
    if (!FileExists("/proc/self/fd/0"))
        GTEST_SKIP() << "this system has no /proc/self/fd";
    const struct {
        std::vector<std::string> args;
        std::string redirect;
        int status;
        std::string err;
        bool fromPipe;  // standard input is a pipe from cat
    } cases[] = {
        {{"-", "/dev/stdin"}, "", 2, "Error accessing file \"/dev/stdin\"\n", false},
        {{"-", "/proc/self/fd/0"}, "", 2, "Error accessing file \"/proc/self/fd/0\"\n", false},
        {{"-oapp", "-", "/dev/fd/0"}, "", 2, "Error accessing file \"/dev/fd/0\"\n", false},
        // Another descriptor on the same file.
        {{"-", "/dev/fd/4"}, "4<in.png", 2, "Error accessing file \"/dev/fd/4\"\n", false},
        {{"-", "o.bin", "-map=/dev/stdin"},
         "",
         1,
         "Error with parameter 4: -map=/dev/stdin (the map needs a file of its own)\n",
         false},
        {{"-", "o.bin", "-preview=/proc/self/fd/0"},
         "",
         1,
         "Error with parameter 4: -preview=/proc/self/fd/0 (the preview needs a file of its own)\n",
         false},
        {{"-oc", "-oh=/dev/fd/4", "-", "o.c"},
         "4<in.png",
         1,
         "Error with parameter 4: - (the header needs a file of its own)\n",
         false},
        // A pipe has no name on disk; descriptor 0 is still the input.
        {{"-", "/dev/stdin"}, "", 2, "Error accessing file \"/dev/stdin\"\n", true},
        {{"-", "o.bin", "-map=/dev/fd/0"},
         "",
         1,
         "Error with parameter 4: -map=/dev/fd/0 (the map needs a file of its own)\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back() + " " + c.redirect);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "-ss");
        SRunResult r = c.fromPipe ? RunBitloom(args, m_dir.Path(), "cat in.png |", "", "/dev/stdin")
                                  : RunBitloom(args, m_dir.Path(), "", c.redirect, "in.png");
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(WhiteRow(), Read("in.png")) << "the picture was written over";
        EXPECT_EQ((std::set<std::string>{"in.png", "big.png", "clash.png"}), Listing(m_dir.Path()));
    }
}

// A run started without standard error (or input or output) must not let
// the first file it opens take that descriptor: the warning would land in it.
TEST_F(OutputPaths, ClosedStandardStreamsTakeNoFile)
{
    BITLOOM_POSIX_ONLY("closed descriptors");
    ASSERT_EQ(
        0,
        RunBitloom({"-ss", "-colour", "-frames=2,1", "-preview=ref.png", "clash.png", "ref.bin"}, m_dir.Path()).status);
    for (const std::string closed : {"2>&-", "2>&- 1>&-", "2>&- 1>&- 0<&-"}) {
        SCOPED_TRACE(closed);
        // Standard input is the picture itself unless it is closed too.
        const std::string input = closed.find("0<&-") == std::string::npos ? "-" : "clash.png";
        EXPECT_EQ("0", Shell("$b -ss -colour -frames=2,1 -preview=p.png " + input + " o.bin <clash.png " + closed));
        EXPECT_EQ(Read("ref.bin"), Read("o.bin")) << "a message went into the output";
        EXPECT_EQ(Read("ref.png"), Read("p.png")) << "a message went into the preview";
    }
    // Output to a closed standard output stays a write error.
    SRunResult r = RunBitloom({"-ostd", "in.png"}, m_dir.Path(), "", ">&-");
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("Error writing standard output\n", r.err);
    // And a closed standard input stays unreadable.
    r = RunBitloom({"-ss", "-", "o.bin"}, m_dir.Path(), "", "<&-");
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("Error accessing file \"-\"\n", r.err);
}

// In a folder that takes no new file, the file is written in place. An
// earlier file longer than the file-size limit could not be written back
// after a failure, so the run leaves it alone and fails.
TEST_F(OutputPaths, EarlierFilePastTheFileSizeLimitIsNotRewrittenInPlace)
{
    BITLOOM_POSIX_ONLY("file-size limits and folder permission bits");
    fs::create_directory(m_dir.File("locked"));
    std::string earlier;
    for (int i = 0; earlier.size() < 100000; ++i)
        earlier += std::to_string(i) + ",";
    earlier.resize(100000);
    WriteFileBytes(m_dir.File("locked/o.bin"), earlier);
    WriteFileBytes(m_dir.File("locked/p.png"), earlier);
    const bool locked = LockFolder(m_dir.File("locked"));
    struct SOutcome {
        int status;
        std::string err, output, preview;
    };
    std::vector<SOutcome> outcomes;
    // 50 blocks: 25,600 or 51,200 bytes, as the shell counts them.
    const struct {
        std::vector<std::string> args;
        std::string name;  // the file the error line names
    } runs[] = {
        {{"in.png", "locked/o.bin"}, "locked/o.bin"},
        {{"big.png", "locked/o.bin"}, "locked/o.bin"},
        {{"-otxt", "big.png", "locked/o.bin"}, "locked/o.bin"},
        {{"-preview=locked/p.png", "in.png", "o.bin"}, "locked/p.png"},
    };
    if (locked) {
        for (const auto& run : runs) {
            std::vector<std::string> args = run.args;
            args.insert(args.begin(), "-ss");
            SRunResult r = RunBitloom(args, m_dir.Path(), "ulimit -f 50;");
            outcomes.push_back({r.status, r.err, Read("locked/o.bin"), Read("locked/p.png")});
        }
    }
    // Where the limit lets the earlier file back, the file is written.
    SRunResult fits = RunBitloom({"-ss", "in.png", "locked/o.bin"}, m_dir.Path(), "ulimit -f 1000;");
    const std::string written = Read("locked/o.bin");
    UnlockFolder(m_dir.File("locked"));
    if (!locked)
        GTEST_SKIP() << "no folder could be made unwritable here";
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(runs[i].args.front() + " " + runs[i].args.back());
        EXPECT_EQ(2, outcomes[i].status);
        EXPECT_EQ("Error writing file \"" + runs[i].name + "\"\n", outcomes[i].err);
        EXPECT_EQ(earlier, outcomes[i].output) << "the earlier output was touched";
        EXPECT_EQ(earlier, outcomes[i].preview) << "the earlier preview was touched";
    }
    EXPECT_FALSE(FileExists(m_dir.File("o.bin"))) << "the output of a failed run stayed";
    EXPECT_EQ(0, fits.status) << fits.err;
    EXPECT_EQ("\xFF", written);
    EXPECT_EQ((std::set<std::string>{"o.bin", "p.png"}), Listing(m_dir.File("locked")));
}

// Root's run follows a link in a sticky, world-writable folder (as /tmp is)
// only when the link is root's own or the folder owner's, as Linux's
// protected_symlinks has it, whether or not the system enforces that.
class ForeignLinks : public OutputPaths {
protected:
    void SetUp() override
    {
        OutputPaths::SetUp();
        BITLOOM_POSIX_ONLY("users and sticky folders");
        if (!RunningAsRoot()) {
            if (InCi())
                FAIL() << "links of another user need root to be made, and CI runs as root";
            GTEST_SKIP() << "links of another user need root to be made";
        }
        fs::create_directory(m_dir.File("shared"));
        fs::create_directory(m_dir.File("private"));
        WriteFileBytes(m_dir.File("private/secret"), kEarlier);
        fs::permissions(m_dir.File("private/secret"), static_cast<fs::perms>(0600));
    }
    /// A link `name` in shared/ to `target`, belonging to user `owner`.
    void Link(const std::string& name, const std::string& target, int owner)
    {
        fs::create_symlink(target, m_dir.File("shared/" + name));
        ASSERT_EQ(0, std::system(("chown -h " + std::to_string(owner) + ":" + std::to_string(owner) + " " +
                                  ShellQuote(m_dir.File("shared/" + name)))
                                     .c_str()));
    }
    void Folder(unsigned mode, int owner)
    {
        ASSERT_EQ(0, std::system(("chown " + std::to_string(owner) + " " + ShellQuote(m_dir.File("shared"))).c_str()));
        fs::permissions(m_dir.File("shared"), static_cast<fs::perms>(mode));
    }
};

TEST_F(ForeignLinks, AnotherUsersLinkInAStickyWorldWritableFolderIsNotFollowed)
{
    Folder(01777, 0);
    Link("out", "../private/secret", 1);
    Link("dir", "../private", 1);
    const struct {
        std::vector<std::string> args;
        std::string name;
    } cases[] = {
        {{"in.png", "shared/out"}, "shared/out"},
        {{"-oapp", "-otxt", "in.png", "shared/out"}, "shared/out"},
        {{"-preview=shared/out", "in.png", "o.bin"}, "shared/out"},
        {{"-map=shared/out", "in.png", "o.bin"}, "shared/out"},
        {{"-oc", "-oh=shared/out", "in.png", "o.c"}, "shared/out"},
        // A link among the folders of the name.
        {{"in.png", "shared/dir/secret"}, "shared/dir/secret"},
        {{"in.png", "shared/dir/new"}, "shared/dir/new"},
        // Reached through a link of root's own elsewhere.
        {{"in.png", "mine"}, "mine"},
    };
    fs::create_symlink("shared/out", m_dir.File("mine"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "-ss");
        SRunResult r = RunBitloom(args, m_dir.Path());
        EXPECT_EQ(2, r.status);
        EXPECT_EQ("Error writing file \"" + c.name + "\"\n", r.err);
        EXPECT_EQ(kEarlier, Read("private/secret")) << "the link was followed";
        EXPECT_EQ((std::set<std::string>{"secret"}), Listing(m_dir.File("private")));
        EXPECT_EQ((std::set<std::string>{"out", "dir"}), Listing(m_dir.File("shared")));
        EXPECT_EQ((std::set<std::string>{"in.png", "big.png", "clash.png", "shared", "private", "mine"}),
                  Listing(m_dir.Path()))
            << "another output of the failed run stayed";
    }
}

TEST_F(ForeignLinks, LinksTheRuleTrustsAreFollowed)
{
    const struct {
        std::string what;
        unsigned mode;
        int folderOwner;
        int linkOwner;
    } cases[] = {
        {"the runner's own link", 01777, 0, 0},
        {"the folder owner's link", 01777, 1, 1},
        {"a folder that is not sticky", 0777, 0, 1},
        {"a sticky folder only its owner may add to", 01755, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder(0755, 0);
        fs::remove(m_dir.File("shared/out"));
        WriteFileBytes(m_dir.File("private/secret"), kEarlier);
        Link("out", "../private/secret", c.linkOwner);
        Folder(c.mode, c.folderOwner);
        SRunResult r = RunBitloom({"-ss", "in.png", "shared/out"}, m_dir.Path());
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ("\xFF", Read("private/secret"));
        EXPECT_TRUE(fs::is_symlink(m_dir.File("shared/out")));
    }
}

}  // namespace
