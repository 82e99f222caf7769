#pragma once
// Screen-space triangles in pixels (origin bottom-left), batched by texture and clip
// rectangle. The UI fills one each frame; the renderer draws it over the scene. Needs no GL.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

struct Vertex2D {
    Vec2 position;
    Vec2 uv;
    Color color;
};

struct DrawCommand2D {
    const Texture* texture = nullptr;  // null: white
    Rect clip;                         // pixels; width < 0: no clipping
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

class DrawList2D {
public:
    std::vector<Vertex2D> vertices;
    std::vector<uint32_t> indices;
    std::vector<DrawCommand2D> commands;

    void Clear();
    // Following triangles use this texture and clip rectangle (a new batch when they change).
    void SetState(const Texture* texture, Rect clip = {0, 0, -1, -1});
    // Adds vertices; returns the index of the first one.
    uint32_t AddVertices(const Vertex2D* v, size_t n);
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    // An axis-aligned or transformed quad: corners bottom-left, top-left, top-right, bottom-right.
    void AddQuad(const Vec2 corners[4], const Vec4& uv, Color color);

private:
    DrawCommand2D& Current();
    const Texture* texture_ = nullptr;
    Rect clip_{0, 0, -1, -1};
    bool stateChanged_ = true;
};

// Overlay passes (the UI) drawn after every camera, in registration order of their keys.
class Overlays {
public:
    using Fill = std::function<void(DrawList2D& out, int width, int height)>;
    // Registering a key again replaces its pass.
    static void Register(const std::string& key, Fill fill);
    static void FillAll(DrawList2D& out, int width, int height);
};

}  // namespace engine
