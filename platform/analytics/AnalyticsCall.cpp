/*
 * Turns analytics calls into text and stores them, on disk or in memory. JsonLinesSink builds one
 * JSON line per call and appends it to its service's file, while MemorySink keeps copies and hands
 * out copies. Each sink guards its own state with a mutex, so calls may come from several threads.
 */
#include "platform/analytics/AnalyticsCall.h"

#include <errno.h>
#include <fcntl.h>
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

void JsonLinesSink::Record(const AnalyticsCall& call) {
    std::string line = ToJsonLine(call) + "\n";
    std::lock_guard<std::mutex> lock(mutex_);
    auto path = FilePath();
    // Appending adds to the log rather than replacing it, so no atomic rewrite is needed;
    // one write per line keeps lines whole. The folders are made when the file cannot be
    // opened for want of them, not looked at before every line.
    const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW;
    // Mode 0600 gives a newly created file to its owner only, and O_NOFOLLOW makes the open fail
    // if the file itself is a symbolic link.
    int fd = ::open(path.c_str(), flags, 0600);
    // Only a missing path is worth a second try; other errors, or a second failure, drop the line
    // with a warning.
    if (fd < 0 && errno == ENOENT) {
        engine::CreateFolders(path.parent_path());
        fd = ::open(path.c_str(), flags, 0600);
    }
    if (fd < 0) {
        engine::Log::Warning("Cannot append to " + path.string());
        return;
    }
    ssize_t n = ::write(fd, line.data(), line.size());
    ::close(fd);
    // Covers both a partial write and an error, where n is -1. The rest of the line is not
    // retried.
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
