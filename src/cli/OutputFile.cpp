#include "cli/OutputFile.h"

#include <cstdio>

#include "common/Platform.h"

COutputFile::COutputFile()
    : m_mode(EMode::Direct),
      m_cleanup(-1),
      m_emptyCleanup(-1),
      m_existedAsRegular(false),
      m_finished(false),
      m_committed(false),
      m_previousLength(0)
{
}

COutputFile::~COutputFile()
{
    if ((m_stream.is_open() || m_finished) && !m_committed)
        RollBack();
}

std::string COutputFile::ChooseName(const std::string& inputName, const std::string& requested)
{
    // Writing over the picture being converted is never what was meant, in
    // whatever spelling it is named.
    if (requested.empty() || requested == inputName || CPlatform::SameFile(requested, inputName))
        return inputName + ".out";
    return requested;
}

bool COutputFile::Open(const std::string& name, bool text, bool append)
{
    m_target = CPlatform::ResolveLinks(name);
    m_written = m_target;
    SFileStatus before;
    CPlatform::Status(m_target, before);
    m_existedAsRegular = before.exists && before.regular;
    m_previousLength = m_existedAsRegular ? before.size : 0;

    if (before.exists && !before.regular) {
        m_mode = EMode::Direct;
        return OpenStream(m_target, text, append);
    }

    if (append) {
        m_mode = EMode::Append;
        if (m_existedAsRegular)
            m_cleanup = CPlatform::RegisterCut(m_target, m_previousLength);
        if (!OpenStream(m_target, text, true))
            return false;
        if (!m_existedAsRegular)
            m_cleanup = CPlatform::RegisterRemoval(m_target);
        return true;
    }

    const int permissions = m_existedAsRegular ? static_cast<int>(before.permissions) : -1;
    std::string temp;
    if (CPlatform::CreateTempFileNextTo(m_target, permissions, temp, m_cleanup)) {
        // The file was just made, empty: opening it to append spares the
        // truncation, after which some file systems (ext4) write the data
        // out at close, in this run's time.
        if (OpenStream(temp, text, true)) {
            m_mode = EMode::Replace;
            m_written = temp;
            return true;
        }
        CPlatform::Remove(temp);
        CPlatform::Unregister(m_cleanup);
        m_cleanup = -1;
    }

    // No temporary file in that folder (no right to create one, say): write
    // in place, and let a failure remove what this run emptied or created.
    m_mode = EMode::InPlace;
    if (!OpenStream(m_target, text, false))
        return false;
    m_cleanup = CPlatform::RegisterRemoval(m_target);
    // A folder that takes no new file usually lets none be removed either:
    // then emptying the file is what keeps a partial output from staying.
    m_emptyCleanup = CPlatform::RegisterCut(m_target, 0);
    return true;
}

bool COutputFile::OpenStream(const std::string& name, bool text, bool append)
{
    std::ios::openmode mode = std::ios::out;
    if (append)
        mode |= std::ios::app;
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

bool COutputFile::Commit()
{
    if (!m_finished)
        return false;
    if (m_mode == EMode::Replace && !CPlatform::RenameOver(m_written, m_target)) {
        RollBack();
        return false;
    }
    DropCleanups();
    m_committed = true;
    return true;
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
}
