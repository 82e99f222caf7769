#pragma once
// File helpers shared by every store. WriteFileAtomic is the one writer for files that
// replace earlier content: a fresh temporary file in the same folder, fsync, rename, fsync
// folder. A kill at any moment leaves either the old or the new content, plus at most one
// temporary file that RemoveStaleTempFiles clears at the next start.
//
// Everything written here is the player's own: files are created 0600, folders 0700.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Read limits per kind of file. A larger file is refused with a clear error instead of being
// read into memory.
inline constexpr size_t kRecordFileLimit = size_t{16} << 20;  // preferences, storage, content
inline constexpr size_t kReplayFileLimit = size_t{64} << 20;

// Returns false when the file could not be written; the old content, if any, is then
// untouched and no temporary file stays. The first failure for a file is logged as an error
// with the file and the reason; repeats while it keeps failing are not logged again, and the
// first success afterwards is logged as information. flush = false skips the fsyncs
// (faster, not crash-safe). error, when given, receives the reason.
bool WriteFileAtomic(const std::filesystem::path& path, const std::string& data, bool flush = true,
                     std::string* error = nullptr);

// How stores save: through the writer thread when SaveQueue runs (true: handed over), else at
// once with WriteFileAtomic (false when the file could not be written).
bool SaveFile(const std::filesystem::path& path, const std::string& data);

// The one writer thread for the game's saves. Saves handed over within one gathering delay
// go to disk as one batch: only the last content per file, files whose bytes did not change
// since their last write skipped, every temporary file written and fsynced, then renamed in
// the order first handed over, then each folder fsynced once. A kill can lose only the saves
// of the batch being gathered or written (at most the delay plus one batch's write time);
// files already renamed are whole, and files not yet renamed keep their previous content.
class SaveQueue {
public:
    static void Start(std::chrono::milliseconds delay = std::chrono::milliseconds(250));
    // Returns once everything handed over so far is on disk (or failed, logged). For suspend
    // and quit; a no-op when the queue is not running.
    static void Flush();
    // Flush, then end the thread; later saves are written at once again.
    static void Stop();
    static bool Running();

    struct Stats {
        unsigned long long batches = 0, filesWritten = 0, unchangedSkipped = 0, fsyncs = 0;
    };
    static Stats GetStats();
};

// The whole content of a regular file (symbolic links are followed) of at most limit bytes.
// Nothing, with the reason in error, for a missing file, a folder, a device, a FIFO, a
// socket, a read error or a file past the limit. Never blocks on a FIFO.
std::optional<std::string> ReadFile(const std::filesystem::path& path,
                                    size_t limit = kRecordFileLimit, std::string* error = nullptr);

// A file the game keeps in its data folder, read like ReadFile except that a link in its
// place is refused too (the game never makes one; what it points at is not the player's
// record). error receives the reason alone (without the path); missing, when given, tells a
// file that is not there from one that was refused.
std::optional<std::string> ReadStoredFile(const std::filesystem::path& path,
                                          size_t limit = kRecordFileLimit,
                                          std::string* error = nullptr, bool* missing = nullptr);

// Moves a file aside to "<name>.corrupt-<n>" (first free n) and returns the new path.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path);
// MoveAside for whatever stands where a stored file or folder belongs (a bad file, a link,
// a FIFO, a device, a folder), with one log line naming it, why, where it went and what
// the game does instead (then). A link is moved itself; what it points at is not touched.
std::optional<std::filesystem::path> SetAside(const std::filesystem::path& path,
                                              const std::string& reason, const std::string& then);
// Writes data (a copy of the file as it was read) to the same name, leaving the file in place.
std::optional<std::filesystem::path> CopyAside(const std::filesystem::path& path,
                                               const std::string& data);

// Creates the folder and its missing parents with mode 0700. False (reason in error) when it
// cannot, or when the path exists and is not a folder.
bool CreateFolders(const std::filesystem::path& dir, std::string* error = nullptr);

// A folder of the data folder the game writes into: created (0700) when missing; a link, a
// file or anything else in its place is set aside (SetAside) and a new folder made, so no
// record is written through a link. False (reason in error) when no folder can be made.
bool EnsureOwnFolder(const std::filesystem::path& dir, std::string* error = nullptr);

// Whether a file name is one of WriteFileAtomic's temporary names ("<name>.tmp-<pid>-<hex>").
bool IsTempFileName(const std::string& name);

// What the game itself writes in its data folder: files at the top (by name; their
// ".corrupt-N" copies count as theirs) and folders directly below whose files are all its own.
struct OwnDataFiles {
    std::vector<std::string> files;
    std::vector<std::string> folders;
};
// Deletes the temporary files a killed writer left for the game's own files: at dir's top
// those of own.files, and in each of own.folders (not below them, and not through a link)
// any. Nothing else is looked at, so a data folder given as a folder that holds other
// things (--data-dir ~/Documents) keeps them all. Only call it while no other writer can be
// using the folder (see DataFolderLock). Returns how many were removed.
int RemoveStaleTempFiles(const std::filesystem::path& dir, const OwnDataFiles& own);

// An exclusive advisory lock on a folder, held until destruction or process exit (a killed
// process releases it). Two copies of the game on one data folder would overwrite each
// other's records.
class DataFolderLock {
public:
    DataFolderLock() = default;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    ~DataFolderLock();

    enum class Result { Locked, InUse, Failed };
    // Creates the folder when missing (0700) and locks it without waiting. InUse when another
    // process holds it; Failed (reason in error) when it cannot be created or opened.
    Result Acquire(const std::filesystem::path& dir, std::string* error = nullptr);
    void Release();
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Test seam of the writer: each step of WriteFileAtomic asks the hook first; a non-zero
// errno makes that step fail as if the system call had returned it. Not a file-system mock:
// every step that is not failed runs for real.
enum class FileOp { Open, Write, Fsync, Rename, DirFsync };
const char* FileOpName(FileOp op);
using FileFaultHook = std::function<int(FileOp op, const std::filesystem::path& file)>;
// Installs the hook for the whole process (an empty one removes it). Returns the previous.
FileFaultHook SetFileFaultHook(FileFaultHook hook);

// Forgets which files are failing (process-state reset).
void ResetWriteFailures();

}  // namespace engine
