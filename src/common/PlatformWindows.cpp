#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/Platform.h"

namespace {

// Names reach the program as the C runtime's narrow strings (the ANSI code
// page), the same as the file streams read them; the wide API gets them
// converted from that code page.
std::wstring Wide(const std::string& name)
{
    if (name.empty())
        return std::wstring();
    const int length = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), &wide[0], length);
    return wide;
}

// ---- The files a fatal signal cleans up (see PlatformPosix.cpp). The console
// runs the interrupt handler on a thread of its own, so a slot's kind is the
// last thing written when it is filled.
enum ECleanup : int { kFree = 0, kRemove = 1, kCut = 2, kRestore = 3, kRewrite = 4 };

struct SCleanupSlot {
    volatile std::sig_atomic_t kind = kFree;
    wchar_t* name = nullptr;
    wchar_t* target = nullptr;  ///< kRestore: where `name` goes back to
    int descriptor = -1;
    long long length = 0;
    const char* data = nullptr;  ///< kRewrite: the earlier content, `length` bytes
};

SCleanupSlot g_cleanup[16];

const int kFatalSignals[] = {SIGINT, SIGTERM, SIGBREAK};

// Set once every file of the run is in place (see PlatformPosix.cpp).
volatile std::sig_atomic_t g_runDone = 0;

extern "C" void CleanUpAndDie(int signalNumber)
{
    if (g_runDone)
        std::_Exit(0);
    // Backwards: later steps are undone first.
    for (int i = static_cast<int>(sizeof g_cleanup / sizeof g_cleanup[0]) - 1; i >= 0; --i) {
        SCleanupSlot& slot = g_cleanup[i];
        const std::sig_atomic_t kind = slot.kind;
        if (kind == kRemove) {
            DeleteFileW(slot.name);
        } else if (kind == kCut) {
            (void)_chsize_s(slot.descriptor, slot.length);
        } else if (kind == kRestore) {
            MoveFileExW(slot.name, slot.target, MOVEFILE_REPLACE_EXISTING);
            DeleteFileW(slot.name);
        } else if (kind == kRewrite && _chsize_s(slot.descriptor, 0) == 0 &&
                   _lseeki64(slot.descriptor, 0, SEEK_SET) == 0) {
            long long done = 0;
            while (done < slot.length) {
                const unsigned chunk = static_cast<unsigned>(std::min<long long>(slot.length - done, 1 << 30));
                const int n = _write(slot.descriptor, slot.data + done, chunk);
                if (n <= 0)
                    break;
                done += n;
            }
        }
    }
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

wchar_t* WideCopy(const std::string& name)
{
    const std::wstring wide = Wide(name);
    wchar_t* copy = static_cast<wchar_t*>(std::malloc((wide.size() + 1) * sizeof(wchar_t)));
    if (copy != nullptr)
        std::memcpy(copy, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    return copy;
}

int FillSlot(ECleanup kind, const std::string& name, int descriptor, long long length, const std::string& target = "",
             const char* data = nullptr)
{
    for (int i = 0; i < static_cast<int>(sizeof g_cleanup / sizeof g_cleanup[0]); ++i) {
        SCleanupSlot& slot = g_cleanup[i];
        if (slot.kind != kFree)
            continue;
        wchar_t* copy = WideCopy(name);
        wchar_t* targetCopy = WideCopy(target);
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
        std::atomic_thread_fence(std::memory_order_seq_cst);
        slot.kind = kind;
        return i;
    }
    return -1;
}

std::string FolderOf(const std::string& name)
{
    const std::size_t end = name.find_last_of("/\\:");
    if (end == std::string::npos)
        return "";
    return name.substr(0, end + 1);
}

// Tries hidden names ".BASE.XXXXXX<ending>" next to `finalName` until `make`
// takes one (returns ERROR_SUCCESS) or fails otherwise (its error code).
template <typename FMake>
DWORD MakeHiddenName(const std::string& finalName, const char* ending, std::string& made, FMake make)
{
    const std::string folder = FolderOf(finalName);
    const std::string base = finalName.substr(folder.size());
    static unsigned s_counter = 0;
    const unsigned long seed = GetCurrentProcessId() * 2654435761UL ^ GetTickCount();
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%06lx%s", (seed + s_counter++ * 7919UL) & 0xFFFFFFUL, ending);
        const std::string candidate = folder + "." + base + suffix;
        error = make(candidate);
        if (error == ERROR_SUCCESS) {
            made = candidate;
            return error;
        }
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return error;
    }
    return error;
}

// The open files that Lock holds, by handle number.
HANDLE g_locks[8] = {};

}  // namespace

