#pragma once
// Canvases (screen-space overlay roots drawn over every camera), their scaler by reference
// resolution, canvas groups (alpha, interactable, blocking) and rectangular clipping.
#include "engine/scene/GameObject.h"

namespace engine {

enum class CanvasScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

class Canvas : public Component {
public:
    int sortingOrder = 0;  // higher draws later, on top
    static void Reflect(TypeTable<Canvas>& t) { t.Field("sortingOrder", &Canvas::sortingOrder); }
    unsigned UsedCallbacks() const override { return 0; }

    // A canvas with no canvas above it; nested canvases lay out like any child.
    bool isRootCanvas() const;
    Canvas* rootCanvas();
    // Screen pixels per canvas unit (from the scaler, 1 without one).
    float scaleFactor() const;
    // The canvas size in canvas units: the screen divided by the scale factor.
    Vec2 canvasSize() const;
    // Puts a root canvas over the screen: centred, scaled by the scale factor.
    void PlaceRoot();
    // The screen size in pixels that canvases cover.
    static Vec2 ScreenSize();
};

class CanvasScaler : public Component {
public:
    CanvasScaleMode uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0;  // 0 width, 1 height, between: logarithmic blend
    float scaleFactor = 1;         // for ConstantPixelSize
    static void Reflect(TypeTable<CanvasScaler>& t) {
        t.Field("uiScaleMode", &CanvasScaler::uiScaleMode);
        t.Field("referenceResolution", &CanvasScaler::referenceResolution);
        t.Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
        t.Field("scaleFactor", &CanvasScaler::scaleFactor);
    }
    unsigned UsedCallbacks() const override { return 0; }
    float ComputeScale(Vec2 screen) const;
};

class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
    static void Reflect(TypeTable<CanvasGroup>& t) {
        t.Field("alpha", &CanvasGroup::alpha);
        t.Field("interactable", &CanvasGroup::interactable);
        t.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
        t.Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
    }
    unsigned UsedCallbacks() const override { return 0; }

    // The combined effect of the enabled groups on an object and its ancestors.
    struct Effect {
        float alpha = 1;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    static Effect For(const GameObject& go);
};

// Clips the drawing and the pointer hits of everything below to this rectangle.
class RectMask2D : public Component {
public:
    static void Reflect(TypeTable<RectMask2D>&) {}
    unsigned UsedCallbacks() const override { return 0; }
};

}  // namespace engine
