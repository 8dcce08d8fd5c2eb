// The one place where the program meets the operating system: memory pages and
// sizes, signals, and the file operations that the output file's safe replace
// needs. PlatformPosix.cpp and PlatformWindows.cpp implement it; the build
// picks one. Everything is static; the class owns only the process-wide table
// of files that a fatal signal cleans up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// What a name on disk is (links followed).
struct SFileStatus {
    bool exists = false;
    bool regular = false;      ///< a regular file (not a device, pipe or folder)
    std::uint64_t size = 0;    ///< bytes, for a regular file
    unsigned permissions = 0;  ///< permission bits (07777 on POSIX)
    std::uint64_t device = 0;  ///< with `file`, the file's identity
    std::uint64_t file = 0;
};

class CPlatform {
public:
    // ---- Memory

    /// A zero-filled block of `bytes` straight from the system (nullptr when it
    /// cannot be had). Give it back with FreePages and the same size.
    static void* AllocatePages(std::size_t bytes);
    static void FreePages(void* block, std::size_t bytes);
    /// Bytes of physical memory (0 when it cannot be told).
    static std::uint64_t PhysicalBytes();
    /// Bytes of memory that a process can take now without pushing others out
    /// (MemAvailable on Linux, the available physical memory on Windows; the
    /// physical memory where the system tells nothing better; 0 when unknown).
    static std::uint64_t AvailableBytes();
    /// The process's address-space limit in bytes (0 when there is none).
    static std::uint64_t AddressSpaceLimit();

    // ---- Signals

    /// Makes a closed pipe and an exceeded file-size limit failed writes
    /// instead of deaths, and makes an interrupt, termination or hang-up first
    /// clean up the files registered below, then end the process by that same
    /// signal. A signal the process was started with ignored stays ignored.
    static void PrepareSignals();
    /// Registers a file that a fatal signal removes (a temporary or freshly
    /// created output). Returns a handle for Unregister, or -1 when the table is
    /// full (the file is then simply not cleaned up on a signal).
    static int RegisterRemoval(const std::string& name);
    /// Registers a file that a fatal signal cuts back to `length` bytes (an
    /// appended output). -1 when the table is full or the file cannot be opened.
    static int RegisterCut(const std::string& name, std::uint64_t length);
    /// Registers the undoing of a replacement: a fatal signal renames `backup`
    /// back to `target` (then removes `backup`, should both be one file
    /// already). -1 when the table is full.
    static int RegisterRestore(const std::string& backup, const std::string& target);
    /// Registers the earlier content of a file written in place: a fatal signal
    /// empties the file and writes the `size` bytes at `data` back (the bytes
    /// must stay valid until Unregister). -1 when the table is full or the
    /// file cannot be opened.
    static int RegisterRewrite(const std::string& name, const void* data, std::size_t size);
    /// Forgets a registration; -1 is ignored.
    static void Unregister(int handle);
    /// Holds the fatal signals back until ReleaseSignals (not nested), for steps
    /// that must not be cut in two.
    static void HoldSignals();
    static void ReleaseSignals();
    /// Every file of the run is in place: from now on a fatal signal (one held
    /// until now included) ends the process with status 0, as the run did its
    /// work.
    static void EndSignalsAsDone();

    // ---- Files

    /// Status of `name`, links followed; false (and exists == false) when it
    /// cannot be had.
    static bool Status(const std::string& name, SFileStatus& status);
    /// Both names exist and are the same file (same device and inode, or the
    /// same volume and file index), whatever their spelling.
    static bool SameFile(const std::string& a, const std::string& b);
    /// Sets `end` to the name that a chain of symbolic links at `name` ends in
    /// (`name` itself when it is no link). The end need not exist. False when
    /// the chain loops or is longer than the system follows.
    static bool ResolveLinks(const std::string& name, std::string& end);

    enum class ETempFile {
        Made,     ///< the temporary file exists
        NoSpace,  ///< the disk or the quota is full: a write error
        Refused   ///< the folder takes no new file (no right to, say)
    };
    /// Creates a new, empty file of its own in the folder of `finalName`, with
    /// `permissions` (or, when negative, what a newly created file gets), sets
    /// `tempName` to it and registers it for removal on a fatal signal (with no
    /// gap between the two; `handle` as RegisterRemoval gives it). Its name is
    /// ".NAME.XXXXXX.tmp" (NAME the final name's last part, XXXXXX six hex
    /// digits).
    static ETempFile CreateTempFileNextTo(const std::string& finalName, int permissions, std::string& tempName,
                                          int& handle);
    /// Keeps the file at `target` under a new hidden name in its folder
    /// (".NAME.XXXXXX.old"): a second link to it, or where the file system
    /// makes none, the file renamed. Sets `backup`; false when neither works.
    static bool KeepAside(const std::string& target, std::string& backup);
    /// Whether a rename over `name` is refused although the file may be
    /// written: it lies in a sticky folder and belongs neither to this process
    /// nor to the folder's owner (and the process has no right to override).
    static bool RenameRefusedInStickyFolder(const std::string& name);
    /// An exclusive lock on the file for cooperating runs, waited for; held
    /// until Unlock. Returns a handle, or -1 when the file cannot be locked.
    static int Lock(const std::string& name);
    static void Unlock(int handle);
    /// Renames `from` to `to`, replacing a file that stands at `to` in one step.
    static bool RenameOver(const std::string& from, const std::string& to);
    /// Whether the file locked under `handle` (from Lock) is still the file
    /// that `name` leads to: a run that held the lock before may have removed
    /// the file it made.
    static bool LockedFileIsNamed(int handle, const std::string& name);
    /// Whether following the links of `name` (in its folders too) passes a
    /// link in a sticky, world-writable folder that belongs neither to the
    /// user running the program nor to the folder's owner: another user's
    /// link there is never followed, whatever the system itself enforces.
    static bool PassesForeignLink(const std::string& name);
    /// The largest file the process may write, in bytes (0 when there is no
    /// limit).
    static std::uint64_t FileSizeLimit();
    /// Cuts or extends the file to `length` bytes.
    static bool Truncate(const std::string& name, std::uint64_t length);
    /// Removes a file; false when it could not.
    static bool Remove(const std::string& name);
    /// The characters that separate the folders of a path: "/", and also "\"
    /// on Windows.
    static const char* PathSeparators();

    // ---- Descriptors and standard streams

    /// Makes sure descriptors 0, 1 and 2 are open, so that no file the run
    /// opens becomes standard input, output or error. A closed one gets the
    /// null device, opened the one way that fails as the closed descriptor
    /// did (input for writing only, output and error for reading only).
    static void OpenStandardDescriptors();
    /// The descriptor that `name` stands for: /dev/stdin, /dev/stdout,
    /// /dev/stderr, /dev/fd/N or /proc/self/fd/N, or a chain of links that
    /// passes one of them. -1 for any other name (always on Windows).
    static int DescriptorOfName(const std::string& name);
    /// Whether `descriptor` is open, and was not closed when the program
    /// started (OpenStandardDescriptors only fills the place).
    static bool DescriptorIsOpen(int descriptor);
    /// Whether writing `name` would write the program's standard input: it
    /// stands for descriptor 0, or is the regular file that descriptor 0 reads.
    static bool IsStandardInput(const std::string& name);
    /// Writes all `size` bytes to the open descriptor at its own position and
    /// in its own mode; false when a write fails.
    static bool WriteToDescriptor(int descriptor, const char* data, std::size_t size);

    /// Raw bytes pass standard output/input unchanged (no line-end
    /// translation). Nothing to do on POSIX.
    static void SetBinaryStdout();
    static void SetBinaryStdin();
};
