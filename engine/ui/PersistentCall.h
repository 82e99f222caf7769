#pragma once
// Authored listeners: a button names an object and a method, and the method registry maps
// the name to code on one of that object's components. Built in: "SetActive:true",
// "SetActive:false" and "Destroy" on the object itself. "Method:text" passes the text after
// the colon to methods registered with an argument.
//   "onClick": [{"target": "ResultDisplay", "method": "NextOnClick"}]
#include <functional>
#include <string>
#include <typeindex>

#include "engine/scene/GameObject.h"

namespace engine {

struct PersistentCall {
    GameObject* target = nullptr;
    std::string method;
    static void Reflect(TypeTable<PersistentCall>& t) {
        t.Field("target", &PersistentCall::target);
        t.Field("method", &PersistentCall::method);
    }
    // Remembers the target weakly, so a destroyed target reads as absent (owners call it
    // once references are resolved, in Awake).
    void Bind() {
        weak = target;
        bound = true;
    }
    // Calls the method; false (with a warning naming it) when nothing answers to it.
    bool Invoke() const;

    WeakRef<GameObject> weak;
    bool bound = false;
};

class MethodRegistry {
public:
    using Method = std::function<void(Component&, const std::string& argument)>;
    template <class T>
    static void Register(const std::string& name, std::function<void(T&)> f) {
        Add(std::type_index(typeid(T)), name, [f](Component& c, const std::string&) { f(static_cast<T&>(c)); });
    }
    template <class T>
    static void RegisterWithArgument(const std::string& name, std::function<void(T&, const std::string&)> f) {
        Add(std::type_index(typeid(T)), name, [f](Component& c, const std::string& a) { f(static_cast<T&>(c), a); });
    }
    static void Add(std::type_index type, const std::string& name, Method f);
    // Invokes name on the first component of go whose exact type registered it.
    static bool Invoke(GameObject& go, const std::string& name);
};

}  // namespace engine
