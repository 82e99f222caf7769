#include "engine/core/DataFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Files.h"

namespace engine {

namespace fs = std::filesystem;

fs::path DefaultDataRoot() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && *xdg == '/') return xdg;  // a relative one is invalid and ignored
    if (home && *home) return fs::path(home) / ".local/share";
    std::vector<char> buf(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return fs::path(found->pw_dir) / ".local/share";
    return {};
}

namespace {
// Another user's folder, or one anybody may write to, is not the player's own.
bool OwnedByThePlayer(const fs::path& dir, std::string* error) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return true;  // gone again: creating it reports that
    if (st.st_uid != ::geteuid()) {
        if (error)
            *error = "the data folder " + dir.string() + " belongs to another user (uid " + std::to_string(st.st_uid) +
                     "); use your own with --data-dir";
        return false;
    }
    if (st.st_mode & S_IWOTH) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        if (error)
            *error = "the data folder " + dir.string() + " can be written by other users (mode " + mode +
                     "); remove their write permission (chmod o-w) or use another with --data-dir";
        return false;
    }
    return true;
}

// A folder the game cannot create files in (a read-only mount, /proc, a folder without write
// permission) would fail every save later; it is refused before anything is read. Permission
// bits alone cannot tell (root passes them everywhere), so a file is really made: an unnamed
// one where the file system allows, else a named one removed at once.
bool FilesCanBeMadeIn(const fs::path& dir, std::string* error) {
    int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    int err = fd >= 0 ? 0 : errno;
    if (fd < 0 && (err == EOPNOTSUPP || err == EISDIR || err == EINVAL)) {
        const fs::path probe = dir / (".write-check-" + std::to_string(::getpid()));
        fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        err = fd >= 0 ? 0 : errno;
        if (fd >= 0) ::unlink(probe.c_str());
    }
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (error)
        *error = "the data folder " + dir.string() + " cannot be written (" + std::strerror(err) +
                 "); give a folder of your own with --data-dir";
    return false;
}
}  // namespace

bool MoveLegacyDataFolder(const fs::path& root, const std::string& oldName, const std::string& newName,
                          std::string* error) {
    std::error_code ec;
    const fs::path from = root / oldName, to = root / newName;
    // symlink_status looks at the name itself, so even a dangling link at the new name blocks the
    // move. These cases return false without an error, since there was nothing to do.
    if (oldName == newName || fs::exists(fs::symlink_status(to, ec)) || !fs::is_directory(from, ec)) return false;
    fs::rename(from, to, ec);
    if (ec) {
        if (error) *error = "cannot move the data folder " + from.string() + " to " + to.string() + ": " + ec.message();
        return false;
    }
    return true;
}

bool EnsureDataFolder(const fs::path& dir, std::string* error) {
    std::error_code ec;
    if (dir.empty()) {
        if (error) *error = "no data folder was given";
        return false;
    }
    if (fs::is_directory(dir, ec)) return OwnedByThePlayer(dir, error) && FilesCanBeMadeIn(dir, error);
    if (fs::exists(fs::symlink_status(dir, ec))) {
        if (error) *error = "the data folder " + dir.string() + " is not a folder (a file stands in its place)";
        return false;
    }
    // The player's own: created 0700.
    std::string why;
    if (!CreateFolders(dir, &why) || !fs::is_directory(dir, ec)) {
        if (error)
            *error = "the data folder " + dir.string() + " cannot be created: " +
                     (why.empty() ? std::string("something else stands in its way") : why);
        return false;
    }
    return true;
}

bool PrepareDataFolder(const std::string& given, const std::string& legacyName, std::string* error,
                       std::string* note) {
    fs::path dir = given;
    if (given.empty()) {
        const fs::path root = DefaultDataRoot();
        if (root.empty()) {
            if (error)
                *error = "no data folder: neither XDG_DATA_HOME nor HOME is set and the account has no home "
                         "folder; give one with --data-dir";
            return false;
        }
        const std::string& id = Application::identifier();
        if (id.empty()) {
            // The data home itself would become the game's folder.
            if (error) *error = "the application's identity is not set: there is no data folder to use";
            return false;
        }
        std::string moveError;
        if (!legacyName.empty() && MoveLegacyDataFolder(root, legacyName, id, &moveError) && note)
            *note = "moved the data folder " + (root / legacyName).string() + " to " + (root / id).string();
        if (!moveError.empty() && note) *note = moveError;
        dir = root / id;
    }
    if (!EnsureDataFolder(dir, error)) return false;
    Application::SetPersistentDataPath(dir.string());
    return true;
}

}  // namespace engine
