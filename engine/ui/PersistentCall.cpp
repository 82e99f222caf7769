/*
 * Turns a listener's method name into a call on its target object. PersistentCall finds the target
 * and logs a warning when nothing answers; MethodRegistry tries its built-in names, then each
 * component's exact type in a shared map guarded by a mutex.
 */
#include "engine/ui/PersistentCall.h"

#include <map>
#include <mutex>

#include "engine/core/Event.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
struct Registry {
    std::mutex m;
    std::map<std::pair<std::type_index, std::string>, MethodRegistry::Method> methods;
};
// Built on first use, so registrations made during static initialisation find a ready map.
Registry& R() {
    static Registry r;
    return r;
}
}  // namespace

void MethodRegistry::Add(std::type_index type, const std::string& name, Method f) {
    std::lock_guard<std::mutex> l(R().m);
    R().methods.insert_or_assign({type, name}, std::move(f));
}

bool MethodRegistry::Invoke(GameObject& go, const std::string& name) {
    if (name == "SetActive:true" || name == "SetActive:false") {
        go.SetActive(name == "SetActive:true");
        return true;
    }
    if (name == "Destroy") {
        Destroy(&go);
        return true;
    }
    // Splits at the first colon only: "Say:a:b" calls Say with "a:b".
    auto colon = name.find(':');
    std::string method = name.substr(0, colon), arg = colon == std::string::npos ? "" : name.substr(colon + 1);
    for (auto& c : go.components()) {
        // The function is copied under the lock and called after its release, so a handler can
        // itself use the registry without deadlock.
        Method f;
        {
            std::lock_guard<std::mutex> l(R().m);
            auto it = R().methods.find({std::type_index(typeid(*c)), method});
            if (it != R().methods.end()) f = it->second;
        }
        if (f) {
            Component& comp = *c;
            SafeCall(name.c_str(), [&] { f(comp, arg); });
            return true;
        }
    }
    return false;
}

bool PersistentCall::Invoke() const {
    GameObject* go = bound ? weak.Get() : target;
    if (!go) {
        Log::Warning("UI listener \"" + method + "\" has no target object");
        return false;
    }
    if (!MethodRegistry::Invoke(*go, method)) {
        Log::Warning("UI listener: no method \"" + method + "\" on \"" + go->name() + "\"");
        return false;
    }
    return true;
}

}  // namespace engine
