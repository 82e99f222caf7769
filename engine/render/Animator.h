#pragma once
// A simple animator: named states, each a clip of key-framed tracks that move, turn, scale
// or show the animator's object or its children (found by path). Play("Tied") switches
// state at once; a state that does not loop holds its last pose.
//   {"type": "AnimatorController", "defaultState": "Idle", "states": [
//     {"name": "Tied", "length": 0.6, "loop": false, "tracks": [
//       {"path": "root", "property": "scale", "keys": [{"t": 0, "v": [1, 1, 1]}, ...]}]}]}
// Properties: "position", "rotation" (Euler degrees), "scale" (local), "active" (v.x > 0.5).
#include <string>
#include <vector>

#include "engine/content/Resources.h"
#include "engine/scene/GameObject.h"

namespace engine {

struct AnimationKey {
    float t = 0;
    Vec3 v;
    static void Reflect(TypeTable<AnimationKey>& tt) {
        tt.Field("t", &AnimationKey::t);
        tt.Field("v", &AnimationKey::v);
    }
};

struct AnimationTrack {
    std::string path;      // "" or "." is the animator's own object
    std::string property;  // position, rotation, scale, active
    bool smooth = true;    // ease between keys instead of straight lines
    std::vector<AnimationKey> keys;
    static void Reflect(TypeTable<AnimationTrack>& t) {
        t.Field("path", &AnimationTrack::path);
        t.Field("property", &AnimationTrack::property);
        t.Field("smooth", &AnimationTrack::smooth);
        t.Field("keys", &AnimationTrack::keys);
    }
    // The value at time t (clamped to the keys); nothing when there are no keys.
    bool Sample(float t, Vec3& out) const;
};

struct AnimatorState {
    std::string name;
    float length = 1;
    bool loop = true;
    float speed = 1;
    std::vector<AnimationTrack> tracks;
    static void Reflect(TypeTable<AnimatorState>& t) {
        t.Field("name", &AnimatorState::name);
        t.Field("length", &AnimatorState::length);
        t.Field("loop", &AnimatorState::loop);
        t.Field("speed", &AnimatorState::speed);
        t.Field("tracks", &AnimatorState::tracks);
    }
};

class AnimatorController : public Asset {
public:
    std::string defaultState;
    std::vector<AnimatorState> states;
    static void Reflect(TypeTable<AnimatorController>& t) {
        t.Field("defaultState", &AnimatorController::defaultState);
        t.Field("states", &AnimatorController::states);
    }
    const AnimatorState* Find(const std::string& name) const;
};

class Animator : public Component {
public:
    AnimatorController* controller = nullptr;
    float speed = 1;

    static void Reflect(TypeTable<Animator>& t) {
        t.Field("controller", &Animator::controller);
        t.Field("speed", &Animator::speed);
    }
    void Start() override;
    void Update() override;
    unsigned UsedCallbacks() const override { return kUpdate; }
    // Poses are applied after the game's own Update.
    int ExecutionOrder() const override { return 1000; }

    // Switches to the named state from its beginning; an unknown name logs a warning and
    // leaves the current state playing.
    bool Play(const std::string& state);
    const std::string& currentState() const { return current_; }
    bool IsInState(const std::string& state) const { return current_ == state; }
    // Time in the state divided by its length (grows past 1 for looping states).
    float normalizedTime() const;
    // Applies the pose of the current state at its current time (Update calls it).
    void ApplyPose();
    void Advance(float dt);

private:
    std::string current_;
    float time_ = 0;
};

}  // namespace engine
