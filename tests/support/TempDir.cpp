/*
 * Gives each object a newly created folder, deleted by its destructor, and offers helpers for a
 * folder's entries. The call that creates the folder also claims its name, so test processes
 * running side by side do not share one.
 */
#include "support/TempDir.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

CTempDir::CTempDir()
{
#ifdef _WIN32
    // No mkdtemp: try names from the clock until one is new.
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    auto seed = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
        // Attempt 0 tries the seed itself, attempt 2 the seed plus 15838. A name already taken
        // makes create_directory return false, which leaves m_path empty and the loop going.
        const std::filesystem::path candidate = base / ("bitloom-test-" + std::to_string(seed + attempt * 7919));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec))
            m_path = candidate.string();
    }
    if (m_path.empty())
        throw std::runtime_error("cannot make a temporary folder");
#else
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/bitloom-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it gets a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = buffer.data();
#endif
}

CTempDir::~CTempDir()
{
    // With an error_code a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::set<std::string> Listing(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    // symlink_status looks at the link itself, not at its target.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

bool MakeFifo(const std::string& path)
{
#ifdef _WIN32
    (void)path;
    return false;
#else
    return mkfifo(path.c_str(), 0600) == 0;
#endif
}
