#pragma once
// Scene objects: name, tag, active flag, a Transform, children in order, components in
// attachment order. Static lookups search the loaded scenes and see active objects only.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace engine {

class World;

class GameObject final : public Object {
public:
    // Creates an active object in the current world (under parent, if given).
    static GameObject* Create(const std::string& name = "GameObject", Transform* parent = nullptr);

    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(const std::string& t) const { return tag_ == t; }

    bool activeSelf() const { return activeSelf_; }
    // Cached: kept up to date by SetActive and re-parenting (read every pass for every component).
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    // Adds a component by its registered type name; nothing when the name is unknown.
    Component* AddComponentByName(const std::string& typeName);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroying_)
                if (auto* t = ComponentCast<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroying_)
                if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Marks the object (and its children) to survive scene loads. Root objects only.
    void DontDestroyOnLoad();
    bool survivesSceneLoad() const { return dontDestroyOnLoad_; }

    // Static lookups over the world: first active object by exact name or tag.
    static GameObject* Find(const std::string& name);
    static GameObject* FindWithTag(const std::string& tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag);
    template <class T>
    static T* FindObjectOfType(bool includeInactive = false);
    template <class T>
    static std::vector<T*> FindObjectsOfType(bool includeInactive = false);

    bool isDestroying() const { return destroying_; }

private:
    friend class World;
    friend class Component;
    friend class Transform;
    explicit GameObject(std::string name);
    void Attach(std::unique_ptr<Component> c);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    void RefreshActiveInHierarchy();
    bool dontDestroyOnLoad_ = false;
    bool destroying_ = false;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

// Destroys at the end of the frame (object or single component).
void Destroy(GameObject* go);
void Destroy(Component* c);
// Destroys at once: lookups right after no longer see it. Memory is released at the end
// of the frame so a caller further up the stack never touches freed memory.
void DestroyImmediate(GameObject* go);
void DestroyImmediate(Component* c);

// ---- templates ----

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive,
                                   bool firstOnly) const {
    if (destroying_ || (!includeInactive && !activeInHierarchy())) return;
    for (auto& c : components_) {
        if (c->destroying_) continue;
        if (auto* t = ComponentCast<T>(c.get())) {
            out.push_back(t);
            if (firstOnly) return;
        }
    }
    for (Transform* ch : transform_.children()) {
        ch->gameObject().CollectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}
template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}
template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, false);
    return out;
}
template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (T* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const { return owner_->GetComponent<T>(); }
template <class T>
T* Component::GetComponentInParent() const { return owner_->GetComponentInParent<T>(); }
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_->GetComponentInChildren<T>(includeInactive);
}

template <class T>
T* CastReference(Object* o) {
    auto* go = dynamic_cast<GameObject*>(o);
    if (!go) return nullptr;
    if constexpr (std::is_same_v<T, GameObject>) {
        return go;
    } else if constexpr (std::is_same_v<T, Transform>) {
        return &go->transform();
    } else if constexpr (std::is_base_of_v<Component, T>) {
        return go->GetComponent<T>();
    } else {
        return nullptr;
    }
}

}  // namespace engine
