#pragma once
// Typed analytics event keys: the event's name and the names and value types of its
// parameters, fixed when the key is made. Names are repaired once, at construction, so
// every service receives names the strictest of them accepts. Keys compare by identity.
#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/analytics/EventKeyValidator.h"

namespace zk {

// The declared value type of one parameter.
enum class ParamType { String, Bool, Int32, Int64, Float, Double, Other };

template <class T>
constexpr ParamType ParamTypeOf() {
    if constexpr (std::is_same_v<T, std::string>)
        return ParamType::String;
    else if constexpr (std::is_same_v<T, bool>)
        return ParamType::Bool;
    else if constexpr (std::is_same_v<T, int32_t>)
        return ParamType::Int32;
    else if constexpr (std::is_same_v<T, int64_t>)
        return ParamType::Int64;
    else if constexpr (std::is_same_v<T, float>)
        return ParamType::Float;
    else if constexpr (std::is_same_v<T, double>)
        return ParamType::Double;
    else
        return ParamType::Other;
}

class IEventKey {
public:
    virtual ~IEventKey() = default;
    virtual const std::string& EventName() const = 0;
    virtual int ParameterCount() const = 0;
    virtual const std::vector<std::string>& ParameterNames() const = 0;
    virtual const std::vector<ParamType>& ParameterTypes() const = 0;
    virtual int MainParamIndex() const = 0;
};

// EventKey<> has no parameters; EventKey<T1, ..., TN> has N (at most ten), whose value
// types are T1..TN.
template <class... Ts>
class EventKey final : public IEventKey {
    static_assert(sizeof...(Ts) <= 10, "an event key has at most ten parameters");

public:
    template <class... Names>
    requires(sizeof...(Names) == sizeof...(Ts) && (std::is_convertible_v<Names, std::string> &&
                                                   ...)) explicit EventKey(std::string eventName,
                                                                           Names&&... paramNames)
        : eventName_(std::move(eventName)),
          parameterNames_{std::string(std::forward<Names>(paramNames))...},
          parameterTypes_{ParamTypeOf<Ts>()...} {
        eventName_ = EventKeyValidator::Validate(eventName_).validName;
        for (auto& n : parameterNames_) n = EventKeyValidator::Validate(n).validName;
    }
    EventKey(const EventKey&) = delete;
    EventKey& operator=(const EventKey&) = delete;

    const std::string& EventName() const override { return eventName_; }
    int ParameterCount() const override { return static_cast<int>(sizeof...(Ts)); }
    const std::vector<std::string>& ParameterNames() const override { return parameterNames_; }
    const std::vector<ParamType>& ParameterTypes() const override { return parameterTypes_; }
    int MainParamIndex() const override { return mainParamIndex_; }
    void SetMainParamIndex(int index) { mainParamIndex_ = index; }

    bool operator==(const EventKey& o) const { return this == &o; }

private:
    std::string eventName_;
    std::vector<std::string> parameterNames_;
    std::vector<ParamType> parameterTypes_;
    int mainParamIndex_ = 0;
};

}  // namespace zk
