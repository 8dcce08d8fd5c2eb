// The files that one conversion run writes (the output, the preview, and any
// further file beside them), put in place together or not at all: every file
// is finished first, then each takes its name while the file it replaces is
// kept under a hidden name in its folder; when one cannot be put in place,
// or a fatal signal comes, the ones before it are put back, and only when
// all are in place are the replaced files let go. The run owns the set; the
// set owns its files and their streams.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

class COutputFile;

class COutputSet {
public:
    COutputSet();
    ~COutputSet();
    COutputSet(const COutputSet&) = delete;
    COutputSet& operator=(const COutputSet&) = delete;

    /// Opens `name` as one more file of the run (text or binary, replaced or
    /// appended to) and returns the stream to write it through, valid while
    /// the set lives. Throws CFileException(name) when it cannot be opened,
    /// CWriteException when there is no room for it or it may not be written
    /// (another user's link, a file-size limit), std::bad_alloc when a
    /// file written in place cannot be held to be put back.
    std::ostream& Open(const std::string& name, bool text, bool append);

    /// Puts every file in place, or none: throws CWriteException naming the
    /// first file that could not be written or put in place, with every file
    /// of the run as it was before. Once it returns, a fatal signal ends the
    /// process with status 0.
    void Commit();

    /// A file as write errors name it: file "NAME".
    static std::string FileDestination(const std::string& name);

private:
    struct SEntry;
    std::vector<std::unique_ptr<SEntry>> m_entries;
};
