// The platform seam on the real system: memory pages, file identity, the
// temporary file next to a final name, replacing rename, 64-bit truncation,
// and link resolution.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/Platform.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

namespace fs = std::filesystem;

namespace {

TEST(Platform, PagesAreZeroFilledAndWritable)
{
    // Three 4 KiB pages and one byte more, so the size is no multiple of 4096 and the last index
    // checked, 12288, lies just past the third page.
    const std::size_t bytes = 3 * 4096 + 1;
    auto* block = static_cast<unsigned char*>(CPlatform::AllocatePages(bytes));
    ASSERT_NE(nullptr, block);
    for (std::size_t i = 0; i < bytes; ++i)
        ASSERT_EQ(0, block[i]) << "at " << i;
    // Writing comes after the zero check because it overwrites the whole block; the last byte is
    // then read back to show the odd tail is usable too.
    std::memset(block, 0xA5, bytes);
    EXPECT_EQ(0xA5, block[bytes - 1]);
    CPlatform::FreePages(block, bytes);
    EXPECT_GT(CPlatform::PhysicalBytes(), std::uint64_t{1} << 20);
}

TEST(Platform, SameFileComparesIdentityNotSpelling)
{
    CTempDir dir;
    WriteFileBytes(dir.File("a"), "a");
    WriteFileBytes(dir.File("b"), "a");
    // The folder must exist before "sub/../a" is used: POSIX path lookup walks through sub before
    // it steps back up.
    fs::create_directory(dir.File("sub"));
    EXPECT_TRUE(CPlatform::SameFile(dir.File("a"), dir.File("a")));
    EXPECT_TRUE(CPlatform::SameFile(dir.File("a"), dir.File("sub/../a")));
    EXPECT_FALSE(CPlatform::SameFile(dir.File("a"), dir.File("b"))) << "equal content is not the same file";
    EXPECT_FALSE(CPlatform::SameFile(dir.File("a"), dir.File("missing")));
    // The spellings match, yet the answer is false: a name without a file has no identity, so a
    // shortcut for equal strings would break this.
    EXPECT_FALSE(CPlatform::SameFile(dir.File("missing"), dir.File("missing")));

    std::error_code error;
    // The error_code overload does not throw, so a file system without hard links skips the check
    // instead of failing the test.
    fs::create_hard_link(dir.File("a"), dir.File("hard"), error);
    if (!error) {
        EXPECT_TRUE(CPlatform::SameFile(dir.File("hard"), dir.File("a")));
    }
}

TEST(Platform, TemporaryFileIsNewAndInTheFinalNamesFolder)
{
    CTempDir dir;
    fs::create_directory(dir.File("sub"));
    const std::string finalName = dir.File("sub/out.bin");
    std::string first, second;
    int firstHandle = -1, secondHandle = -1;
    ASSERT_TRUE(CPlatform::ETempFile::Made == CPlatform::CreateTempFileNextTo(finalName, -1, first, firstHandle));
    // The first temporary file still exists here, so a second call for the same final name has to
    // pick another name.
    ASSERT_TRUE(CPlatform::ETempFile::Made == CPlatform::CreateTempFileNextTo(finalName, -1, second, secondHandle));
    EXPECT_NE(first, second);
    EXPECT_TRUE(fs::equivalent(fs::path(first).parent_path(), dir.File("sub")));
    EXPECT_EQ(0u, fs::file_size(first));
    EXPECT_FALSE(fs::exists(finalName));
    EXPECT_GE(firstHandle, 0);
    // Only the handles are given up here; both files stay on disk and are written, renamed and
    // removed further down.
    CPlatform::Unregister(firstHandle);
    CPlatform::Unregister(secondHandle);

    // Made where a folder does not exist: refused, nothing made.
    std::string none;
    int handle = -1;
    EXPECT_FALSE(CPlatform::ETempFile::Made ==
                 CPlatform::CreateTempFileNextTo(dir.File("nodir/out.bin"), -1, none, handle));

    // A final name as long as a name may be leaves no room for decoration:
    // the temporary file still goes into its folder.
    if (!kWindowsBuild) {
        std::string longest;
        // At 255 characters, the usual limit for one name, a suffix added to the final name would
        // make it too long to create.
        ASSERT_TRUE(CPlatform::ETempFile::Made ==
                    CPlatform::CreateTempFileNextTo(dir.File("sub/" + std::string(255, 'n')), -1, longest, handle));
        EXPECT_TRUE(fs::equivalent(fs::path(longest).parent_path(), dir.File("sub")));
        EXPECT_TRUE(CPlatform::Remove(longest));
        CPlatform::Unregister(handle);
    }

    // The final name now holds content, so the rename has to replace a file, not just move one
    // into a free place.
    WriteFileBytes(finalName, "earlier");
    WriteFileBytes(first, "new");
    ASSERT_TRUE(CPlatform::RenameOver(first, finalName));
    EXPECT_EQ("new", ReadFileBytes(finalName));
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(CPlatform::Remove(second));
    EXPECT_FALSE(CPlatform::Remove(second));
}

TEST(Platform, TemporaryFileTakesTheGivenPermissions)
{
    BITLOOM_POSIX_ONLY("permission bits");
    CTempDir dir;
    // A plain create with 0666 under a umask of 022 would give 0644, so the exact bits must be set
    // regardless of the umask.
    for (int permissions : {0600, 0640, 0666, 0751}) {
        SCOPED_TRACE(permissions);
        std::string temp;
        int handle = -1;
        ASSERT_TRUE(CPlatform::ETempFile::Made ==
                    CPlatform::CreateTempFileNextTo(dir.File("out"), permissions, temp, handle));
        SFileStatus status;
        ASSERT_TRUE(CPlatform::Status(temp, status));
        EXPECT_EQ(static_cast<unsigned>(permissions), status.permissions) << "whatever the umask";
        CPlatform::Remove(temp);
        CPlatform::Unregister(handle);
    }
}

TEST(Platform, TruncateAndStatusUseSixtyFourBitLengths)
{
    CTempDir dir;
    const std::string name = dir.File("sparse");
    WriteFileBytes(name, "abcdef");
    // 5368709123 bytes; cut to 32 bits it would be 1073741827, so a narrowed length shows in the
    // size read back.
    const std::uint64_t large = (std::uint64_t{5} << 30) + 3;  // past 32 bits
    ASSERT_TRUE(CPlatform::Truncate(name, large));
    SFileStatus status;
    ASSERT_TRUE(CPlatform::Status(name, status));
    EXPECT_TRUE(status.regular);
    EXPECT_EQ(large, status.size);
    ASSERT_TRUE(CPlatform::Truncate(name, 3));
    EXPECT_EQ("abc", ReadFileBytes(name));
    EXPECT_FALSE(CPlatform::Truncate(dir.File("missing"), 0));

    ASSERT_TRUE(CPlatform::Status(dir.Path(), status));
    EXPECT_TRUE(status.exists);
    EXPECT_FALSE(status.regular);
    // The same status object still says exists from the folder above, so a failed call must clear
    // that field as well as return false.
    EXPECT_FALSE(CPlatform::Status(dir.File("missing"), status));
    EXPECT_FALSE(status.exists);
}

TEST(Platform, LinksResolveToWhereTheChainEnds)
{
    BITLOOM_POSIX_ONLY("symbolic links");
    CTempDir dir;
    fs::create_directory(dir.File("a"));
    fs::create_directory(dir.File("b"));
    WriteFileBytes(dir.File("b/target"), "t");
    // top -> a/middle (relative to the top folder) -> ../b/target (relative to a/)
    fs::create_symlink("a/middle", dir.File("top"));
    fs::create_symlink("../b/target", dir.File("a/middle"));
    fs::create_symlink(dir.File("b/nothing"), dir.File("dangling"));

    // EXPECT is used because ASSERT returns without a value, which a lambda returning a string
    // cannot do.
    const auto resolved = [](const std::string& name) {
        std::string end;
        EXPECT_TRUE(CPlatform::ResolveLinks(name, end)) << name;
        return end;
    };
    EXPECT_TRUE(fs::equivalent(resolved(dir.File("top")), dir.File("b/target")));
    // Each relative target is joined to the folder of the link holding it, and the ".." stays in
    // the text: top gives a/middle, which gives a/../b/target.
    EXPECT_EQ(dir.File("a/../b/target"), resolved(dir.File("top")));
    EXPECT_EQ(dir.File("b/nothing"), resolved(dir.File("dangling"))) << "the end need not exist";
    EXPECT_EQ(dir.File("b/target"), resolved(dir.File("b/target")));
    // A bare name that is no link comes back unchanged, with no folder put before it.
    EXPECT_EQ("plain", resolved("plain"));

    // A loop is no name of a file: refused, without hanging; so is a self link.
    fs::create_symlink("loop2", dir.File("loop1"));
    fs::create_symlink("loop1", dir.File("loop2"));
    fs::create_symlink("self", dir.File("self"));
    std::string end;
    EXPECT_FALSE(CPlatform::ResolveLinks(dir.File("loop1"), end));
    EXPECT_FALSE(CPlatform::ResolveLinks(dir.File("self"), end));
    // 40 links in a row still end (as many as the system follows).
    WriteFileBytes(dir.File("chain40"), "end");
    // Makes chain39 -> chain40 first and chain0 -> chain1 last, 40 links in all; a resolver that
    // gives up on the 40th would fail below.
    for (int i = 39; i >= 0; --i)
        fs::create_symlink("chain" + std::to_string(i + 1), dir.File("chain" + std::to_string(i)));
    EXPECT_EQ(dir.File("chain40"), resolved(dir.File("chain0")));
}

}  // namespace
