/*
 * Stops game time while a panel is up and puts it back afterwards. Update turns the back button
 * into Open or Resume, and open_ makes each of them a no-op when repeated. Quit and OnDestroy both
 * go through Resume.
 */
#include "game/screens/PauseMenu.h"

#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/ui/PersistentCall.h"
#include "framework/core/BackButtonStack.h"
#include "framework/ui/InputUtility.h"

namespace game {

void PauseMenu::RegisterButtonMethods() {
    engine::MethodRegistry::Register<PauseMenu>("Resume", [](PauseMenu& p) { p.Resume(); });
    engine::MethodRegistry::Register<PauseMenu>("Quit", [](PauseMenu& p) { p.Quit(); });
}

void PauseMenu::Update() {
    if (!zk::InputUtility::GetBackButtonDown()) return;
    // A screen or dialog open over the game takes the back button first.
    if (zk::BackButtonStack::Instance().CloseTopmost()) return;
    if (open_) Resume();
    else Open();
}

void PauseMenu::Open() {
    // A second Open would save the time scale of 0 as the one to return to, and Resume could not
    // restart time.
    if (open_) return;
    open_ = true;
    timeScaleBefore_ = engine::Time::timeScale();
    engine::Time::SetTimeScale(0);
    if (panel) panel->SetActive(true);
}

void PauseMenu::Resume() {
    if (!open_) return;
    open_ = false;
    engine::Time::SetTimeScale(timeScaleBefore_);
    if (panel) panel->SetActive(false);
}

void PauseMenu::Quit() {
    Resume();
    engine::Application::Quit();
}

// Keeps time from staying stopped after the component is gone.
void PauseMenu::OnDestroy() { Resume(); }

}  // namespace game
