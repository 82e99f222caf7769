#pragma once
// How much the storage classes log. The "not found" and value-change messages appear only
// at Vorbose.
#include <string>
#include <string_view>

namespace zk {

enum class LogLevel { Vorbose = 0, Info = 1 };

class StorageLogLevel {
public:
    // Default Info; reset with the other statics.
    static zk::LogLevel& LogLevel();
    static bool IsVorbose() { return LogLevel() == zk::LogLevel::Vorbose; }
};

}  // namespace zk

namespace zk_type_name {
// Outside namespace zk, so the compiler spells zk types with their namespace.
template <class T>
std::string Qualified() {
    std::string_view p = __PRETTY_FUNCTION__;
    auto start = p.find("T = ") + 4;
    auto end = p.find_first_of(";]", start);
    return std::string(p.substr(start, end - start));
}
}  // namespace zk_type_name

namespace zk {
// The full, namespace-qualified name of T ("zk::KeyValueStore"), used as a storage key.
template <class T>
std::string QualifiedTypeNameOf() {
    return zk_type_name::Qualified<T>();
}
}  // namespace zk
