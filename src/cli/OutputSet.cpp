#include "cli/OutputSet.h"

#include "cli/OutputFile.h"
#include "common/Exceptions.h"
#include "common/Platform.h"

struct COutputSet::SEntry {
    explicit SEntry(const std::string& fileName) : name(fileName), stream(nullptr) {}
    std::string name;
    COutputFile file;
    std::ostream stream;
};

COutputSet::COutputSet() = default;

// Files not committed roll back as they go, the last opened first.
COutputSet::~COutputSet()
{
    while (!m_entries.empty())
        m_entries.pop_back();
}

std::ostream& COutputSet::Open(const std::string& name, bool text, bool append)
{
    m_entries.push_back(std::make_unique<SEntry>(name));
    SEntry& entry = *m_entries.back();
    switch (entry.file.Open(name, text, append)) {
    case COutputFile::EOpen::Opened:
        break;
    case COutputFile::EOpen::NoSpace:
    case COutputFile::EOpen::Refused:
        m_entries.pop_back();
        throw CWriteException(FileDestination(name));
    case COutputFile::EOpen::Failed:
        m_entries.pop_back();
        throw CFileException(name);
    }
    entry.stream.rdbuf(entry.file.Buffer());
    return entry.stream;
}

std::string COutputSet::FileDestination(const std::string& name)
{
    return "file \"" + name + "\"";
}

void COutputSet::Commit()
{
    for (const std::unique_ptr<SEntry>& entry : m_entries) {
        if (!entry->stream.flush() || !entry->file.Finish())
            throw CWriteException(FileDestination(entry->name));
    }
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i]->file.PutInPlace())
            continue;
        for (std::size_t j = i; j-- > 0;)
            m_entries[j]->file.TakeBack();
        throw CWriteException(FileDestination(m_entries[i]->name));
    }
    // Letting the replaced files go is one step: a signal half-way would
    // leave some files new and the others without a way back.
    // Once they are gone the run is done: a signal held until then, or one
    // that comes later, ends it as the success it is.
    CPlatform::HoldSignals();
    for (const std::unique_ptr<SEntry>& entry : m_entries)
        entry->file.Settle();
    CPlatform::EndSignalsAsDone();
    CPlatform::ReleaseSignals();
}
