#include "platform/analytics/AnalyticsCall.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Files.h"
#include "engine/core/Format.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace platform {

std::string TypeNameOf(const AnalyticsValue& v) {
    // Indexed by the variant's active alternative, so the order must match the declaration of
    // AnalyticsValue: an int64_t has index 3 and gives "int64".
    static const char* const names[] = {"string", "bool", "int32", "int64", "float", "double"};
    return names[v.index()];
}

std::string TextOf(const AnalyticsValue& v) {
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            // bool needs its own branch ahead of the last one, where std::to_string would turn
            // true into "1".
            if constexpr (std::is_same_v<T, std::string>)
                return x;
            else if constexpr (std::is_same_v<T, bool>)
                return x ? "True" : "False";
            else if constexpr (std::is_floating_point_v<T>)
                return engine::ToText(x);
            else
                return std::to_string(x);
        },
        v);
}

// Linear search in the order given; with duplicate names the first wins. The pointer refers into
// params, so it is valid only while that vector is unchanged.
const AnalyticsValue* AnalyticsCall::Param(const std::string& n) const {
    if (!params) return nullptr;
    for (auto& [k, v] : *params)
        if (k == n) return &v;
    return nullptr;
}

std::string JsonLinesSink::ToJsonLine(const AnalyticsCall& call) {
    engine::Json j;
    j["time"] = engine::Clock::ToText(engine::Clock::Now());
    j["service"] = call.service;
    j["operation"] = call.operation;
    j["name"] = call.name;
    // Absent params leave the key out altogether, while a present but empty list writes "params":
    // [].
    if (call.params) {
        // An array of objects, not one object keyed by name, keeps the order and any repeated
        // names.
        engine::Json ps = engine::Json::array();
        for (auto& [k, v] : *call.params) {
            engine::Json p;
            p["name"] = k;
            p["type"] = TypeNameOf(v);
            std::visit([&](const auto& x) { p["value"] = x; }, v);
            ps.push_back(std::move(p));
        }
        j["params"] = std::move(ps);
    }
    if (call.valueToSum) j["valueToSum"] = *call.valueToSum;
    return engine::DumpJson(j);
}

std::filesystem::path JsonLinesSink::FilePath() const {
    return std::filesystem::path(engine::Application::persistentDataPath()) / "analytics" /
           (service_ + ".jsonl");
}

namespace {
// Opens the log for appending, never through a link and never waiting on a FIFO. Whatever
// stands in its place that is not a regular file is set aside and a new log started.
int OpenLog(const std::filesystem::path& path) {
    // Read as well as write: the last byte tells a line cut short.
    const int flags = O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(path.c_str(), flags, 0600);
        std::string bad;
        if (fd >= 0) {
            struct stat st {};
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
            bad = S_ISFIFO(st.st_mode) ? "is a FIFO, not a regular file" : "is not a regular file";
            ::close(fd);
        } else if (errno == ELOOP) {
            bad = "is a link (logs are not written through links)";
        } else if (errno == EISDIR) {
            bad = "is a folder, not a file";
        } else if (errno == ENXIO) {
            bad = "is a FIFO, not a regular file";  // one without a reader
        } else {
            return -1;
        }
        if (!engine::SetAside(path, bad, "a new log is started")) return -1;
    }
    return -1;
}
}  // namespace

void JsonLinesSink::Record(const AnalyticsCall& call) {
    std::string line = ToJsonLine(call) + "\n";
    std::lock_guard<std::mutex> lock(mutex_);
    auto path = FilePath();
    // The folder is looked at when the data folder changes (a link to elsewhere is set
    // aside), not before every line.
    if (checkedFolder_ != path.parent_path()) {
        if (!engine::EnsureOwnFolder(path.parent_path())) {
            engine::Log::Warning("Cannot append to " + path.string());
            return;
        }
        checkedFolder_ = path.parent_path();
    }
    // Appending adds to the log rather than replacing it, so no atomic rewrite is needed;
    // one write per line keeps lines whole.
    int fd = OpenLog(path);
    if (fd < 0 && errno == ENOENT && engine::EnsureOwnFolder(path.parent_path())) fd = OpenLog(path);
    if (fd < 0) {
        engine::Log::Warning("Cannot append to " + path.string());
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        if (static_cast<unsigned long long>(st.st_size) + line.size() > maxBytes_) {
            // Full: the log becomes the one older file (replacing the one before) and a new
            // one starts.
            ::close(fd);
            auto older = path;
            older += ".1";
            std::error_code ec;
            std::filesystem::rename(path, older, ec);
            if (ec) engine::Log::Warning("Cannot rotate " + path.string() + ": " + ec.message());
            fd = OpenLog(path);
            if (fd < 0) {
                engine::Log::Warning("Cannot append to " + path.string());
                return;
            }
            if (::fstat(fd, &st) != 0) st.st_size = 0;
        }
        // A line cut short (a kill mid-write, an edit) does not swallow the next record.
        char last = '\n';
        if (st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') line.insert(0, "\n");
    }
    ssize_t n = ::write(fd, line.data(), line.size());
    ::close(fd);
    if (n != static_cast<ssize_t>(line.size()))
        engine::Log::Warning("Short write to " + path.string());
}

void MemorySink::Record(const AnalyticsCall& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(call);
}
std::vector<AnalyticsCall> MemorySink::Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}
// Filters under the lock and returns copies in recording order, which stay valid after Clear.
std::vector<AnalyticsCall> MemorySink::Calls(const std::string& operation) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<AnalyticsCall> out;
    for (auto& c : calls_)
        if (c.operation == operation) out.push_back(c);
    return out;
}
void MemorySink::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

}  // namespace platform