void* CPlatform::AllocatePages(std::size_t bytes)
{
    // Committed pages read as zero and are only backed when first touched.
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void CPlatform::FreePages(void* block, std::size_t /*bytes*/)
{
    if (block != nullptr)
        VirtualFree(block, 0, MEM_RELEASE);
}

std::uint64_t CPlatform::PhysicalBytes()
{
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return 0;
    return static_cast<std::uint64_t>(status.ullTotalPhys);
}

std::uint64_t CPlatform::AvailableBytes()
{
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return 0;
    return static_cast<std::uint64_t>(status.ullAvailPhys);
}

std::uint64_t CPlatform::AddressSpaceLimit()
{
    return 0;  // no per-process limit to respect
}

void CPlatform::PrepareSignals()
{
    // Windows has neither SIGPIPE nor SIGXFSZ: a failed write is an error return.
    for (int signalNumber : kFatalSignals) {
        const auto previous = signal(signalNumber, CleanUpAndDie);
        if (previous == SIG_IGN)
            signal(signalNumber, SIG_IGN);  // started ignored: keep it so
    }
}

int CPlatform::RegisterRemoval(const std::string& name)
{
    return FillSlot(kRemove, name, -1, 0);
}

int CPlatform::RegisterCut(const std::string& name, std::uint64_t length)
{
    const int descriptor = _wopen(Wide(name).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (descriptor < 0)
        return -1;
    const int handle = FillSlot(kCut, name, descriptor, static_cast<long long>(length));
    if (handle < 0)
        _close(descriptor);
    return handle;
}

int CPlatform::RegisterRestore(const std::string& backup, const std::string& target)
{
    return FillSlot(kRestore, backup, -1, 0, target);
}

int CPlatform::RegisterRewrite(const std::string& name, const void* data, std::size_t size)
{
    const int descriptor = _wopen(Wide(name).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (descriptor < 0)
        return -1;
    const int handle =
        FillSlot(kRewrite, name, descriptor, static_cast<long long>(size), "", static_cast<const char*>(data));
    if (handle < 0)
        _close(descriptor);
    return handle;
}

// The console's handler runs on a thread of its own and cannot be held back;
// the steps it could cut in two are each undone by what it runs.
void CPlatform::HoldSignals() {}

void CPlatform::ReleaseSignals() {}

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
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if ((kind == kCut || kind == kRewrite) && slot.descriptor >= 0)
        _close(slot.descriptor);
    slot.descriptor = -1;
}

bool CPlatform::Status(const std::string& name, SFileStatus& status)
{
    status = SFileStatus();
    const std::wstring wide = Wide(name);
    struct _stat64 st;
    if (_wstat64(wide.c_str(), &st) != 0)
        return false;
    status.exists = true;
    status.regular = (st.st_mode & _S_IFMT) == _S_IFREG;
    status.size = status.regular ? static_cast<std::uint64_t>(st.st_size) : 0;
    status.permissions = static_cast<unsigned>(st.st_mode & 0777);
    // The identity: volume serial number and file index. Folders need the
    // backup-semantics flag to be opened at all.
    HANDLE file = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileInformationByHandle(file, &info)) {
            status.device = info.dwVolumeSerialNumber;
            status.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        }
        CloseHandle(file);
    }
    return true;
}

bool CPlatform::SameFile(const std::string& a, const std::string& b)
{
    SFileStatus first, second;
    return Status(a, first) && Status(b, second) && (first.file != 0 || first.device != 0) &&
           first.device == second.device && first.file == second.file;
}

bool CPlatform::ResolveLinks(const std::string& name, std::string& end)
{
    end = name;  // the files are replaced by name; links are left to the system
    return true;
}

