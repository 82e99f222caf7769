#pragma once
// The coin counter on the play screen: the player's stored coins. Coins earned show first
// as "+N" (what was earned) popping up over the enemy just knocked out, then flying into the
// counter, which counts up to the new balance as it arrives; coins spent come off at once.
//
// Authored: the stage manager (where a clear's coins fly from), the coin kind, the counter's
// label and icon, the flying "+N" (a RectTransform on the same overlay canvas, anchored
// bottom-left) and its text, and the timings in seconds.
#include <cstdint>
#include <string>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "framework/user/UserData.h"
#include "game/app/EngineTypes.h"

namespace game {

class StageManager;

class CoinCounter : public engine::Component {
public:
    static void Reflect(engine::TypeTable<CoinCounter>& t);
    void Start() override;
    void Update() override;
    unsigned UsedCallbacks() const override { return kUpdate; }

    // What the counter shows now, and what is still on its way to it.
    int64_t shown() const { return shown_; }
    int64_t flying() const { return flying_; }

    StageManager* stage = nullptr;
    std::string coinKind = "default";
    engine::Text* label = nullptr;
    engine::RectTransform* icon = nullptr;
    engine::RectTransform* flyer = nullptr;
    engine::Text* flyerText = nullptr;
    float popSeconds = 0.6f;   // "+N" rises over the enemy and waits there
    float flySeconds = 0.55f;  // ... then flies into the counter
    float tickSeconds = 0.4f;  // the counter counts up to the new balance

private:
    void Bind();
    void Changed();
    // Where earned coins start from, in canvas units from the canvas's bottom-left corner.
    engine::Vec2 Origin() const;
    engine::Vec2 IconCentre() const;
    float CanvasScale() const;
    void SetLabel(int64_t value);

    zk::VirtualCoin coin_;
    bool bound_ = false;
    engine::Subscription changed_;
    int64_t seen_ = 0;     // the balance at the last change
    int64_t shown_ = 0;    // on the counter
    int64_t flying_ = 0;   // earned, not on the counter yet
    float flightTime_ = -1;  // into the flight; below 0: none
    engine::Vec2 from_;
    int64_t tickFrom_ = 0, tickTo_ = 0;
    float tickTime_ = -1;
    int64_t labelled_ = -1;
};

}  // namespace game
