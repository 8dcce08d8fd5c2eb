#include "cli/OutputFile.h"

#include <cstdio>

#include "common/Platform.h"

COutputFile::COutputFile()
    : m_mode(EMode::Direct),
      m_cleanup(-1),
      m_emptyCleanup(-1),
      m_undoCleanup(-1),
      m_lock(-1),
      m_existedAsRegular(false),
      m_finished(false),
      m_placed(false),
      m_committed(false),
      m_previousLength(0)
{
}

COutputFile::~COutputFile()
{
    if (m_placed)
        TakeBack();
    else if ((m_stream.is_open() || m_finished) && !m_committed)
        RollBack();
    CPlatform::Unlock(m_lock);
}

std::string COutputFile::ChooseName(const std::string& inputName, const std::string& requested)
{
    // Writing over the picture being converted is never what was meant, in
    // whatever spelling it is named.
    if (requested.empty() || requested == inputName || CPlatform::SameFile(requested, inputName))
        return inputName + ".out";
    return requested;
}

std::streambuf* COutputFile::Buffer()
{
    if (m_mode == EMode::Descriptor)
        return &m_descriptor;
    return m_stream.rdbuf();
}

COutputFile::EOpen COutputFile::Open(const std::string& name, bool text, bool append)
{
    // In a folder that anyone may add to, a link belongs to whoever made it:
    // following another user's would write wherever that user chose.
    if (CPlatform::PassesForeignLink(name))
        return EOpen::Refused;
    // /dev/stdout and its kind name a descriptor the shell opened, at its own
    // position and in its own mode: the file behind it is not this run's to
    // empty or replace.
    const int descriptor = CPlatform::DescriptorOfName(name);
    if (descriptor >= 0) {
        if (!CPlatform::DescriptorIsOpen(descriptor))
            return EOpen::Failed;
        m_mode = EMode::Descriptor;
        m_target = name;
        m_written = name;
        m_descriptor.Attach(descriptor);
        return EOpen::Opened;
    }
    // A name that leads to no regular file (a pipe, a terminal) is written as
    // it is; its links may end in names such as "pipe:[N]".
    SFileStatus before;
    if (CPlatform::Status(name, before) && !before.regular) {
        m_mode = EMode::Direct;
        m_target = name;
        m_written = name;
        return OpenStream(name, text, append) ? EOpen::Opened : EOpen::Failed;
    }
    if (!CPlatform::ResolveLinks(name, m_target))
        return EOpen::Failed;  // a link loop names no file
    m_written = m_target;
    CPlatform::Status(m_target, before);
    m_existedAsRegular = before.exists && before.regular;
    m_previousLength = m_existedAsRegular ? before.size : 0;

    if (append)
        return OpenAppended(text);

    // A replaced file keeps what it allowed, never setuid, setgid or sticky:
    // the bytes are this run's, and the new owner may be another.
    const int permissions = m_existedAsRegular ? static_cast<int>(before.permissions & 0777) : -1;
    std::string temp;
    CPlatform::ETempFile made = CPlatform::ETempFile::Refused;
    // A foreign file in a sticky folder cannot be renamed over, though it
    // may be written.
    if (!(m_existedAsRegular && CPlatform::RenameRefusedInStickyFolder(m_target)))
        made = CPlatform::CreateTempFileNextTo(m_target, permissions, temp, m_cleanup);
    if (made == CPlatform::ETempFile::NoSpace)
        return EOpen::NoSpace;
    if (made == CPlatform::ETempFile::Made) {
        // The file was just made, empty: opening it to append spares the
        // truncation, after which some file systems (ext4) write the data
        // out at close, in this run's time.
        if (OpenStream(temp, text, true)) {
            m_mode = EMode::Replace;
            m_written = temp;
            return EOpen::Opened;
        }
        CPlatform::Remove(temp);
        CPlatform::Unregister(m_cleanup);
        m_cleanup = -1;
    }
    return OpenInPlace(text);
}

