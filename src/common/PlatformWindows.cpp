#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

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
enum ECleanup : int { kFree = 0, kRemove = 1, kCut = 2 };

struct SCleanupSlot {
    volatile std::sig_atomic_t kind = kFree;
    wchar_t* name = nullptr;
    int descriptor = -1;
    long long length = 0;
};

SCleanupSlot g_cleanup[8];

const int kFatalSignals[] = {SIGINT, SIGTERM, SIGBREAK};

extern "C" void CleanUpAndDie(int signalNumber)
{
    for (SCleanupSlot& slot : g_cleanup) {
        const std::sig_atomic_t kind = slot.kind;
        if (kind == kRemove)
            DeleteFileW(slot.name);
        else if (kind == kCut)
            (void)_chsize_s(slot.descriptor, slot.length);
    }
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

int FillSlot(ECleanup kind, const std::string& name, int descriptor, long long length)
{
    const std::wstring wide = Wide(name);
    for (int i = 0; i < static_cast<int>(sizeof g_cleanup / sizeof g_cleanup[0]); ++i) {
        SCleanupSlot& slot = g_cleanup[i];
        if (slot.kind != kFree)
            continue;
        wchar_t* copy = static_cast<wchar_t*>(std::malloc((wide.size() + 1) * sizeof(wchar_t)));
        if (copy == nullptr)
            return -1;
        std::memcpy(copy, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
        std::free(slot.name);
        slot.name = copy;
        slot.descriptor = descriptor;
        slot.length = length;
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

void CPlatform::Unregister(int handle)
{
    if (handle < 0 || handle >= static_cast<int>(sizeof g_cleanup / sizeof g_cleanup[0]))
        return;
    SCleanupSlot& slot = g_cleanup[handle];
    const std::sig_atomic_t kind = slot.kind;
    slot.kind = kFree;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (kind == kCut && slot.descriptor >= 0)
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

std::string CPlatform::ResolveLinks(const std::string& name)
{
    return name;  // the files are replaced by name; links are left to the system
}

bool CPlatform::CreateTempFileNextTo(const std::string& finalName, int /*permissions*/, std::string& tempName,
                                     int& handle)
{
    const std::string folder = FolderOf(finalName);
    const std::string base = finalName.substr(folder.size());
    static unsigned s_counter = 0;
    const unsigned long seed = GetCurrentProcessId() * 2654435761UL ^ GetTickCount();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%06lx.tmp", (seed + s_counter++ * 7919UL) & 0xFFFFFFUL);
        const std::string candidate = folder + "." + base + suffix;
        HANDLE file =
            CreateFileW(Wide(candidate).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return false;
        }
        CloseHandle(file);
        handle = RegisterRemoval(candidate);
        tempName = candidate;
        return true;
    }
    return false;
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

void CPlatform::SetBinaryStdout()
{
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

void CPlatform::SetBinaryStdin()
{
    _setmode(_fileno(stdin), _O_BINARY);
}
