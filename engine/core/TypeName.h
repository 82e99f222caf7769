#pragma once
// Type names as the compiler spells them, for asset names, log lines and storage keys.
//   QualifiedTypeNameOf<zk::KeyValueStore>() == "zk::KeyValueStore"
//   TypeNameOf<zk::KeyValueStore>()          == "KeyValueStore"
// Both are stored in files (settings asset names, record keys): keep their spelling.
#include <string>
#include <string_view>

// Outside the project's namespaces, so the compiler spells every project type with its
// namespace (inside namespace engine it would drop "engine::").
namespace engine_type_name {
template <class T>
constexpr std::string_view Qualified() {
    std::string_view p = __PRETTY_FUNCTION__;
    auto start = p.find("T = ") + 4;
    auto end = p.find_first_of(";]", start);
    return p.substr(start, end - start);
}
}  // namespace engine_type_name

namespace engine {

// The full, namespace-qualified name of T.
template <class T>
std::string QualifiedTypeNameOf() {
    return std::string(engine_type_name::Qualified<T>());
}

// The simple (unqualified) name of T: "AdManager" for zk::AdManager. A template keeps its
// arguments: "SettingsObject<zk::AdManager>".
template <class T>
std::string TypeNameOf() {
    std::string_view full = engine_type_name::Qualified<T>();
    auto lt = full.find('<');
    std::string_view head = lt == std::string_view::npos ? full : full.substr(0, lt);
    auto colon = head.rfind("::");
    if (colon != std::string_view::npos) full = full.substr(colon + 2);
    return std::string(full);
}

// Whether T is declared in a named namespace (or none): an anonymous namespace's types are
// spelt alike in every file, so their names do not tell them apart.
template <class T>
constexpr bool HasDistinctTypeName() {
    return engine_type_name::Qualified<T>().find("anonymous") == std::string_view::npos;
}

}  // namespace engine
