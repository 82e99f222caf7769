#pragma once
// Tap Pop's one component: a bubble to tap. Every pop counts and is sent to analytics; every
// popsPerRound pops close a round, which is recorded as a cleared stage (the framework's
// stage records feed the achievements), earns coins and asks for an interstitial before the
// next round starts.
#include "engine/scene/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace tappop {

class PopGame : public engine::Component {
public:
    engine::Text* score = nullptr;
    engine::RectTransform* bubble = nullptr;
    int popsPerRound = 10;
    int coinsPerRound = 5;

    static void Reflect(engine::TypeTable<PopGame>& t) {
        t.Field("score", &PopGame::score);
        t.Field("bubble", &PopGame::bubble);
        t.Field("popsPerRound", &PopGame::popsPerRound);
        t.Field("coinsPerRound", &PopGame::coinsPerRound);
    }
    static void RegisterMethods();

    void Start() override;
    void Update() override;
    void Pop();

    // --autoplay: pops the bubble every few frames, for headless runs.
    static inline bool autoplay = false;

private:
    void StartRound();
    void Show();
    int round_ = 1;
    int pops_ = 0;
    int frames_ = 0;
    bool waitingForAd_ = false;
};

// Registers the game's types (the framework's are registered by zk::RunGame).
void RegisterTypes();

}  // namespace tappop
