/*
 * Creates scene objects, attaches components to them and keeps the cached active flag in line with
 * the ancestors. A new object is owned by the world and a component by its object, while callers
 * get raw pointers. Lookups and destruction are passed on to the world.
 */
#include "engine/scene/GameObject.h"

#include "engine/scene/World.h"
#include "engine/scene/WorldInternal.h"

namespace engine {

GameObject::GameObject(std::string name) : name_(std::move(name)), transform_(*this) {}
GameObject::~GameObject() = default;

GameObject* GameObject::Create(const std::string& name, Transform* parent) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(name));
    GameObject* go = owned.get();
    WorldInternal::Register(go, std::move(owned));
    if (parent) go->transform_.SetParent(parent, false);
    return go;
}

void GameObject::RefreshActiveInHierarchy() {
    const Transform* p = transform_.parent();
    // Reads only the parent's cached flag, so a parent must be refreshed before its children; the
    // recursion below goes top down for that reason.
    activeInHierarchy_ = activeSelf_ && (!p || p->gameObject().activeInHierarchy_);
    for (Transform* c : transform_.children()) c->gameObject().RefreshActiveInHierarchy();
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active || destroying_) return;
    bool was = activeInHierarchy();
    activeSelf_ = active;
    RefreshActiveInHierarchy();
    WorldInternal::StructureChanged();
    // Under an inactive parent, turning activeSelf_ on leaves the effective flag false before and
    // after, so no activation is reported.
    if (was != activeInHierarchy()) WorldInternal::ActivationChanged(*this);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // Owner and serial are set before the world hears of the component, since transform(), name()
    // and the ordering depend on them.
    raw->owner_ = this;
    raw->serial_ = WorldInternal::NextSerial();
    components_.push_back(std::move(c));
    WorldInternal::OnComponentAdded(raw);
}

Component* GameObject::AddComponentByName(const std::string& typeName) {
    const ComponentRegistry::Entry* e = ComponentRegistry::Find(typeName);
    return e ? e->create(*this) : nullptr;
}

void GameObject::DontDestroyOnLoad() {
    Transform* r = transform_.root();
    r->gameObject().dontDestroyOnLoad_ = true;
}

GameObject* GameObject::Find(const std::string& name) { return World::Current().Find(name); }
GameObject* GameObject::FindWithTag(const std::string& tag) {
    return World::Current().FindWithTag(tag);
}
std::vector<GameObject*> GameObject::FindGameObjectsWithTag(const std::string& tag) {
    return World::Current().FindAllWithTag(tag);
}

void Destroy(GameObject* go) {
    if (go) WorldInternal::ScheduleDestroy(go);
}
void Destroy(Component* c) {
    if (c) WorldInternal::ScheduleDestroy(c);
}
void DestroyImmediate(GameObject* go) {
    if (go) WorldInternal::DestroyNow(go);
}
void DestroyImmediate(Component* c) {
    if (c) WorldInternal::DestroyNow(c);
}

}  // namespace engine
