/*
 * Finds a program's content folder from the place of its own executable: ContentBesideExecutable
 * takes the link target that ExecutablePath reads from /proc/self/exe and accepts the share folder
 * only if it holds Resources.
 */
#include "engine/core/Executable.h"

#include <system_error>

namespace fs = std::filesystem;

namespace engine {

fs::path ExecutablePath() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : p;
}

fs::path ContentBesideExecutable(const std::string& name, std::string* error) {
    fs::path exe = ExecutablePath();
    if (exe.empty()) {
        if (error) *error = "the running executable's location is unknown (no /proc/self/exe)";
        return {};
    }
    // Up from the file to bin, then to the prefix: /opt/x/bin/game leads to /opt/x/share/<name>.
    fs::path dir = exe.parent_path().parent_path() / "share" / name;
    std::error_code ec;
    if (!fs::is_directory(dir / "Resources", ec)) {
        if (error) *error = "no content folder at " + dir.string() + " (it must hold Resources/)";
        return {};
    }
    // Canonical, so that what is logged names the real folder, not a link to it.
    fs::path real = fs::canonical(dir, ec);
    return ec ? dir : real;
}

}  // namespace engine
