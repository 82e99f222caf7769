/*
 * Saves files by writing a temporary file beside the target and renaming it over the target, reads
 * files up to a size limit, moves unusable ones aside and locks the data folder. SaveFile hands
 * content to a queue while the writer thread runs; WriterLoop gathers it and WriteBatch stores it.
 * Without that thread, WriteFileAtomic does the same work in the calling thread. Both paths report
 * to one shared set of failing files, which keeps a repeated failure from being logged again. The
 * queue's mutex is not held during disk work.
 */
#include "engine/core/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Reset.h"
#include "engine/core/Shutdown.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

std::mutex& HookMutex() {
    static std::mutex m;
    return m;
}
FileFaultHook& Hook() {
    static FileFaultHook h;
    return h;
}
// Non-zero: the errno the seam injects for this step.
int Injected(FileOp op, const fs::path& file) {
    // The hook runs with the mutex held, so a hook must not save files through this code or call
    // SetFileFaultHook: both would lock the mutex again.
    std::lock_guard<std::mutex> l(HookMutex());
    return Hook() ? Hook()(op, file) : 0;
}

struct Failing {
    std::mutex m;
    std::set<std::string> files;
};
Failing& Failures() {
    static Failing f;
    return f;
}

void ReportFailure(const fs::path& path, const std::string& reason) {
    auto& f = Failures();
    std::lock_guard<std::mutex> l(f.m);
    // A path already in the set was logged before. It is logged again only after ReportSuccess or
    // a reset has taken it out.
    if (!f.files.insert(path.string()).second) return;
    if (f.files.size() == 1) ResetRegistry::Add("engine::WriteFailures", [] { ResetWriteFailures(); });
    Log::Error("Cannot save " + path.string() + ": " + reason +
               " (the game goes on with what it holds in memory and retries at the next save)");
}
void ReportSuccess(const fs::path& path) {
    auto& f = Failures();
    std::lock_guard<std::mutex> l(f.m);
    // An ordinary save stays silent; only a path that erase finds had failed before.
    if (f.files.empty() || f.files.erase(path.string()) == 0) return;
    Log::Info("Saved " + path.string() + " again");
}

bool WriteAll(int fd, const std::string& data, const fs::path& path) {
    // The injected error travels through errno, so callers treat it just like one from write.
    if (int e = Injected(FileOp::Write, path)) {
        errno = e;
        return false;
    }
    const char* p = data.data();
    size_t left = data.size();
    // write may take less than it is given: of 10 bytes with 4 taken, p moves on by 4 and 6 are
    // left. Empty data skips the loop and succeeds, which leaves an empty file.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

std::string RandomSuffix() {
    unsigned char bytes[8];
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        got += static_cast<size_t>(n);
    }
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (unsigned char b : bytes) {
        // High half first, so the byte 0xa3 gives "a3" and eight bytes give sixteen digits.
        // IsTempFileName accepts lowercase hex only, so the alphabet here must match it.
        s += hex[b >> 4];
        s += hex[b & 15];
    }
    return s;
}

std::string Reason(int err) { return std::strerror(err); }

// Opens a fresh temporary file beside path for writing and returns its descriptor (tmp names
// it), or -1 with errno set. The name is unpredictable and opened exclusively without
// following links: nothing planted at it can redirect the write.
int OpenTemp(const fs::path& path, fs::path& tmp) {
    int fd = -1;
    // Each try draws a new suffix. Only a name already taken (EEXIST) leads to another try; other
    // errors end the loop with errno kept for the caller.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        // The temporary file sits in the target's folder because rename cannot cross file systems.
        // For prefs.json in process 41 the name is prefs.json.tmp-41- and sixteen hex digits.
        tmp = path;
        tmp += ".tmp-" + std::to_string(::getpid()) + "-" + RandomSuffix();
        if (int e = Injected(FileOp::Open, path)) {
            errno = e;
            break;
        }
        // The rename carries this mode over to the saved file, so it ends up readable and writable
        // by its owner alone, whatever mode the replaced file had.
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    return fd;
}

}  // namespace

