/*
 * Maps component type names to their factory and reflection table, and finds the entry of a live
 * component by demangling its dynamic type and cutting the namespace. Types with the same simple
 * name in different namespaces therefore share one entry.
 */
#include "engine/scene/ComponentRegistry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>
#include <unordered_map>

namespace engine {

namespace {
std::unordered_map<std::string, ComponentRegistry::Entry>& ByName() {
    // Built on first use, so registering from another file's static initialiser works too.
    static std::unordered_map<std::string, ComponentRegistry::Entry> byName;
    return byName;
}
}  // namespace

void ComponentRegistry::Add(const std::string& name, Entry e) { ByName()[name] = e; }

const ComponentRegistry::Entry* ComponentRegistry::Find(const std::string& name) {
    auto it = ByName().find(name);
    return it == ByName().end() ? nullptr : &it->second;
}

const TypeInfo* ComponentRegistry::TypeOfComponent(const Component& c) {
    // A registered type's name is its simple type name, so the dynamic type finds it.
    auto it = ByName().find(NameOf(c));
    return it == ByName().end() ? nullptr : it->second.type;
}

std::string ComponentRegistry::NameOf(const Component& c) {
    int status = 0;
    char* d = abi::__cxa_demangle(typeid(c).name(), nullptr, nullptr, &status);
    std::string s = status == 0 && d ? d : typeid(c).name();
    std::free(d);
    auto colon = s.rfind("::");
    // In "engine::RopeSolver" the last "::" is at 6, so the name starts at 8: "RopeSolver".
    return colon == std::string::npos ? s : s.substr(colon + 2);
}

}  // namespace engine
