#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <vector>

#include "common/Platform.h"

namespace {

const std::size_t kHugePage = std::size_t{2} << 20;

// ---- The files a fatal signal cleans up.
//
// The handler may only make async-signal-safe calls, so everything it needs is
// prepared beforehand: the name as a C string of its own, and for a cut an open
// descriptor (ftruncate is safe, truncate by name is not). A slot's kind is
// written last when it is filled and first when it is emptied, so the handler
// never sees a half-filled slot.
enum ECleanup : int { kFree = 0, kRemove = 1, kCut = 2, kRestore = 3, kRewrite = 4 };

struct SCleanupSlot {
    volatile std::sig_atomic_t kind = kFree;
    char* name = nullptr;
    char* target = nullptr;  ///< kRestore: where `name` goes back to
    int descriptor = -1;
    off_t length = 0;
    const char* data = nullptr;  ///< kRewrite: the earlier content, `length` bytes
};

// A run has a few outputs, each with a temporary file and its replaced file
// (four files: sixteen slots leave room to spare).
SCleanupSlot g_cleanup[16];

const int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Set once every file of the run is in place: a fatal signal then ends the
// process as a finished run.
volatile std::sig_atomic_t g_runDone = 0;

// Bit n set: descriptor n (0, 1 or 2) was closed when the program started and
// holds the null device only to keep its place.
int g_filledAtStart = 0;

void RewriteFrom(int descriptor, const char* data, off_t length)
{
    if (ftruncate(descriptor, 0) != 0)
        return;
    off_t done = 0;
    while (done < length) {
        const ssize_t n = pwrite(descriptor, data + done, static_cast<std::size_t>(length - done), done);
        if (n <= 0 && errno != EINTR)
            return;
        if (n > 0)
            done += n;
    }
}

extern "C" void CleanUpAndDie(int signalNumber)
{
    // Nothing is left to undo: the files are the new ones, and the status
    // says so.
    if (g_runDone)
        _exit(0);
    // Later registrations undo later steps: going backwards puts the files
    // back in the order opposite to the one they were put in place.
    for (int i = static_cast<int>(sizeof g_cleanup / sizeof g_cleanup[0]) - 1; i >= 0; --i) {
        SCleanupSlot& slot = g_cleanup[i];
        const std::sig_atomic_t kind = slot.kind;
        if (kind == kRemove) {
            unlink(slot.name);
        } else if (kind == kCut) {
            (void)ftruncate(slot.descriptor, slot.length);
        } else if (kind == kRestore) {
            // Where the rename had not happened yet, both names are one file:
            // rename then does nothing, and the unlink drops the extra name.
            rename(slot.name, slot.target);
            unlink(slot.name);
        } else if (kind == kRewrite) {
            RewriteFrom(slot.descriptor, slot.data, slot.length);
        }
    }
    // Die of the same signal, so the caller sees what really happened: with
    // the default action back, the signal raised here is delivered as soon as
    // the handler returns and the signal is unblocked again.
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

int FillSlot(ECleanup kind, const std::string& name, int descriptor, off_t length, const std::string& target = "",
             const char* data = nullptr)
{
    for (int i = 0; i < static_cast<int>(sizeof g_cleanup / sizeof g_cleanup[0]); ++i) {
        SCleanupSlot& slot = g_cleanup[i];
        if (slot.kind != kFree)
            continue;
        char* copy = strdup(name.c_str());
        char* targetCopy = strdup(target.c_str());
        if (copy == nullptr || targetCopy == nullptr) {
            std::free(copy);
            std::free(targetCopy);
            return -1;
        }
        std::free(slot.name);
        std::free(slot.target);
        slot.name = copy;
        slot.target = targetCopy;
        slot.descriptor = descriptor;
        slot.length = length;
        slot.data = data;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slot.kind = kind;
        return i;
    }
    return -1;
}

std::string FolderOf(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        return "";
    return name.substr(0, slash + 1);
}

// Sets `next` to where the symbolic link `current` points (relative to the
// link's folder when the link is relative); false when `current` is no link.
bool NextInChain(const std::string& current, std::string& next)
{
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    for (;;) {
        const ssize_t length = readlink(current.c_str(), target.data(), target.size());
        if (length < 0)
            return false;
        if (static_cast<std::size_t>(length) < target.size()) {
            const std::string pointsTo(target.data(), static_cast<std::size_t>(length));
            next = (!pointsTo.empty() && pointsTo[0] == '/') ? pointsTo : FolderOf(current) + pointsTo;
            return true;
        }
        target.resize(target.size() * 2);  // the link grew meanwhile
    }
}

std::string RealFolder(const std::string& folder)
{
    char* real = realpath(folder.empty() ? "." : folder.c_str(), nullptr);
    if (real == nullptr)
        return std::string();
    const std::string resolved(real);
    std::free(real);
    return resolved;
}

// The descriptor that `name` itself names (its links not followed): one of
// the three standard names, or a number in the process's own folder of
// descriptors, however that folder is reached. -1 otherwise.
int DescriptorNamed(const std::string& name)
{
    const char* const standard[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
    for (int descriptor = 0; descriptor < 3; ++descriptor) {
        if (name == standard[descriptor])
            return descriptor;
    }
    const std::string folder = FolderOf(name);
    const std::string number = name.substr(folder.size());
    if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const std::string real = RealFolder(folder);
    if (real.empty())
        return -1;
    for (const char* own : {"/proc/self/fd", "/dev/fd", "/proc/thread-self/fd"}) {
        if (real == RealFolder(own))
            return std::atoi(number.c_str());
    }
    return -1;
}

// The parts of a path between its slashes, last first (so that the next to
// walk is at the back).
void PushParts(const std::string& path, std::vector<std::string>& pending)
{
    std::size_t end = path.size();
    while (end > 0) {
        const std::size_t slash = path.rfind('/', end - 1);
        const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
        if (end > begin)
            pending.push_back(path.substr(begin, end - begin));
        if (slash == std::string::npos)
            break;
        end = slash;
    }
}

sigset_t FatalSignalSet()
{
    sigset_t fatal;
    sigemptyset(&fatal);
    for (int signalNumber : kFatalSignals)
        sigaddset(&fatal, signalNumber);
    return fatal;
}

sigset_t g_heldMask;

// Tries hidden names ".BASE.XXXXXX<ending>" in the folder of `finalName`
// until `make` takes one (returns 0) or fails otherwise (returns its errno).
// A final name near the system's length limit has no room for the hidden
// decoration: a short name of the program's own still is a file of that
// folder, which is all a rename needs.
template <typename FMake>
int MakeHiddenName(const std::string& finalName, const char* ending, std::string& made, FMake make)
{
    const std::string folder = FolderOf(finalName);
    std::string base = finalName.substr(folder.size());
    // The pid and a counter make a name unlikely to be taken; `make` makes
    // sure it is this run's alone.
    static unsigned s_counter = 0;
    const unsigned long seed =
        static_cast<unsigned long>(getpid()) * 2654435761UL ^ static_cast<unsigned long>(std::time(nullptr));
    int error = EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%06lx%s", (seed + s_counter++ * 7919UL) & 0xFFFFFFUL, ending);
        const std::string candidate = folder + "." + base + suffix;
        error = make(candidate);
        if (error == 0) {
            made = candidate;
            return 0;
        }
        if (error == ENAMETOOLONG && base != "bitloom") {
            base = "bitloom";
            continue;
        }
        if (error != EEXIST)
            return error;
    }
    return error;
}

}  // namespace

void* CPlatform::AllocatePages(std::size_t bytes)
{
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_POPULATE
    // A block below a huge page is a raster soon written whole: its pages
    // made present by the one call cost less than a page fault each.
    if (bytes < kHugePage)
        flags |= MAP_POPULATE;
#endif
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
#ifdef MADV_HUGEPAGE
    if (bytes >= kHugePage)
        madvise(block, bytes, MADV_HUGEPAGE);  // advice only: without it, normal pages serve
#endif
    return block;
}

void CPlatform::FreePages(void* block, std::size_t bytes)
{
    if (block != nullptr)
        munmap(block, bytes);
}

std::uint64_t CPlatform::PhysicalBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::uint64_t CPlatform::AvailableBytes()
{
    // What the kernel estimates can be had without swapping, page cache that
    // can be dropped included.
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kilobytes = 0;
    while (meminfo >> key >> kilobytes) {
        if (key == "MemAvailable:")
            return kilobytes * 1024;
        meminfo.ignore(256, '\n');
    }
    return PhysicalBytes();
}

std::uint64_t CPlatform::AddressSpaceLimit()
{
    struct rlimit space;
    if (getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY)
        return 0;
    return static_cast<std::uint64_t>(space.rlim_cur);
}

void CPlatform::PrepareSignals()
{
    // A reader that goes away (a closed pipe) and a file-size limit are failed
    // writes to report, not reasons to die silently.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);

    for (int signalNumber : kFatalSignals) {
        struct sigaction previous;
        if (sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;  // started ignored (nohup, a background job): keep it so
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = CleanUpAndDie;
        sigemptyset(&action.sa_mask);
        // The handler cleans the same table whichever signal comes: block the
        // others while it runs.
        for (int other : kFatalSignals)
            sigaddset(&action.sa_mask, other);
        sigaction(signalNumber, &action, nullptr);
    }
}

int CPlatform::RegisterRemoval(const std::string& name)
{
    return FillSlot(kRemove, name, -1, 0);
}

int CPlatform::RegisterCut(const std::string& name, std::uint64_t length)
{
    const int descriptor = open(name.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    const int handle = FillSlot(kCut, name, descriptor, static_cast<off_t>(length));
    if (handle < 0)
        close(descriptor);
    return handle;
}

int CPlatform::RegisterRestore(const std::string& backup, const std::string& target)
{
    return FillSlot(kRestore, backup, -1, 0, target);
}

int CPlatform::RegisterRewrite(const std::string& name, const void* data, std::size_t size)
{
    const int descriptor = open(name.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    const int handle =
        FillSlot(kRewrite, name, descriptor, static_cast<off_t>(size), "", static_cast<const char*>(data));
    if (handle < 0)
        close(descriptor);
    return handle;
}

void CPlatform::HoldSignals()
{
    const sigset_t fatal = FatalSignalSet();
    sigprocmask(SIG_BLOCK, &fatal, &g_heldMask);
}

void CPlatform::ReleaseSignals()
{
    sigprocmask(SIG_SETMASK, &g_heldMask, nullptr);
}

void CPlatform::EndSignalsAsDone()
{
    g_runDone = 1;
}

void CPlatform::Unregister(int handle)
{
    if (handle < 0 || handle >= static_cast<int>(sizeof g_cleanup / sizeof g_cleanup[0]))
        return;
    SCleanupSlot& slot = g_cleanup[handle];
    const std::sig_atomic_t kind = slot.kind;
    slot.kind = kFree;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if ((kind == kCut || kind == kRewrite) && slot.descriptor >= 0)
        close(slot.descriptor);
    slot.descriptor = -1;
    // The name stays allocated until the slot is filled again, so a handler
    // that read the kind just before it was cleared still finds a valid string.
}

bool CPlatform::Status(const std::string& name, SFileStatus& status)
{
    status = SFileStatus();
    struct stat st;
    if (stat(name.c_str(), &st) != 0)
        return false;
    status.exists = true;
    status.regular = S_ISREG(st.st_mode);
    status.size = status.regular ? static_cast<std::uint64_t>(st.st_size) : 0;
    status.permissions = static_cast<unsigned>(st.st_mode & 07777);
    status.device = static_cast<std::uint64_t>(st.st_dev);
    status.file = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

bool CPlatform::SameFile(const std::string& a, const std::string& b)
{
    SFileStatus first, second;
    return Status(a, first) && Status(b, second) && first.device == second.device && first.file == second.file;
}

bool CPlatform::ResolveLinks(const std::string& name, std::string& end)
{
    std::string current = name;
    // As many links as the system itself follows before giving up (ELOOP).
    for (int hops = 0; hops <= 40; ++hops) {
        std::string next;
        if (!NextInChain(current, next)) {
            end = current;
            return true;
        }
        current = next;
    }
    return false;
}

bool CPlatform::PassesForeignLink(const std::string& name)
{
    // The walk the system makes, part by part, each link replaced by what it
    // points to and judged in the folder it stands in. `resolved` holds no
    // link; "" is the root.
    std::string resolved;
    if (name.empty() || name[0] != '/') {
        resolved = RealFolder(".");
        if (resolved.empty())
            return false;
    }
    if (resolved == "/")
        resolved.clear();
    std::vector<std::string> pending;
    PushParts(name, pending);
    const uid_t self = geteuid();
    int links = 0;
    while (!pending.empty()) {
        const std::string part = pending.back();
        pending.pop_back();
        if (part == ".")
            continue;
        if (part == "..") {
            resolved.erase(std::min(resolved.size(), resolved.rfind('/')));
            continue;
        }
        const std::string candidate = resolved + "/" + part;
        struct stat st;
        if (lstat(candidate.c_str(), &st) != 0)
            return false;  // the rest is made, not followed
        if (!S_ISLNK(st.st_mode)) {
            resolved = candidate;
            continue;
        }
        struct stat folder;
        if (stat(resolved.empty() ? "/" : resolved.c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
            (folder.st_mode & S_IWOTH) != 0 && st.st_uid != self && st.st_uid != folder.st_uid)
            return true;
        std::string target;
        if (++links > 40 || !NextInChain(candidate, target))
            return false;  // a loop fails to open on its own
        if (target[0] == '/')
            resolved.clear();
        else
            target = target.substr(FolderOf(candidate).size());
        PushParts(target, pending);
    }
    return false;
}

CPlatform::ETempFile CPlatform::CreateTempFileNextTo(const std::string& finalName, int permissions,
                                                     std::string& tempName, int& handle)
{
    const mode_t mode = permissions < 0 ? 0666 : static_cast<mode_t>(permissions);
    const int error = MakeHiddenName(finalName, ".tmp", tempName, [&](const std::string& candidate) {
        // No signal between making the file and registering it.
        HoldSignals();
        const int descriptor = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        const int openError = errno;
        if (descriptor >= 0) {
            handle = RegisterRemoval(candidate);
            // The umask applies to a new file only; a replaced file keeps its bits.
            if (permissions >= 0)
                (void)fchmod(descriptor, mode);
            close(descriptor);
        }
        ReleaseSignals();
        return descriptor >= 0 ? 0 : openError;
    });
    if (error == 0)
        return ETempFile::Made;
    // A full disk or quota (blocks or inodes) is no reason to write in place:
    // the earlier file would be lost with nothing to show for it.
    return error == ENOSPC || error == EDQUOT ? ETempFile::NoSpace : ETempFile::Refused;
}

bool CPlatform::KeepAside(const std::string& target, std::string& backup)
{
    const int error = MakeHiddenName(target, ".old", backup, [&](const std::string& candidate) {
        if (link(target.c_str(), candidate.c_str()) == 0)
            return 0;
        const int linkError = errno;
        if (linkError == EEXIST || linkError == ENAMETOOLONG)
            return linkError;
        // No second link here (a file system without them, or a file that
        // the system protects from being linked): move the file itself aside,
        // never over a name that is taken.
        struct stat st;
        if (lstat(candidate.c_str(), &st) == 0)
            return EEXIST;
        return rename(target.c_str(), candidate.c_str()) == 0 ? 0 : errno;
    });
    return error == 0;
}

bool CPlatform::RenameRefusedInStickyFolder(const std::string& name)
{
    const std::string folder = FolderOf(name);
    struct stat folderStatus, fileStatus;
    if (stat(folder.empty() ? "." : folder.c_str(), &folderStatus) != 0 || (folderStatus.st_mode & S_ISVTX) == 0)
        return false;
    if (lstat(name.c_str(), &fileStatus) != 0)
        return false;
    const uid_t self = geteuid();
    return self != 0 && fileStatus.st_uid != self && folderStatus.st_uid != self;
}

int CPlatform::Lock(const std::string& name)
{
    int descriptor = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        descriptor = open(name.c_str(), O_WRONLY | O_CLOEXEC);  // a file that may only be written
    if (descriptor < 0)
        return -1;
    // flock, not fcntl: a lock of its own open file, which closing another
    // descriptor of the same file (the cleanup's) leaves in place.
    while (flock(descriptor, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(descriptor);
            return -1;
        }
    }
    return descriptor;
}

void CPlatform::Unlock(int handle)
{
    if (handle >= 0)
        close(handle);
}

bool CPlatform::LockedFileIsNamed(int handle, const std::string& name)
{
    struct stat locked, named;
    return fstat(handle, &locked) == 0 && stat(name.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
           locked.st_ino == named.st_ino;
}

std::uint64_t CPlatform::FileSizeLimit()
{
    struct rlimit size;
    if (getrlimit(RLIMIT_FSIZE, &size) != 0 || size.rlim_cur == RLIM_INFINITY)
        return 0;
    return static_cast<std::uint64_t>(size.rlim_cur);
}

bool CPlatform::RenameOver(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool CPlatform::Truncate(const std::string& name, std::uint64_t length)
{
    return truncate(name.c_str(), static_cast<off_t>(length)) == 0;
}

bool CPlatform::Remove(const std::string& name)
{
    return unlink(name.c_str()) == 0;
}

const char* CPlatform::PathSeparators()
{
    return "/";
}

void CPlatform::OpenStandardDescriptors()
{
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is this one, as those below it are open.
        const int filled = open("/dev/null", descriptor == 0 ? O_WRONLY : O_RDONLY);
        if (filled == descriptor)
            g_filledAtStart |= 1 << descriptor;
        else if (filled >= 0)
            close(filled);
    }
}

int CPlatform::DescriptorOfName(const std::string& name)
{
    std::string current = name;
    for (int hops = 0; hops <= 40; ++hops) {
        const int descriptor = DescriptorNamed(current);
        if (descriptor >= 0)
            return descriptor;
        std::string next;
        if (!NextInChain(current, next))
            return -1;
        current = next;
    }
    return -1;
}

bool CPlatform::DescriptorIsOpen(int descriptor)
{
    if (descriptor <= 2 && (g_filledAtStart & (1 << descriptor)) != 0)
        return false;
    return fcntl(descriptor, F_GETFD) != -1;
}

bool CPlatform::IsStandardInput(const std::string& name)
{
    if (DescriptorOfName(name) == 0)
        return true;
    struct stat input, named;
    return fstat(0, &input) == 0 && S_ISREG(input.st_mode) && stat(name.c_str(), &named) == 0 &&
           named.st_dev == input.st_dev && named.st_ino == input.st_ino;
}

bool CPlatform::WriteToDescriptor(int descriptor, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(descriptor, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void CPlatform::SetBinaryStdout() {}

void CPlatform::SetBinaryStdin() {}