COutputFile::EOpen COutputFile::OpenAppended(bool text)
{
    m_mode = EMode::Append;
    // Appending runs follow each other: the length is the one this run starts
    // from once the run before it is done. That run may have made the file
    // and removed it again on failing, after this run opened it: then the
    // file is opened anew, so that these bytes do not go to a removed file.
    for (int attempt = 0; attempt < 100; ++attempt) {
        SFileStatus before;
        CPlatform::Status(m_target, before);
        m_existedAsRegular = before.exists && before.regular;
        if (!OpenStream(m_target, text, true))
            return EOpen::Failed;
        m_lock = CPlatform::Lock(m_target);
        if (m_lock < 0) {
            m_stream.close();
            return EOpen::Failed;
        }
        if (!CPlatform::LockedFileIsNamed(m_lock, m_target)) {
            m_stream.close();
            CPlatform::Unlock(m_lock);
            m_lock = -1;
            continue;
        }
        // The stream is opened again under the lock: the file it reaches is
        // the locked one.
        m_stream.close();
        if (!OpenStream(m_target, text, true) || !CPlatform::Status(m_target, before)) {
            m_stream.close();
            return EOpen::Failed;
        }
        m_previousLength = before.size;
        m_existedAsRegular = m_existedAsRegular || before.size > 0;
        m_cleanup = m_existedAsRegular ? CPlatform::RegisterCut(m_target, m_previousLength)
                                       : CPlatform::RegisterRemoval(m_target);
        return EOpen::Opened;
    }
    return EOpen::Failed;
}

COutputFile::EOpen COutputFile::OpenInPlace(bool text)
{
    // No temporary file in that folder (no right to create one, say): write
    // in place, with the earlier content at hand to be written back.
    m_mode = EMode::InPlace;
    if (!m_existedAsRegular) {
        if (!OpenStream(m_target, text, false))
            return EOpen::Failed;
        m_cleanup = CPlatform::RegisterRemoval(m_target);
        // A folder that takes no new file usually lets none be removed
        // either: then emptying the file keeps a partial output from staying.
        m_emptyCleanup = CPlatform::RegisterCut(m_target, 0);
        return EOpen::Opened;
    }
    // Under a file-size limit that the earlier content passes, it could not
    // be written back after a failure: the file is not touched at all. A new
    // output that passes the limit fails to be written, and the earlier
    // content, which fits, goes back.
    const std::uint64_t limit = CPlatform::FileSizeLimit();
    if (limit != 0 && m_previousLength > limit)
        return EOpen::Refused;
    // Read all of it before anything is changed; what cannot be held stops
    // the run here.
    m_earlierGuard = CMemoryGuard(m_previousLength, 1);
    m_earlier.resize(static_cast<std::size_t>(m_previousLength));
    std::ifstream earlier(m_target, std::ios::binary);
    if (!earlier.read(m_earlier.data(), static_cast<std::streamsize>(m_earlier.size())) ||
        earlier.peek() != std::ifstream::traits_type::eof())
        return EOpen::Failed;  // unreadable, or grown meanwhile: it could not be put back
    earlier.close();
    // Opened without creating: a folder may protect a foreign file from
    // being created over (Linux's protected_regular), not from being written.
    if (!OpenStream(m_target, text, false, true))
        return EOpen::Failed;
    m_cleanup = CPlatform::RegisterRewrite(m_target, m_earlier.data(), m_earlier.size());
    if (!CPlatform::Truncate(m_target, 0)) {
        RollBack();
        return EOpen::Failed;
    }
    return EOpen::Opened;
}

bool COutputFile::OpenStream(const std::string& name, bool text, bool append, bool keep)
{
    std::ios::openmode mode = std::ios::out;
    if (append)
        mode |= std::ios::app;
    if (keep)
        mode |= std::ios::in;  // neither created nor emptied by the opening
    if (!text)
        mode |= std::ios::binary;
    m_stream.open(name, mode);
    if (!m_stream.is_open()) {
        CPlatform::Unregister(m_cleanup);
        m_cleanup = -1;
        return false;
    }
    return true;
}

bool COutputFile::Finish()
{
    if (m_mode == EMode::Descriptor) {
        m_finished = m_descriptor.Flush();
        return m_finished;
    }
    m_stream.flush();
    const bool written = static_cast<bool>(m_stream);
    m_stream.close();
    if (written && m_stream) {
        m_finished = true;
        return true;
    }
    RollBack();
    return false;
}