const char* FileOpName(FileOp op) {
    switch (op) {
        case FileOp::Open: return "open";
        case FileOp::Write: return "write";
        case FileOp::Fsync: return "fsync";
        case FileOp::Rename: return "rename";
        case FileOp::DirFsync: return "folder fsync";
    }
    return "?";
}

FileFaultHook SetFileFaultHook(FileFaultHook hook) {
    // An empty hook registers nothing, so the reset, which passes one, does not register itself
    // again. The old hook is returned so that a caller can put it back.
    if (hook) ResetRegistry::Add("engine::FileFaultHook", [] { SetFileFaultHook({}); });
    std::lock_guard<std::mutex> l(HookMutex());
    FileFaultHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

void ResetWriteFailures() {
    auto& f = Failures();
    std::lock_guard<std::mutex> l(f.m);
    f.files.clear();
}

// Works from the top down by recursion: for a/b/c with only a present, the call for b makes b
// before c is made. stat follows links, so a link to a folder counts as a folder. An empty path
// stands for the working directory and needs nothing.
bool CreateFolders(const fs::path& dir, std::string* error) {
    if (dir.empty()) return true;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        if (error) *error = dir.string() + " exists and is not a folder";
        return false;
    }
    fs::path parent = dir.parent_path();
    // The root folder is its own parent_path; without the comparison with dir the recursion would
    // not end there.
    if (!parent.empty() && parent != dir && !CreateFolders(parent, error)) return false;
    // EEXIST is no error here: another thread or process may have made the folder since the stat
    // above. The second stat then settles whether it really is a folder.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = "cannot create " + dir.string() + ": " + Reason(errno);
        return false;
    }
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error) *error = dir.string() + " exists and is not a folder";
        return false;
    }
    return true;
}

// Until the rename, path keeps its old content, and a failure before that point only costs the
// temporary file. The rename swaps the content in one step, so a reader sees the old file or the
// new one, not a mixture.
bool WriteFileAtomic(const fs::path& path, const std::string& data, bool flush,
                     std::string* error) {
    fs::path dir = path.parent_path();
    auto fail = [&](const std::string& reason) {
        ReportFailure(path, reason);
        if (error) *error = reason;
        return false;
    };
    std::string why;
    if (!CreateFolders(dir, &why)) return fail(why);

    fs::path tmp;
    int fd = OpenTemp(path, tmp);
    if (fd < 0) return fail("cannot create a temporary file: " + Reason(errno));

    // err is handed in as a value because unlink, like the close calls below, may overwrite errno
    // before the reason is built.
    auto discard = [&](const char* step, int err) {
        ::unlink(tmp.c_str());
        return fail(std::string(step) + " failed: " + Reason(err));
    };
    if (!WriteAll(fd, data, path)) {
        int err = errno;
        ::close(fd);
        return discard("write", err);
    }
    // The content must be on disk before the rename. In the other order a power cut could leave
    // the final name pointing at a short or empty file.
    if (flush) {
        int e = Injected(FileOp::Fsync, path);
        if (e || ::fsync(fd) != 0) {
            int err = e ? e : errno;
            ::close(fd);
            return discard("fsync", err);
        }
    }
    // Some file systems report a failed write only at close, so the file is not renamed into place
    // until close has succeeded.
    if (::close(fd) != 0) return discard("close", errno);
    {
        int e = Injected(FileOp::Rename, path);
        if (e || ::rename(tmp.c_str(), path.c_str()) != 0) return discard("rename", e ? e : errno);
    }
    if (flush) {
        // The new content is in place; only the folder entry may not be on disk yet. That is
        // reported as a failure so the caller retries, but nothing is undone.
        int e = Injected(FileOp::DirFsync, path);
        if (e) return fail(std::string("folder fsync failed: ") + Reason(e));
        // A bare file name has an empty parent path, which open would refuse; "." is the same
        // folder.
        fs::path d = dir.empty() ? fs::path(".") : dir;
        int dfd = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0) return fail("cannot open the folder to fsync it: " + Reason(errno));
        int rc = ::fsync(dfd);
        int err = errno;
        ::close(dfd);
        // Some file systems cannot fsync a folder; that says nothing about the file.
        if (rc != 0 && err != EINVAL && err != EROFS)
            return fail(std::string("folder fsync failed: ") + Reason(err));
    }
    ReportSuccess(path);
    return true;
}

