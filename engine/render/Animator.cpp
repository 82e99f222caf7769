/*
 * Plays a state by keeping its name and a running time, and turning both into transform changes
 * each frame. Play sets the name, rewinds and poses at once; Update then moves the time and poses
 * again. The state is looked up by name on every use, so no pointer into the controller's vector
 * is held.
 */
#include "engine/render/Animator.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

bool AnimationTrack::Sample(float t, Vec3& out) const {
    if (keys.empty()) return false;
    if (t <= keys.front().t) {
        out = keys.front().v;
        return true;
    }
    // Keys must be in increasing time. The first key later than t closes the segment, so the key
    // before it is at or below t.
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t < keys[i].t) {
            const AnimationKey& a = keys[i - 1];
            const AnimationKey& b = keys[i];
            float span = b.t - a.t;
            float u = span > 0 ? (t - a.t) / span : 1;
            // Smoothstep flattens the speed at both keys: u = 0.25 becomes 0.0625 * 2.5 = 0.156,
            // while 0, 0.5 and 1 stay put.
            if (smooth) u = u * u * (3 - 2 * u);
            out = Lerp(a.v, b.v, u);
            return true;
        }
    }
    out = keys.back().v;
    return true;
}

const AnimatorState* AnimatorController::Find(const std::string& name) const {
    for (const AnimatorState& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

void Animator::Start() {
    if (current_.empty() && controller && !controller->defaultState.empty()) Play(controller->defaultState);
}

bool Animator::Play(const std::string& state) {
    if (!controller || !controller->Find(state)) {
        Log::Warning("Animator on \"" + gameObject().name() + "\" has no state \"" + state + "\"");
        return false;
    }
    current_ = state;
    time_ = 0;
    ApplyPose();
    return true;
}

float Animator::normalizedTime() const {
    const AnimatorState* s = controller ? controller->Find(current_) : nullptr;
    if (!s || s->length <= 0) return 1;
    return time_ / s->length;
}

void Animator::Advance(float dt) {
    const AnimatorState* s = controller ? controller->Find(current_) : nullptr;
    if (!s) return;
    time_ += dt * speed * s->speed;
    if (!s->loop && time_ > s->length) time_ = s->length;
}

void Animator::ApplyPose() {
    const AnimatorState* s = controller ? controller->Find(current_) : nullptr;
    if (!s) return;
    float t = time_;
    // Advance lets the time of a looping state grow, so it is wrapped here on a copy. With length
    // 0.6, a time of 1.5 samples the tracks at 0.3.
    if (s->loop && s->length > 0) t = std::fmod(t, s->length);
    for (const AnimationTrack& tr : s->tracks) {
        Transform* target = (tr.path.empty() || tr.path == ".") ? &transform() : transform().Find(tr.path);
        if (!target) continue;
        Vec3 v;
        if (!tr.Sample(t, v)) continue;
        if (tr.property == "position") target->SetLocalPosition(v);
        else if (tr.property == "rotation") target->SetLocalEulerAngles(v);
        else if (tr.property == "scale") target->SetLocalScale(v);
        else if (tr.property == "active") target->gameObject().SetActive(v.x > 0.5f);
    }
}

void Animator::Update() {
    if (current_.empty()) return;
    Advance(Time::deltaTime());
    ApplyPose();
}

}  // namespace engine