bool COutputFile::PutInPlace()
{
    if (!m_finished)
        return false;
    if (m_mode != EMode::Replace) {
        m_placed = true;
        return true;
    }
    SFileStatus now;
    const bool replacing = CPlatform::Status(m_target, now) && now.regular;
    // The way back is ready, and known to a signal, before the rename.
    CPlatform::HoldSignals();
    bool ready = !replacing || CPlatform::KeepAside(m_target, m_backup);
    if (ready)
        m_undoCleanup =
            replacing ? CPlatform::RegisterRestore(m_backup, m_target) : CPlatform::RegisterRemoval(m_target);
    CPlatform::ReleaseSignals();
    if (!ready || !CPlatform::RenameOver(m_written, m_target)) {
        if (replacing && ready) {
            m_placed = true;
            TakeBack();  // a file moved aside goes back
        } else {
            RollBack();
        }
        return false;
    }
    CPlatform::Unregister(m_cleanup);  // the temporary name is gone
    m_cleanup = -1;
    m_placed = true;
    return true;
}

void COutputFile::TakeBack()
{
    if (!m_placed)
        return;
    m_placed = false;
    if (m_mode != EMode::Replace) {
        m_finished = true;  // rolled back as a finished file
        RollBack();
        return;
    }
    if (!m_backup.empty()) {
        // Where the rename did not happen, both names are one file and the
        // rename does nothing.
        if (!CPlatform::RenameOver(m_backup, m_target))
            std::perror(m_target.c_str());
        CPlatform::Remove(m_backup);
        m_backup.clear();
    } else {
        CPlatform::Remove(m_target);
    }
    CPlatform::Remove(m_written);  // the temporary file, where it still is
    DropCleanups();
}

void COutputFile::Settle()
{
    if (!m_placed)
        return;
    CPlatform::Unregister(m_undoCleanup);
    m_undoCleanup = -1;
    if (!m_backup.empty())
        CPlatform::Remove(m_backup);
    m_backup.clear();
    m_placed = false;
    DropCleanups();
    m_committed = true;
}

bool COutputFile::WriteBackEarlier()
{
    std::fstream back(m_target, std::ios::in | std::ios::out | std::ios::binary);
    if (!back.is_open() || !CPlatform::Truncate(m_target, 0))
        return false;
    back.write(m_earlier.data(), static_cast<std::streamsize>(m_earlier.size()));
    back.flush();
    return static_cast<bool>(back);
}

void COutputFile::RollBack()
{
    m_finished = false;
    if (m_stream.is_open())
        m_stream.close();
    // What a fatal signal would do, done now; the registration goes last so
    // a signal in between repeats the same step.
    switch (m_mode) {
    case EMode::Direct:
    case EMode::Descriptor:
        break;
    case EMode::Replace:
        CPlatform::Remove(m_written);
        break;
    case EMode::InPlace:
    case EMode::Append: {
        SFileStatus now;
        if (!CPlatform::Status(m_target, now) || !now.regular)
            break;
        if (m_mode == EMode::Append && m_existedAsRegular) {
            if (!CPlatform::Truncate(m_target, m_previousLength))
                std::perror(m_target.c_str());
        } else if (m_mode == EMode::InPlace && m_existedAsRegular) {
            if (!WriteBackEarlier())
                std::perror(m_target.c_str());
        } else {
            // The emptying registration holds the file open, which on some
            // systems keeps it from being removed: it goes first.
            CPlatform::Unregister(m_emptyCleanup);
            m_emptyCleanup = -1;
            if (!CPlatform::Remove(m_target) && !CPlatform::Truncate(m_target, 0))
                std::perror(m_target.c_str());
        }
        break;
    }
    }
    DropCleanups();
}

void COutputFile::DropCleanups()
{
    CPlatform::Unregister(m_cleanup);
    m_cleanup = -1;
    CPlatform::Unregister(m_emptyCleanup);
    m_emptyCleanup = -1;
    CPlatform::Unregister(m_undoCleanup);
    m_undoCleanup = -1;
    CPlatform::Unlock(m_lock);
    m_lock = -1;
}