// ---- the writer thread ----

namespace {

// m guards the fields shared between callers and the writer. order and pending hold the same
// files: SaveFile adds a new path to both, and WriterLoop empties both under one lock. wake is for
// the writer, done for those waiting in Flush.
struct Queue {
    std::mutex m;
    std::condition_variable wake, done;
    std::thread thread;
    bool running = false, stopping = false;
    std::chrono::milliseconds delay{250};
    // Pending saves in the order first handed over; a later save of a file replaces its content.
    std::vector<fs::path> order;
    // Keyed by the path's text as given, so two spellings of one file are two entries.
    std::unordered_map<std::string, std::string> pending;
    // What each file last held after a successful write (only touched by the writer thread).
    std::unordered_map<std::string, std::string> written;
    // Each queued save raises submitted by one. After three saves it is 3, and a Flush called then
    // waits until finished has reached 3.
    unsigned long long submitted = 0, finished = 0, flushWanted = 0;  // generations, for Flush
    SaveQueue::Stats stats;
    // Drains and ends the thread on the way out; armed again by each start.
    std::optional<Shutdown::Hook> shutdown;
};
Queue& Q() {
    static Queue q;
    return q;
}

// One save on its way through a batch. ok turns false at the first step that fails, and the later
// steps pass the item over.
struct Item {
    fs::path path, tmp;
    std::string data;
    bool ok = true;
};

// One batch: every temporary file first (written, fsynced), then the renames in order, then
// each folder once. A failing file is reported and left out; the others go on.
void WriteBatch(std::vector<Item>& items, SaveQueue::Stats& stats) {
    // No target is touched in this loop, so a file that fails here keeps its old content on disk.
    for (Item& it : items) {
        std::string why;
        if (!CreateFolders(it.path.parent_path(), &why)) {
            ReportFailure(it.path, why);
            it.ok = false;
            continue;
        }
        int fd = OpenTemp(it.path, it.tmp);
        if (fd < 0) {
            ReportFailure(it.path, "cannot create a temporary file: " + Reason(errno));
            it.ok = false;
            continue;
        }
        const char* step = nullptr;
        int err = 0;
        if (!WriteAll(fd, it.data, it.path)) {
            step = "write";
            err = errno;
        } else {
            int e = Injected(FileOp::Fsync, it.path);
            // Counts attempts, including those that the hook or fsync itself fails.
            ++stats.fsyncs;
            if (e || ::fsync(fd) != 0) {
                step = "fsync";
                err = e ? e : errno;
            }
        }
        // close runs whatever happened before, so the descriptor is not leaked, but an earlier
        // step's error is the one reported.
        if (::close(fd) != 0 && !step) {
            step = "close";
            err = errno;
        }
        if (step) {
            ::unlink(it.tmp.c_str());
            ReportFailure(it.path, std::string(step) + " failed: " + Reason(err));
            it.ok = false;
        }
    }
    std::vector<fs::path> dirs;
    for (Item& it : items) {
        if (!it.ok) continue;
        int e = Injected(FileOp::Rename, it.path);
        if (e || ::rename(it.tmp.c_str(), it.path.c_str()) != 0) {
            int err = e ? e : errno;
            ::unlink(it.tmp.c_str());
            ReportFailure(it.path, "rename failed: " + Reason(err));
            it.ok = false;
            continue;
        }
        fs::path d = it.path.parent_path().empty() ? fs::path(".") : it.path.parent_path();
        // Listing a folder once saves flushes: three files in one folder cost three file fsyncs
        // and one for the folder, four instead of six.
        if (std::find(dirs.begin(), dirs.end(), d) == dirs.end()) dirs.push_back(d);
    }
    for (const fs::path& d : dirs) {
        int e = 0;
        int dfd = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            // The seam is asked once per folder, naming the first file renamed into it.
            for (Item& it : items) {
                if (it.ok && it.path.parent_path() == d) {
                    e = Injected(FileOp::DirFsync, it.path);
                    break;
                }
            }
            ++stats.fsyncs;
            // EINVAL and EROFS are let through as in WriteFileAtomic: the file system cannot flush
            // a folder, which is no failure of the save.
            if (!e && ::fsync(dfd) != 0 && errno != EINVAL && errno != EROFS) e = errno;
            ::close(dfd);
        } else {
            e = errno;
        }
        if (!e) continue;
        for (Item& it : items) {
            if (!it.ok || it.path.parent_path() != d) continue;
            ReportFailure(it.path, std::string("folder fsync failed: ") + Reason(e));
            it.ok = false;
        }
    }
    for (Item& it : items)
        if (it.ok) ReportSuccess(it.path);
}

