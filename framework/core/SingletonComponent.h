#pragma once
// A component that exists once in the running scene, found or created on first use.
//
//   class ApplicationStatusDetector : public zk::SingletonComponent<ApplicationStatusDetector> {
//   protected:
//       void AwakeValidly() override { DontDestroyOnLoad(); ... }
//   };
//
// A duplicate that wakes while an instance is alive disables itself at once and is removed
// at the end of the frame (the component only, not its object); it gets no other callback
// but OnDestroy, and its AwakeValidly() never runs. Main thread only.
#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/ProcessInstance.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace zk {

template <class T>
class SingletonComponent : public engine::Component {
public:
    static T* Instance() { return CreateInstance(); }

    // The registered instance; else the first active one in the scene; else a new object
    // named after T. Nothing (with a warning and an error logged) when none can be made.
    static T* CreateInstance() {
        if (T* alive = Registered()) return alive;
        auto found = engine::World::Current().FindComponents<T>(false);
        if (!found.empty()) {
            Register(found.front());
            return found.front();
        }
        const std::string name = engine::TypeNameOf<T>();
        engine::Log::InfoF("Create singleton object: {0}", name);
        try {
            T* created = engine::GameObject::Create(name)->template AddComponent<T>();
            // Waking registered it already, unless the engine defers waking.
            if (!Registered() && created && created->IsAlive()) Register(created);
        } catch (const std::exception& e) {
            engine::Log::Error("Exception while creating " + name + ": " + e.what());
        }
        if (T* alive = Registered()) return alive;
        engine::Log::Warning("Can't find singleton object: " + name);
        engine::Log::Error("Can't create singleton object: " + name);
        return nullptr;
    }

    // An instance is registered and alive. Never creates one.
    static bool IsInstantiated() { return Registered() != nullptr; }

    // Subclasses set themselves up in AwakeValidly(); Awake decides who is the instance.
    void Awake() final {
        T* self = static_cast<T*>(this);
        T* current = Registered();
        if (current && current != self) {
            // Disabled now, so it gets no further callback; removed at the end of the frame.
            // (Removing it at once would shift the object's component list while the engine
            // is waking the rest of it.)
            SetEnabled(false);
            engine::Destroy(this);
            return;
        }
        if (!current) Register(self);
        AwakeValidly();
    }

protected:
    SingletonComponent() = default;
    virtual void AwakeValidly() {}
    // Keeps the singleton's object (a root object) alive across scene loads.
    void DontDestroyOnLoad() { gameObject().DontDestroyOnLoad(); }

private:
    using Slot = engine::ProcessInstance<engine::WeakRef<T>, SingletonComponent<T>>;
    static T* Registered() {
        engine::WeakRef<T>* ref = Slot::Find();
        return ref ? ref->Get() : nullptr;
    }
    static void Register(T* c) { Slot::Get() = c; }
};

}  // namespace zk
