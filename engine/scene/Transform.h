/*
 * Only the local pose is stored; world values are computed on each call, so a moved parent shows
 * at once and the cost grows with depth. The links are plain pointers without ownership, and a
 * child's parent_ must agree with the parent's children_ list.
 */
#pragma once
// Local pose (position, rotation, scale) and the world pose derived through the parent chain.
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    // Copying is barred because parents and children hold this object's address.
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner_; }

    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void SetLocalPosition(const Vec3& p) { localPosition_ = p; }
    void SetLocalRotation(const Quat& q) { localRotation_ = q.Normalized(); }
    void SetLocalScale(const Vec3& s) { localScale_ = s; }
    Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(Quat::Euler(e)); }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    Vec3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(const Vec3& e) { SetRotation(Quat::Euler(e)); }
    // The order is free, since a world position does not depend on the object's own rotation.
    void SetPositionAndRotation(const Vec3& p, const Quat& q) {
        SetPosition(p);
        SetRotation(q);
    }

    Vec3 forward() const { return rotation() * Vec3::Forward(); }
    Vec3 right() const { return rotation() * Vec3::Right(); }
    Vec3 up() const { return rotation() * Vec3::Up(); }
    void Rotate(const Vec3& eulerDeg, bool worldSpace = false);
    // The offset is along world axes, not the object's own.
    void Translate(const Vec3& d) { SetPosition(position() + d); }

    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const { return localToWorldMatrix().Inverse(); }
    Vec3 TransformPoint(const Vec3& p) const;
    Vec3 InverseTransformPoint(const Vec3& p) const;
    // Applies rotation only, so scale and position do not affect the result.
    Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(const Vec3& d) const { return rotation().Inverse() * d; }

    Transform* parent() const { return parent_; }
    Transform* root();
    // Keeps the world pose when worldPositionStays, like a commercial engine does.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    // A bad index throws std::out_of_range; a negative one turns into a huge size_t and throws
    // too.
    Transform* GetChild(int i) const { return children_.at(static_cast<size_t>(i)); }
    // This is the live list, so take a copy before a loop that reparents or destroys children.
    const std::vector<Transform*>& children() const { return children_; }
    // Direct child by name, or a path of names "a/b/c" (inactive children included).
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    bool IsChildOf(const Transform& other) const;

private:
    friend class GameObject;
    friend class World;
    GameObject& owner_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    // The order here is the sibling order, which also decides which of two equal names Find
    // returns.
    std::vector<Transform*> children_;
};

}  // namespace engine
