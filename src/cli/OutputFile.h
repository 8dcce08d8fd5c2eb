// The output file of one conversion run. It opens the file in the mode that
// text/binary and append choose, and makes a failed run leave nothing behind:
// unless Close() succeeded, destruction removes a file this run emptied or
// created, and cuts an appended file back to its length before the run.
// Devices and pipes (anything but a regular file) are never removed or cut.
#pragma once

#include <fstream>
#include <string>

class COutputFile {
public:
    COutputFile();
    ~COutputFile();
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    /// Opens (creating when missing) for writing; false when it cannot be opened.
    bool Open(const std::string& name, bool text, bool append);
    /// The buffer to write through; valid while the file is open.
    std::streambuf* Buffer() { return m_stream.rdbuf(); }
    /// Flushes and closes the data written; false when either fails (the
    /// file is then rolled back). Nothing is put in place yet.
    bool Finish();
    /// Puts a finished file in place; false when that fails (rolled back).
    /// Several outputs of one run are all finished before any is committed.
    bool Commit();
    /// Finish() and Commit().
    bool Close() { return Finish() && Commit(); }

private:
    void RollBack();

    std::ofstream m_stream;
    std::string m_name;
    bool m_append;
    bool m_existedAsRegular;  ///< a regular file stood there before the run
    bool m_finished;          ///< Finish() succeeded
    bool m_committed;         ///< Commit() succeeded: nothing to roll back
    long long m_previousLength;
};
