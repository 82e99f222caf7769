#pragma once
// Input operations for framework screens: a tap that is not on the UI, the back button
// (Escape), and making sure the scene has an input event system.
namespace zk {

class InputUtility {
public:
    static constexpr int BackKeyCode = 27;
    // The primary pointer went down this frame and is not over a UI object (the first
    // touch's finger when there are touches, else the mouse); never while a modal screen
    // (a dialog, an ad) is open.
    static bool GetTouchDown();
    static bool GetBackButtonDown();
    static bool GetBackButtonUp();
    // Creates "EventSystem" (event system + standalone input module) when there is no
    // current one; then sets its pixel drag threshold when the argument is 0 or more.
    static void CreateEventSystem(int pixelDragThreshold = -1);
};

}  // namespace zk
