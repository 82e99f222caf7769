#pragma once
// Runs the UI each frame: lays out every root canvas top down (layout groups, then the
// positions of all rectangles), and draws their graphics over the scene in hierarchy
// order, canvases by sorting order. Layout and drawing need no GL, so tests read both.
#include <vector>

#include "engine/render/DrawList2D.h"

namespace engine {

class Canvas;
class Graphic;

struct UIGraphicEntry {
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;   // the root canvas
    Rect clip{0, 0, -1, -1};    // screen pixels; width < 0: none
};

class UISystem {
public:
    // Lays out every active root canvas now.
    static void UpdateLayout();
    // Active, enabled graphics in drawing order (bottom first), with their clipping.
    static std::vector<UIGraphicEntry> CollectGraphics();
    // Appends every canvas's triangles in screen pixels.
    static void Draw(DrawList2D& out);
    // Registers the UI as the renderer's overlay pass.
    static void InstallOverlay();
};

}  // namespace engine
