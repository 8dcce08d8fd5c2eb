// A fresh directory under the system's temporary folder, removed with all it
// holds when the object goes away.
#pragma once

#include <set>
#include <string>

class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::string& Path() const { return m_path; }
    /// Path() + "/" + name.
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

/// The names in `folder` (hidden ones included).
std::set<std::string> Listing(const std::string& folder);

/// True when `path` names anything, a dangling symbolic link included.
bool FileExists(const std::string& path);

/// Makes a named pipe (POSIX only: false on Windows).
bool MakeFifo(const std::string& path);
