#pragma once
// Keeps a caption over the stage (the result's "CLEAR!" or reason, "PAUSED") off the
// enemies: while it shows it stands at the first of its places where its words cover no
// enemy and stay on screen: where content put it, else each of "places" in turn (anchored
// positions). It stays put while its place is clear. Where every place covers one, it takes
// the one that covers least.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/app/EngineTypes.h"

namespace game {

class StageManager;

class ClearOfEnemies : public engine::Component {
public:
    static void Reflect(engine::TypeTable<ClearOfEnemies>& t);
    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;
    unsigned UsedCallbacks() const override { return kLateUpdate; }

    // Moves the caption now, as each frame does while it shows.
    void Place();
    // On screen, in pixels: the caption's words at an anchored position, and the enemies of
    // the stage in play as the main camera sees them.
    engine::Rect WordsAt(engine::Vec2 place);
    std::vector<engine::Rect> EnemyBoxes() const;
    // Where content put the caption.
    engine::Vec2 authored() const { return authored_; }

    StageManager* stage = nullptr;
    std::vector<engine::Vec2> places;
    float margin = 20;  // canvas units kept between the words and an enemy

private:
    engine::Vec2 authored_;
    bool hasAuthored_ = false;
};

}  // namespace game
