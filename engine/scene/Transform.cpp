/*
 * Converts between local and world space by recursion up the parent chain, and edits the hierarchy
 * itself. World setters turn the wanted world value into a local one through the parent, so they
 * depend on parent_ being current. SetParent therefore reads the world pose under the old parent,
 * relinks, and only then writes the pose back, before reporting changed roots and activation to
 * the world.
 */
#include "engine/scene/Transform.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldInternal.h"

namespace engine {

namespace {
// Gives 0 instead of infinity for a flattened axis: scale (2, 0, 4) becomes (0.5, 0, 0.25).
Vec3 SafeInverse(const Vec3& s) {
    auto inv = [](float v) { return std::fabs(v) < 1e-12f ? 0.0f : 1.0f / v; };
    return {inv(s.x), inv(s.y), inv(s.z)};
}
}  // namespace

// Scales, rotates, then moves. With no parent or rotation, scale 2 and position (10, 0, 0), the
// point (1, 0, 0) becomes (12, 0, 0).
Vec3 Transform::TransformPoint(const Vec3& p) const {
    Vec3 q = localPosition_ + localRotation_ * Scale(localScale_, p);
    return parent_ ? parent_->TransformPoint(q) : q;
}

// Undoes the outermost ancestor first, then this transform in reverse order. A zero scale axis
// yields 0, since the original coordinate is lost.
Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
    Vec3 q = parent_ ? parent_->InverseTransformPoint(p) : p;
    return Scale(localRotation_.Inverse() * (q - localPosition_), SafeInverse(localScale_));
}

Vec3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}
Quat Transform::rotation() const {
    return parent_ ? (parent_->rotation() * localRotation_).Normalized() : localRotation_;
}
// Multiplies per axis and ignores rotation, so it cannot express the skew of a rotated child under
// an unevenly scaled parent.
Vec3 Transform::lossyScale() const {
    return parent_ ? Scale(parent_->lossyScale(), localScale_) : localScale_;
}
void Transform::SetPosition(const Vec3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
}
void Transform::SetRotation(const Quat& q) {
    localRotation_ = (parent_ ? parent_->rotation().Inverse() * q : q).Normalized();
}
void Transform::Rotate(const Vec3& e, bool worldSpace) {
    Quat r = Quat::Euler(e);
    // Multiplying on the left turns about the world axes, on the right about the object's own
    // axes.
    if (worldSpace) SetRotation(r * rotation());
    else SetLocalRotation(localRotation_ * r);
}

Mat4 Transform::localToWorldMatrix() const {
    Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// A transform counts as a child of itself, which lets SetParent refuse both itself and its
// descendants with one test.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
    if (p == parent_) return;
    if (p && p->IsChildOf(*this)) {
        Log::Error("Cannot parent \"" + owner_.name() + "\" under its own descendant");
        return;
    }
    bool wasActive = owner_.activeInHierarchy();
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (parent_) std::erase(parent_->children_, this);
    else WorldInternal::RootsChanged();
    parent_ = p;
    if (p) p->children_.push_back(this);
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        // Divides the old world scale by the new parent's: 6 under a parent of 2 gives a local 3.
        Vec3 ps = p ? p->lossyScale() : Vec3::One();
        localScale_ = Scale(ws, SafeInverse(ps));
    }
    WorldInternal::RootsChanged();
    owner_.RefreshActiveInHierarchy();
    if (wasActive != owner_.activeInHierarchy() && !owner_.isDestroying()) WorldInternal::ActivationChanged(owner_);
}

// An empty path returns this transform. "a/b" looks for "a" here and then "b" under it; only the
// first live match is entered, with no return to a second "a".
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty() && cur) {
        auto slash = path.find('/');
        std::string_view seg = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (!c->owner_.isDestroying() && c->owner_.name() == seg) {
                next = c;
                break;
            }
        cur = next;
    }
    return const_cast<Transform*>(cur);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) {
        auto& r = World::Current().roots();
        auto it = std::find(r.begin(), r.end(), &owner_);
        return it == r.end() ? 0 : static_cast<int>(it - r.begin());
    }
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

// Removes itself before clamping, so the index counts the remaining siblings: moving A to 1 in A,
// B, C gives B, A, C. Roots are left as they are.
void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& c = parent_->children_;
    std::erase(c, this);
    index = std::clamp(index, 0, static_cast<int>(c.size()));
    c.insert(c.begin() + index, this);
}
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

}  // namespace engine
