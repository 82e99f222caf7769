/*
 * Builds small UI trees in code and reads back where the layout put them. SetUp registers the
 * render and UI component types after the base set-up, and the tests then hang rectangles under a
 * canvas and compare their world corners with worked numbers. A test of input adds the event
 * system object, which carries both the event system and its standalone input module.
 */
#pragma once
// UI tests build canvases in code on the headless host; layout, drawing lists and events
// need no GL.
#include "engine/render/RenderTypes.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UITypes.h"
#include "tests/support/EngineTest.h"

namespace engine::testing {

class UITest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterRenderTypes();
        RegisterUITypes();
    }
    // A root canvas covering the 540 x 960 screen at scale 1.
    GameObject* MakeCanvas(const std::string& name = "Canvas") {
        GameObject* go = GameObject::Create(name);
        go->AddComponent<RectTransform>();
        go->AddComponent<Canvas>();
        return go;
    }
    static RectTransform* MakeRect(const std::string& name, GameObject* parent, Vec2 aMin, Vec2 aMax, Vec2 pivot,
                                   Vec2 pos, Vec2 size) {
        GameObject* go = GameObject::Create(name, &parent->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = aMin;
        rt->anchorMax = aMax;
        rt->pivot = pivot;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return rt;
    }
    // Corner 0 is taken as the bottom-left and corner 2 as the top-right, so the result holds for
    // rectangles that are not rotated.
    static Rect WorldRect(RectTransform* rt) {
        Vec3 c[4];
        rt->GetWorldCorners(c);
        return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
    }
    GameObject* MakeEventSystem() {
        GameObject* go = GameObject::Create("EventSystem");
        go->AddComponent<EventSystem>();
        go->AddComponent<StandaloneInputModule>();
        return go;
    }
};

}  // namespace engine::testing