// Each round sleeps until a save is queued, waits a little for more, takes everything, writes it
// without the lock and then publishes the results. SaveFile therefore does not wait for the disk
// while a batch is being written.
void WriterLoop() {
    Queue& q = Q();
    std::unique_lock<std::mutex> l(q.m);
    for (;;) {
        q.wake.wait(l, [&] { return q.stopping || !q.order.empty(); });
        // Stopping alone does not end the loop: saves still queued get one more round first.
        if (q.order.empty() && q.stopping) break;
        // Gather what a stage clear and the next start hand over together.
        unsigned long long flushAt = q.finished;
        // Stop or a newer Flush cuts the wait short. With finished at 4 and submitted at 6, Flush
        // sets flushWanted to 6 and the batch starts at once.
        q.wake.wait_for(l, q.delay, [&] { return q.stopping || q.flushWanted > flushAt; });
        std::vector<Item> items;
        for (auto& p : q.order) {
            auto it = q.pending.find(p.string());
            items.push_back({p, {}, std::move(it->second)});
        }
        q.order.clear();
        q.pending.clear();
        // Read under the same lock that took the batch. A save handed over during the writing gets
        // a higher number, so Flush does not count it as done with this batch.
        unsigned long long generation = q.submitted;
        l.unlock();
        std::vector<Item> changed;
        SaveQueue::Stats stats;
        for (Item& it : items) {
            // The comparison is with the content remembered from the last successful write, not
            // with the disk. The first save of a file after Start finds no entry and is written.
            auto w = q.written.find(it.path.string());
            if (w != q.written.end() && w->second == it.data) {
                ++stats.unchangedSkipped;
                continue;
            }
            changed.push_back(std::move(it));
        }
        if (!changed.empty()) WriteBatch(changed, stats);
        for (Item& it : changed) {
            if (it.ok)
                q.written[it.path.string()] = std::move(it.data);
            else
                q.written.erase(it.path.string());  // unknown content now: write it next time
            if (it.ok) ++stats.filesWritten;
        }
        l.lock();
        q.stats.batches += changed.empty() ? 0 : 1;
        q.stats.filesWritten += stats.filesWritten;
        q.stats.unchangedSkipped += stats.unchangedSkipped;
        q.stats.fsyncs += stats.fsyncs;
        // The generation counts as finished even if some files failed: Flush waits for the
        // attempt, not for success.
        q.finished = generation;
        q.done.notify_all();
    }
    q.finished = q.submitted;
    q.done.notify_all();
}

}  // namespace

