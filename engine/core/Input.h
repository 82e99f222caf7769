#pragma once
// Pointer, touches and keys. Hosts feed the raw state; the loop's input update turns it into
// per-frame transitions (pressed this frame, released this frame). Positions are pixels with
// the origin at the bottom-left of the screen.
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
struct Touch {
    int fingerId = 0;
    Vec2 position;
    TouchPhase phase = TouchPhase::Began;
};

enum class KeyCode { Escape, Space, Return, Backspace, Left, Right, Up, Down, F1, F2, F12, Count };

enum class DeviceOrientation {
    Unknown, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, FaceUp, FaceDown
};

class Input {
public:
    static Vec3 mousePosition();
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static int touchCount();
    static Touch GetTouch(int index);
    static bool GetKey(KeyCode k);
    static bool GetKeyDown(KeyCode k);
    static bool GetKeyUp(KeyCode k);
    static bool anyKey();
    static DeviceOrientation deviceOrientation();
    static bool mousePresent();

    // ---- fed by hosts and tests ----
    static void SetMousePosition(Vec2 pixels);
    static void SetMouseButton(int button, bool down);
    static void SetKey(KeyCode k, bool down);
    // Raw touches as the host sees them now; phases are derived per frame.
    static void SetTouches(const std::vector<Touch>& touches);
    static void SetDeviceOrientation(DeviceOrientation o);
    // The loop's input update: snapshot the fed state and derive this frame's transitions.
    static void BeginFrame();
    static void Reset();
};

}  // namespace engine
