#pragma once
// What the game hands an analytics or attribution SDK, as one record per call. The desktop
// stand-ins append these to "<data folder>/analytics/<service>.jsonl" so anyone can read
// what was sent; the test simulations keep them in memory.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// A typed parameter value as the SDKs take them.
using AnalyticsValue = std::variant<std::string, bool, int32_t, int64_t, float, double>;
std::string TypeNameOf(const AnalyticsValue& v);  // "string", "bool", "int32", ...
std::string TextOf(const AnalyticsValue& v);      // decimal, "True"/"False", text unchanged

struct AnalyticsCall {
    std::string service;    // "firebase", "facebook", "tenjin", "engine"
    std::string operation;  // "LogEvent", "SetUserProperty", "Connect", ...
    std::string name;       // event or property name; empty when the call has none
    // Parameters in the order given; absent (not merely empty) when the call had none.
    std::optional<std::vector<std::pair<std::string, AnalyticsValue>>> params;
    std::optional<float> valueToSum;  // Facebook only

    const AnalyticsValue* Param(const std::string& n) const;
};

// Where SDK stand-ins deliver their calls. Calls may arrive from any thread.
class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual void Record(const AnalyticsCall& call) = 0;
};

// One JSON object per line: time, service, operation, name, typed parameters. A log that
// would grow past maxBytes becomes "<service>.jsonl.1" (replacing the older one) and a new
// one starts.
class JsonLinesSink final : public AnalyticsSink {
public:
    static constexpr unsigned long long DefaultMaxBytes = 8ull << 20;
    // The file is "<data folder>/analytics/<service>.jsonl", resolved at each write so a
    // changed data folder is honoured.
    explicit JsonLinesSink(std::string service, unsigned long long maxBytes = DefaultMaxBytes)
        : service_(std::move(service)), maxBytes_(maxBytes) {}
    void Record(const AnalyticsCall& call) override;
    std::filesystem::path FilePath() const;
    static std::string ToJsonLine(const AnalyticsCall& call);

private:
    std::string service_;
    unsigned long long maxBytes_;
    std::mutex mutex_;
    std::filesystem::path checkedFolder_;  // the analytics folder last found to be a real one
};

// Keeps every call for tests.
class MemorySink final : public AnalyticsSink {
public:
    void Record(const AnalyticsCall& call) override;
    std::vector<AnalyticsCall> Calls() const;
    std::vector<AnalyticsCall> Calls(const std::string& operation) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<AnalyticsCall> calls_;
};

}  // namespace platform
