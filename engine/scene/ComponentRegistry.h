#pragma once
// Component types content can name, with their reflection tables. Each layer registers its
// types once at start-up; registering a name again replaces its entry.
#include <string>

#include "engine/core/Reflection.h"
#include "engine/scene/GameObject.h"

namespace engine {

class ComponentRegistry {
public:
    using Factory = Component* (*)(GameObject&);
    struct Entry {
        Factory create;
        const TypeInfo* type;
    };
    template <class T>
    static void Register() {
        Add(TypeNameOf<T>(), {[](GameObject& g) -> Component* { return g.AddComponent<T>(); },
                              &TypeOf<T>()});
    }
    static void Add(const std::string& name, Entry e);
    static const Entry* Find(const std::string& name);
    // The table of a live component, found by its dynamic type.
    static const TypeInfo* TypeOfComponent(const Component& c);
    // The simple name of a live component's dynamic type, as content names it.
    static std::string NameOf(const Component& c);
};

}  // namespace engine
