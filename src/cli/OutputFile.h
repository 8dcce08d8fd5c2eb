// One output file of a conversion run. It opens the file in the mode that
// text/binary and append choose, and makes sure a failed or interrupted run
// leaves the earlier file as it was:
// - a regular file (or a missing one) is written as a new temporary file next
//   to it and renamed over it only when put in place, keeping the permission
//   bits (0777) of the file it replaces; a symbolic link is followed, so the
//   link stays and its target is replaced; the replaced file is kept under a
//   hidden name until the run settles, so that it can be put back;
// - where the folder takes no new file (or, in a sticky folder, refuses the
//   rename), the file is written in place: its earlier content is read first
//   and written back on a failure (refused at once when the file-size limit
//   would not let it be written back); a full disk is a write error instead;
// - an appended file is locked against other appending runs for the run
//   (found again should the run before remove it), and cut back to its length
//   before the run;
// - devices, pipes, terminals and sockets (anything but a regular file) are
//   written directly and never removed or cut;
// - a name that stands for a descriptor the program was given (/dev/stdout,
//   /dev/fd/3, a link to one) is written through that descriptor;
// - another user's link in a sticky, world-writable folder is not followed.
// Unless committed, destruction rolls back, and so does a fatal signal (the
// platform's cleanup table holds the file while it is open). COutputSet puts
// the several files of one run in place together.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "common/DescriptorBuffer.h"
#include "common/MemoryGuard.h"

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

    enum class EOpen {
        Opened,
        Failed,   ///< cannot be opened (no such folder, a link loop, no right)
        NoSpace,  ///< no room for the new file: a write error
        Refused   ///< writing could not be undone, or would follow another
                  ///< user's link: a write error, with nothing changed
    };
    /// Opens (creating when missing) for writing. Throws std::bad_alloc when
    /// a file written in place cannot be held in memory to be put back.
    EOpen Open(const std::string& name, bool text, bool append);
    /// The buffer to write through; valid while the file is open.
    std::streambuf* Buffer();
    /// Flushes and closes the data written; false when either fails (the
    /// file is then rolled back). Nothing is put in place yet.
    bool Finish();
    /// Puts a finished file under its name, keeping a replaced file aside;
    /// false when that fails (rolled back).
    bool PutInPlace();
    /// After PutInPlace: the earlier file back under its name (or no file,
    /// where there was none), and nothing of this run left.
    void TakeBack();
    /// After PutInPlace: the run is done; the replaced file is let go.
    void Settle();

private:
    enum class EMode {
        Direct,      ///< a device or pipe: written as it is
        Descriptor,  ///< a descriptor the program was given, written through it
        Replace,     ///< a temporary file renamed over the target
        InPlace,     ///< the target itself, emptied or created
        Append       ///< the target itself, added to
    };

    bool OpenStream(const std::string& name, bool text, bool append, bool keep = false);
    EOpen OpenAppended(bool text);
    EOpen OpenInPlace(bool text);
    void RollBack();
    bool WriteBackEarlier();
    /// Takes the file out of the fatal-signal cleanup and lets the lock go.
    void DropCleanups();

    std::ofstream m_stream;
    CDescriptorBuffer m_descriptor;  ///< EMode::Descriptor's buffer
    EMode m_mode;
    std::string m_target;     ///< the file that ends up written (links resolved)
    std::string m_written;    ///< the file the stream writes: m_target or the temporary file
    std::string m_backup;     ///< the replaced file's hidden name while put in place
    int m_cleanup;            ///< the fatal-signal cleanup's handle, -1 when none
    int m_emptyCleanup;       ///< a new file in place: a fatal signal also empties it, -1 when none
    int m_undoCleanup;        ///< put in place: a fatal signal puts the earlier file back, -1 when none
    int m_lock;               ///< -oapp: the lock held on the file, -1 when none
    bool m_existedAsRegular;  ///< a regular file stood there before the run
    bool m_finished;          ///< Finish() succeeded
    bool m_placed;            ///< PutInPlace() succeeded, not settled yet
    bool m_committed;         ///< settled: nothing to roll back
    std::uint64_t m_previousLength;
    std::vector<char> m_earlier;  ///< in place: the content before the run
    CMemoryGuard m_earlierGuard;  ///< m_earlier's bytes, counted while held
};
