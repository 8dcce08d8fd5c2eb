// The output file of one conversion run. It opens the file in the mode that
// text/binary and append choose, and makes sure a failed or interrupted run
// leaves the earlier file as it was:
// - a regular file (or a missing one) is written as a new temporary file next
//   to it and renamed over it only by Commit(), keeping the permission bits of
//   the file it replaces; a symbolic link is followed, so the link stays and
//   its target is replaced;
// - where no temporary file can be made, the file is written in place and a
//   failure removes what this run emptied or created (or, where the folder
//   lets nothing be removed either, empties it, so no partial output stays);
// - an appended file is cut back to its length before the run;
// - devices and pipes (anything but a regular file) are written directly and
//   never removed or cut.
// Unless committed, destruction rolls back, and so does a fatal signal (the
// platform's cleanup table holds the file while it is open).
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

class COutputFile {
public:
    COutputFile();
    ~COutputFile();
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    /// The name a run writes to: `requested`, or the input name with ".out"
    /// appended when none is given or `requested` names the input file itself
    /// (in any spelling: a path, a link, a hard link).
    static std::string ChooseName(const std::string& inputName, const std::string& requested);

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
    enum class EMode {
        Direct,   ///< a device or pipe: written as it is
        Replace,  ///< a temporary file renamed over the target
        InPlace,  ///< the target itself, emptied or created
        Append    ///< the target itself, added to
    };

    bool OpenStream(const std::string& name, bool text, bool append);
    void RollBack();
    /// Takes the file out of the fatal-signal cleanup.
    void DropCleanups();

    std::ofstream m_stream;
    EMode m_mode;
    std::string m_target;     ///< the file that ends up written (links resolved)
    std::string m_written;    ///< the file the stream writes: m_target or the temporary file
    int m_cleanup;            ///< the fatal-signal cleanup's handle, -1 when none
    int m_emptyCleanup;       ///< in place: a fatal signal also empties the file, -1 when none
    bool m_existedAsRegular;  ///< a regular file stood there before the run
    bool m_finished;          ///< Finish() succeeded
    bool m_committed;         ///< Commit() succeeded: nothing to roll back
    std::uint64_t m_previousLength;
};
