#include "cli/OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

COutputFile::COutputFile()
    : m_append(false), m_existedAsRegular(false), m_finished(false), m_committed(false), m_previousLength(0)
{
}

COutputFile::~COutputFile()
{
    if ((m_stream.is_open() || m_finished) && !m_committed)
        RollBack();
}

bool COutputFile::Open(const std::string& name, bool text, bool append)
{
    m_name = name;
    m_append = append;
    struct stat before;
    m_existedAsRegular = stat(name.c_str(), &before) == 0 && S_ISREG(before.st_mode);
    m_previousLength = m_existedAsRegular ? static_cast<long long>(before.st_size) : 0;

    std::ios::openmode mode = std::ios::out;
    if (append)
        mode |= std::ios::app;
    if (!text)
        mode |= std::ios::binary;
    m_stream.open(name, mode);
    return m_stream.is_open();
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
    // Written in place: a finished file already stands where it belongs.
    if (!m_finished)
        return false;
    m_committed = true;
    return true;
}

void COutputFile::RollBack()
{
    m_finished = false;
    if (m_stream.is_open())
        m_stream.close();
    struct stat now;
    if (stat(m_name.c_str(), &now) != 0 || !S_ISREG(now.st_mode))
        return;
    if (m_append && m_existedAsRegular) {
        if (truncate(m_name.c_str(), static_cast<off_t>(m_previousLength)) != 0)
            std::perror(m_name.c_str());
    } else {
        std::remove(m_name.c_str());
    }
}
