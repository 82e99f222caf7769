#pragma once
// The first stage's lesson: a hand on the overlay drags from the rope's free end, round the
// enemy and into the pin, again and again, until the player drags the rope themselves.
// From then on it is never shown again, in this launch or a later one (the preference
// "DragTaught"): a player who has dragged once knows how.
//
// Authored: the stage manager it follows, the level it teaches on, the hand (a RectTransform
// on an overlay canvas, anchored bottom-left, its pivot at the fingertip), the trail of dots
// the hand leaves, how far outside the enemy the hand goes round, and how long one showing
// takes.
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace game {

class StageManager;
class StageRun;

// A dotted line through points in its rectangle's local space: a dot of the sprite every
// `spacing` units along it.
class DragTrail : public engine::Graphic {
public:
    static void Reflect(engine::TypeTable<DragTrail>& t) {
        t.Base<engine::Graphic>();
        t.Field("sprite", &DragTrail::sprite);
        t.Field("dotSize", &DragTrail::dotSize);
        t.Field("spacing", &DragTrail::spacing);
    }
    DragTrail() { raycastTarget = false; }
    void PopulateMesh(engine::UIMesh& out) override;
    const engine::Texture* mainTexture() const override { return sprite ? sprite->texture : nullptr; }

    engine::Sprite* sprite = nullptr;
    float dotSize = 18;
    float spacing = 38;
    std::vector<engine::Vec2> points;
};

class DragTutorial : public engine::Component {
public:
    static constexpr const char* TaughtKey = "DragTaught";
    // World units the rope's end must move before the player counts as having dragged.
    static constexpr float DraggedDistance = 0.3f;

    static void Reflect(engine::TypeTable<DragTutorial>& t);
    void Start() override;
    void Update() override;
    unsigned UsedCallbacks() const override { return kUpdate; }

    // Whether the hand is on screen now.
    bool showing() const;
    // The ground path the hand follows on this stage (world units, at the rope end's
    // height), from the free end round the enemy into the pin; empty when not teaching.
    const std::vector<engine::Vec3>& path() const { return samples_; }

    StageManager* stage = nullptr;
    int level = 1;
    engine::RectTransform* hand = nullptr;
    DragTrail* trail = nullptr;
    float loopRadius = 1.1f;
    float period = 3.4f;  // seconds: press, drag along the path, let go, fade

private:
    void Bind(StageRun& run);
    void Show(bool on);
    // Where the hand is at `time` into a showing: a point of the path, how far along the
    // path that is (0 to 1), the hand's alpha and scale.
    struct Pose {
        engine::Vec3 at;
        float along = 0;
        float alpha = 1;
        float scale = 1;
    };
    Pose PoseAt(float time) const;

    engine::Subscription runs_;
    engine::WeakRef<engine::GameObject> end_;  // the rope's free end on the stage taught
    engine::Vec3 endStart_;
    std::vector<engine::Vec3> samples_;  // the path, evenly spaced
    float time_ = 0;
};

}  // namespace game