void SaveQueue::Start(std::chrono::milliseconds delay) {
    Queue& q = Q();
    {
        std::lock_guard<std::mutex> l(q.m);
        // A second Start changes nothing, so the delay of the first one stays in force.
        if (q.running) return;
        q.running = true;
        q.stopping = false;
        q.delay = delay;
        // The new thread waits for q.m in WriterLoop, so it begins its work only after this block
        // has released the lock.
        q.thread = std::thread(WriterLoop);
    }
    // Outside the lock: replacing a hook waits for its stop, which takes the lock.
    q.shutdown.emplace(ShutdownStage::Saves, "save writer", [] { SaveQueue::Stop(); });
}

void SaveQueue::Flush() {
    Queue& q = Q();
    std::unique_lock<std::mutex> l(q.m);
    if (!q.running) return;
    // Only saves handed over before this point are waited for, so others that keep saving cannot
    // hold this call up without end.
    unsigned long long target = q.submitted;
    q.flushWanted = target;
    q.wake.notify_all();
    q.done.wait(l, [&] { return q.finished >= target; });
}

void SaveQueue::Stop() {
    Queue& q = Q();
    {
        std::lock_guard<std::mutex> l(q.m);
        if (!q.running) return;
        // From here on SaveFile writes in its caller's thread instead of queueing, while the loop
        // still works off what was queued before.
        q.stopping = true;
        q.wake.notify_all();
    }
    // Joined without holding the lock, because the writer needs it to finish its last round.
    q.thread.join();
    std::lock_guard<std::mutex> l(q.m);
    q.running = false;
    q.stopping = false;
    // Direct saves made while the writer is stopped do not update this map. If the queue wrote A
    // and a direct save then wrote B, a kept entry would make a restarted writer skip a new save
    // of A and leave B on disk.
    q.written.clear();
}

bool SaveQueue::Running() {
    std::lock_guard<std::mutex> l(Q().m);
    return Q().running;
}

SaveQueue::Stats SaveQueue::GetStats() {
    std::lock_guard<std::mutex> l(Q().m);
    return Q().stats;
}

bool SaveFile(const fs::path& path, const std::string& data) {
    Queue& q = Q();
    {
        std::lock_guard<std::mutex> l(q.m);
        if (q.running && !q.stopping) {
            // try_emplace leaves an existing entry alone, so a repeated save keeps its place in
            // order and only its content is replaced. Five quick saves of one file can become one
            // write, yet submitted rises by five.
            auto [it, fresh] = q.pending.try_emplace(path.string(), data);
            if (fresh)
                q.order.push_back(path);
            else
                it->second = data;
            ++q.submitted;
            q.wake.notify_all();
            // True means accepted here; a later write error shows up only in the log. The direct
            // path below returns the real outcome.
            return true;
        }
    }
    return WriteFileAtomic(path, data);
}

