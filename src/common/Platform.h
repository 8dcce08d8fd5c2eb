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
    /// Forgets a registration; -1 is ignored.
    static void Unregister(int handle);

    // ---- Files

    /// Status of `name`, links followed; false (and exists == false) when it
    /// cannot be had.
    static bool Status(const std::string& name, SFileStatus& status);
    /// Both names exist and are the same file (same device and inode, or the
    /// same volume and file index), whatever their spelling.
    static bool SameFile(const std::string& a, const std::string& b);
    /// The name that a chain of symbolic links at `name` ends in (`name` itself
    /// when it is no link). The end need not exist.
    static std::string ResolveLinks(const std::string& name);
    /// Creates a new, empty file of its own in the folder of `finalName`, with
    /// `permissions` (or, when negative, what a newly created file gets), sets
    /// `tempName` to it and registers it for removal on a fatal signal (with no
    /// gap between the two; `handle` as RegisterRemoval gives it). False when
    /// none can be made there.
    static bool CreateTempFileNextTo(const std::string& finalName, int permissions, std::string& tempName, int& handle);
    /// Renames `from` to `to`, replacing a file that stands at `to` in one step.
    static bool RenameOver(const std::string& from, const std::string& to);
    /// Cuts or extends the file to `length` bytes.
    static bool Truncate(const std::string& name, std::uint64_t length);
    /// Removes a file; false when it could not.
    static bool Remove(const std::string& name);
    /// The characters that separate the folders of a path: "/", and also "\"
    /// on Windows.
    static const char* PathSeparators();

    // ---- Standard streams

    /// Raw bytes pass standard output/input unchanged (no line-end
    /// translation). Nothing to do on POSIX.
    static void SetBinaryStdout();
    static void SetBinaryStdin();
};
