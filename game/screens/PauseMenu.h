#pragma once
// The pause panel: the back button (Escape on the desktop) opens it and stops game time;
// "Resume" (or the back button again) closes it and lets time run on; "Quit" ends the
// game.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

class PauseMenu : public engine::Component {
public:
    static void Reflect(engine::TypeTable<PauseMenu>& t) { t.Field("panel", &PauseMenu::panel); }
    // The buttons name "Resume" and "Quit" in their authored "onClick" lists.
    static void RegisterButtonMethods();

    void Update() override;
    void OnDestroy() override;
    unsigned UsedCallbacks() const override { return kUpdate; }

    void Open();
    void Resume();
    void Quit();
    bool isOpen() const { return open_; }

    // Authored: the panel shown while paused.
    engine::GameObject* panel = nullptr;

private:
    bool open_ = false;
    float timeScaleBefore_ = 1;
};

}  // namespace game