namespace {
// Opens first and then checks the open descriptor, so the file that was checked is the one that is
// read even if the path is replaced meanwhile.
std::optional<std::string> ReadRegular(const fs::path& path, size_t limit, std::string* error,
                                       bool followLinks, bool* missing) {
    if (missing) *missing = false;
    auto fail = [&](const std::string& reason) -> std::optional<std::string> {
        if (error) *error = reason;
        return std::nullopt;
    };
    // O_NONBLOCK: opening a FIFO must not wait for a writer. It is refused below anyway.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT && missing) *missing = true;
        // O_NOFOLLOW concerns only the last part of the path; links among the folders above it are
        // still followed.
        if (err == ELOOP && !followLinks) return fail("is a link (stored files are not read through links)");
        return fail(Reason(err));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(Reason(errno));
    if (!S_ISREG(st.st_mode))
        return fail(S_ISDIR(st.st_mode)    ? "is a folder, not a file"
                    : S_ISFIFO(st.st_mode) ? "is a FIFO, not a regular file"
                                           : "is not a regular file");
    // Checked before the buffer is made, so an oversized file costs no memory.
    if (static_cast<unsigned long long>(st.st_size) > limit)
        return fail("is " + std::to_string(st.st_size) + " bytes, more than the limit of " +
                    std::to_string(limit));
    std::string out;
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    for (;;) {
        // One byte past the limit tells a file that grew while it was read.
        if (got == out.size()) {
            if (out.size() > limit) return fail("grew past the limit of " + std::to_string(limit));
            // A full buffer must grow before read can show the end of the file. With a limit of
            // 100 and a 10-byte file it goes from 10 to min(101, 4096) = 101, the next read
            // returns 0, and the final resize trims it to 10.
            out.resize(std::min(limit + 1, std::max<size_t>(out.size() * 2, 4096)));
        }
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(Reason(errno));
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    if (got > limit) return fail("grew past the limit of " + std::to_string(limit));
    out.resize(got);
    return out;
}
}  // namespace

std::optional<std::string> ReadFile(const fs::path& path, size_t limit, std::string* error) {
    auto text = ReadRegular(path, limit, error, true, nullptr);
    if (!text && error) *error = path.string() + ": " + *error;
    return text;
}

// Unlike ReadFile, this refuses a link and gives the reason without the path in front.
std::optional<std::string> ReadStoredFile(const fs::path& path, size_t limit, std::string* error,
                                          bool* missing) {
    return ReadRegular(path, limit, error, false, missing);
}

namespace {
// The first "<name>.corrupt-<n>" that does not exist yet.
std::optional<fs::path> FreeAsideName(const fs::path& path) {
    for (int n = 1; n < 10000; ++n) {
        fs::path dst = path;
        dst += ".corrupt-" + std::to_string(n);
        std::error_code ec;
        // symlink_status looks at the name itself, so a link whose target is gone still counts as
        // taken.
        if (!fs::exists(fs::symlink_status(dst, ec))) return dst;
    }
    return std::nullopt;
}
}  // namespace

std::optional<fs::path> MoveAside(const fs::path& path) {
    auto dst = FreeAsideName(path);
    if (!dst) return std::nullopt;
    std::error_code ec;
    fs::rename(path, *dst, ec);
    if (ec) return std::nullopt;
    return dst;
}

// An empty result means path is still in its old place, so a caller that needs the name free must
// check it. The text in then is logged in both cases.
std::optional<fs::path> SetAside(const fs::path& path, const std::string& reason, const std::string& then) {
    auto aside = MoveAside(path);
    if (aside)
        Log::Warning(path.string() + ": " + reason + "; set aside as " + aside->filename().string() +
                     (then.empty() ? std::string() : "; " + then));
    else
        Log::Error(path.string() + ": " + reason + "; it could not be moved aside and is left as it is" +
                   (then.empty() ? std::string() : "; " + then));
    return aside;
}

bool EnsureOwnFolder(const fs::path& dir, std::string* error) {
    struct stat st {};
    // lstat sees a link as a link, even one that leads to a folder. CreateFolders would accept it,
    // so this check has to come first.
    if (::lstat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        const char* what = S_ISLNK(st.st_mode) ? "is a link, not a folder (records are not written through links)"
                                              : "is not a folder";
        if (!SetAside(dir, what, "a new folder is made")) {
            if (error) *error = dir.string() + " " + what + " and cannot be moved aside";
            return false;
        }
    }
    return CreateFolders(dir, error);
}

// The original stays where it is. The caller's data is written straight away, not through the
// queue, so a returned path means that the copy succeeded.
std::optional<fs::path> CopyAside(const fs::path& path, const std::string& data) {
    auto dst = FreeAsideName(path);
    if (!dst || !WriteFileAtomic(*dst, data)) return std::nullopt;
    return dst;
}

// Checks the form that OpenTemp makes, without its exact length: in prefs.json.tmp-41-0af3 the
// digits 41 and the hex 0af3 pass. A name with nothing before .tmp- or nothing after the last dash
// is refused.
bool IsTempFileName(const std::string& name) {
    auto at = name.rfind(".tmp-");
    if (at == std::string::npos || at == 0) return false;
    std::string rest = name.substr(at + 5);
    auto dash = rest.find('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 == rest.size()) return false;
    for (size_t i = 0; i < dash; ++i)
        if (rest[i] < '0' || rest[i] > '9') return false;
    for (size_t i = dash + 1; i < rest.size(); ++i) {
        char c = rest[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

namespace {
// "prefs.json" of "prefs.json.tmp-1-ab", also for "prefs.json.corrupt-2.tmp-1-ab".
std::string TempFileOwner(const std::string& tempName) {
    std::string name = tempName.substr(0, tempName.rfind(".tmp-"));
    auto aside = name.rfind(".corrupt-");
    // The 9 is the length of ".corrupt-". Only a purely numeric ending is cut off, so
    // notes.corrupt-old stays whole. CopyAside is what leads to temporary names with both parts.
    if (aside != std::string::npos && aside + 9 < name.size() &&
        name.find_first_not_of("0123456789", aside + 9) == std::string::npos)
        name.resize(aside);
    return name;
}

// The temporary files directly in dir (no link to it followed) that keep(name) accepts.
int RemoveTempFilesIn(const fs::path& dir, const std::function<bool(const std::string&)>& keep) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(dir, ec))) return 0;
    int removed = 0;
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& e = *it;
        std::error_code sec;
        auto st = e.symlink_status(sec);
        if (sec || fs::is_directory(st)) continue;
        const std::string name = e.path().filename().string();
        // A true result from keep selects the file for removal.
        if (!IsTempFileName(name) || !keep(name)) continue;
        // Removes the entry itself; for a link with such a name, its target stays.
        if (fs::remove(e.path(), sec)) ++removed;
    }
    return removed;
}
}  // namespace

// Must run while no save into these folders is under way: the process number in the name is not
// compared, so a temporary file in use would be deleted and its rename would fail.
int RemoveStaleTempFiles(const fs::path& dir, const OwnDataFiles& own) {
    int removed = RemoveTempFilesIn(dir, [&](const std::string& name) {
        const std::string owner = TempFileOwner(name);
        return std::find(own.files.begin(), own.files.end(), owner) != own.files.end();
    });
    for (const std::string& folder : own.folders) {
        // Only a plain name is accepted, so the sweep stays directly below dir. An absolute path
        // would replace dir altogether in dir / folder.
        if (folder.empty() || folder.find('/') != std::string::npos || folder == "." || folder == "..") continue;
        removed += RemoveTempFilesIn(dir / folder, [](const std::string&) { return true; });
    }
    if (removed > 0)
        Log::Info("Removed " + std::to_string(removed) + " temporary file(s) left by an interrupted save in " +
                  dir.string());
    return removed;
}

DataFolderLock::~DataFolderLock() { Release(); }

void DataFolderLock::Release() {
    // Closing the descriptor gives up the lock taken in Acquire; setting fd_ to -1 makes a second
    // Release harmless.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

DataFolderLock::Result DataFolderLock::Acquire(const fs::path& dir, std::string* error) {
    // A lock already held has to go first: flock treats a second open of the same folder as a
    // rival even within one process, and the call would report InUse.
    Release();
    if (!CreateFolders(dir, error)) return Result::Failed;
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = "cannot open " + dir.string() + ": " + Reason(errno);
        return Result::Failed;
    }
    // The lock sits on the folder itself, so there is no lock file to clean up, and the system
    // drops it when the process ends, even after a crash. LOCK_NB makes a held lock fail at once
    // instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            if (error) *error = dir.string() + " is in use by another copy of the game";
            return Result::InUse;
        }
        if (error) *error = "cannot lock " + dir.string() + ": " + Reason(err);
        return Result::Failed;
    }
    fd_ = fd;
    return Result::Locked;
}

}  // namespace engine
