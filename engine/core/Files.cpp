#include "engine/core/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace engine {

namespace {
bool WriteAll(int fd, const std::string& data) {
    const char* p = data.data();
    size_t left = data.size();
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
std::atomic<unsigned> tmpCounter{0};
}  // namespace

bool WriteFileAtomic(const fs::path& path, const std::string& data, bool flush) {
    std::error_code ec;
    fs::path dir = path.parent_path();
    if (!dir.empty()) fs::create_directories(dir, ec);
    fs::path tmp = path;
    tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(tmpCounter++);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::Error("Cannot write " + path.string() + ": " + std::strerror(errno));
        return false;
    }
    bool ok = WriteAll(fd, data) && (!flush || ::fsync(fd) == 0);
    int err = errno;
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        if (ok) err = errno;
        ::unlink(tmp.c_str());
        Log::Error("Cannot write " + path.string() + ": " + std::strerror(err));
        return false;
    }
    if (flush && !dir.empty()) {
        int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    return true;
}

std::optional<std::string> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

std::optional<fs::path> MoveAside(const fs::path& path) {
    for (int n = 1; n < 10000; ++n) {
        fs::path dst = path;
        dst += ".corrupt-" + std::to_string(n);
        std::error_code ec;
        if (fs::exists(dst, ec)) continue;
        fs::rename(path, dst, ec);
        if (ec) return std::nullopt;
        return dst;
    }
    return std::nullopt;
}

}  // namespace engine
