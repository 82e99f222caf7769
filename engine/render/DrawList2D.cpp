/*
 * Collects vertices and indices into shared arrays and cuts the indices into commands, one for
 * each run of triangles with the same texture and clip. SetState only records the state; Current
 * opens a command when a triangle arrives. Overlays keeps a mutex-guarded list of callbacks that
 * fill such a list.
 */
#include "engine/render/DrawList2D.h"

#include <mutex>

namespace engine {

void DrawList2D::Clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
    texture_ = nullptr;
    clip_ = {0, 0, -1, -1};
    stateChanged_ = true;
}

void DrawList2D::SetState(const Texture* texture, Rect clip) {
    if (texture != texture_ || !(clip == clip_)) {
        texture_ = texture;
        clip_ = clip;
        stateChanged_ = true;
    }
}

// Switching from A to B and back to A with no triangles in between continues the last command, so
// no empty batch appears.
DrawCommand2D& DrawList2D::Current() {
    if (stateChanged_ || commands.empty()) {
        // Reuse the last batch when it has the same state.
        if (commands.empty() || commands.back().texture != texture_ || !(commands.back().clip == clip_)) {
            DrawCommand2D c;
            c.texture = texture_;
            c.clip = clip_;
            c.firstIndex = static_cast<uint32_t>(indices.size());
            commands.push_back(c);
        }
        stateChanged_ = false;
    }
    return commands.back();
}

uint32_t DrawList2D::AddVertices(const Vertex2D* v, size_t n) {
    auto base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), v, v + n);
    return base;
}

void DrawList2D::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
    // Current must run before the indices are appended, because a new command takes indices.size()
    // as its firstIndex.
    DrawCommand2D& cmd = Current();
    indices.insert(indices.end(), {a, b, c});
    cmd.indexCount += 3;
}

void DrawList2D::AddQuad(const Vec2 c[4], const Vec4& uv, Color color) {
    Vertex2D v[4] = {{c[0], {uv.x, uv.y}, color},
                     {c[1], {uv.x, uv.w}, color},
                     {c[2], {uv.z, uv.w}, color},
                     {c[3], {uv.z, uv.y}, color}};
    uint32_t b = AddVertices(v, 4);
    AddTriangle(b, b + 1, b + 2);
    AddTriangle(b, b + 2, b + 3);
}

namespace {
struct OverlayState {
    std::mutex m;
    std::vector<std::pair<std::string, Overlays::Fill>> passes;
};
OverlayState& OS() {
    static OverlayState s;
    return s;
}
}  // namespace

void Overlays::Register(const std::string& key, Fill fill) {
    std::lock_guard<std::mutex> l(OS().m);
    for (auto& p : OS().passes)
        if (p.first == key) {
            p.second = std::move(fill);
            return;
        }
    OS().passes.emplace_back(key, std::move(fill));
}

void Overlays::FillAll(DrawList2D& out, int w, int h) {
    // Callbacks are copied under the lock and called after it is released, so one that calls
    // Register does not deadlock on the non-recursive mutex.
    std::vector<Fill> passes;
    {
        std::lock_guard<std::mutex> l(OS().m);
        for (auto& p : OS().passes) passes.push_back(p.second);
    }
    for (auto& f : passes)
        if (f) f(out, w, h);
}

}  // namespace engine