CPlatform::ETempFile CPlatform::CreateTempFileNextTo(const std::string& finalName, int /*permissions*/,
                                                     std::string& tempName, int& handle)
{
    const DWORD error = MakeHiddenName(finalName, ".tmp", tempName, [&](const std::string& candidate) -> DWORD {
        HANDLE file =
            CreateFileW(Wide(candidate).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return GetLastError();
        CloseHandle(file);
        handle = RegisterRemoval(candidate);
        return ERROR_SUCCESS;
    });
    if (error == ERROR_SUCCESS)
        return ETempFile::Made;
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ETempFile::NoSpace : ETempFile::Refused;
}

bool CPlatform::KeepAside(const std::string& target, std::string& backup)
{
    const DWORD error = MakeHiddenName(target, ".old", backup, [&](const std::string& candidate) -> DWORD {
        if (CreateHardLinkW(Wide(candidate).c_str(), Wide(target).c_str(), nullptr))
            return ERROR_SUCCESS;
        const DWORD linkError = GetLastError();
        if (linkError == ERROR_ALREADY_EXISTS || linkError == ERROR_FILE_EXISTS)
            return linkError;
        // No hard links on this volume (FAT): move the file itself aside.
        return MoveFileExW(Wide(target).c_str(), Wide(candidate).c_str(), 0) ? ERROR_SUCCESS : GetLastError();
    });
    return error == ERROR_SUCCESS;
}

bool CPlatform::RenameRefusedInStickyFolder(const std::string& /*name*/)
{
    return false;  // no sticky folders
}

int CPlatform::Lock(const std::string& name)
{
    for (int i = 0; i < static_cast<int>(sizeof g_locks / sizeof g_locks[0]); ++i) {
        if (g_locks[i] != nullptr)
            continue;
        HANDLE file =
            CreateFileW(Wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return -1;
        // Windows locks are binding on every handle: the byte locked is one
        // far past any data, so the run's own writes are never held up.
        OVERLAPPED where = {};
        where.Offset = 0xFFFFFFFEu;
        where.OffsetHigh = 0x7FFFFFFFu;
        if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &where)) {
            CloseHandle(file);
            return -1;
        }
        g_locks[i] = file;
        return i;
    }
    return -1;
}

void CPlatform::Unlock(int handle)
{
    if (handle < 0 || handle >= static_cast<int>(sizeof g_locks / sizeof g_locks[0]) || g_locks[handle] == nullptr)
        return;
    CloseHandle(g_locks[handle]);  // closing the handle releases its lock
    g_locks[handle] = nullptr;
}

bool CPlatform::LockedFileIsNamed(int /*handle*/, const std::string& /*name*/)
{
    // The run's own stream holds the file open without delete sharing, so
    // no other run can remove it meanwhile.
    return true;
}

bool CPlatform::PassesForeignLink(const std::string& /*name*/)
{
    return false;  // no sticky folders
}

std::uint64_t CPlatform::FileSizeLimit()
{
    return 0;  // no per-process limit
}

bool CPlatform::RenameOver(const std::string& from, const std::string& to)
{
    return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool CPlatform::Truncate(const std::string& name, std::uint64_t length)
{
    HANDLE file = CreateFileW(Wide(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(length);
    const bool done = SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return done;
}

bool CPlatform::Remove(const std::string& name)
{
    return DeleteFileW(Wide(name).c_str()) != 0;
}

const char* CPlatform::PathSeparators()
{
    return "/\\";
}

// The C runtime keeps descriptors 0, 1 and 2 for the standard streams even
// when the process was started without them, so no file can take their place.
void CPlatform::OpenStandardDescriptors() {}

// There are no names for open descriptors.
int CPlatform::DescriptorOfName(const std::string& /*name*/)
{
    return -1;
}

bool CPlatform::DescriptorIsOpen(int /*descriptor*/)
{
    return false;
}

bool CPlatform::IsStandardInput(const std::string& /*name*/)
{
    return false;
}

bool CPlatform::WriteToDescriptor(int descriptor, const char* data, std::size_t size)
{
    while (size > 0) {
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
        const int n = _write(descriptor, data, chunk);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void CPlatform::SetBinaryStdout()
{
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

void CPlatform::SetBinaryStdin()
{
    _setmode(_fileno(stdin), _O_BINARY);
}
