// The overlay passes (the UI), drawn after every camera in screen pixels.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/RendererInternal.h"

namespace engine {

void Renderer::DrawOverlays(int width, int height) {
    overlay_.Clear();
    Overlays::FillAll(overlay_, width, height);
    if (!overlay_.commands.empty()) DrawList(overlay_, width, height);
}

void Renderer::DrawList(const DrawList2D& list, int width, int height) {
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    std::vector<DynVertex> verts;
    verts.reserve(list.vertices.size());
    for (const Vertex2D& v : list.vertices) verts.push_back({{v.position.x, v.position.y, 0}, v.uv, v.color});
    glUseProgram(sprite_.id);
    Mat4 proj = Mat4::Orthographic(0, static_cast<float>(width), 0, static_cast<float>(height), -1, 1);
    glUniformMatrix4fv(sprite_.U("uViewProj"), 1, GL_FALSE, proj.m);
    glUniform1i(sprite_.U("uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    NextDyn();
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(DynVertex)), verts.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(uint32_t)), list.indices.data(), GL_STREAM_DRAW);
    for (const DrawCommand2D& c : list.commands) {
        if (c.indexCount == 0) continue;
        if (c.clip.width >= 0) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(static_cast<int>(std::floor(c.clip.x)), static_cast<int>(std::floor(c.clip.y)),
                      static_cast<int>(std::ceil(std::max(c.clip.width, 0.0f))), static_cast<int>(std::ceil(std::max(c.clip.height, 0.0f))));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, TextureFor(c.texture));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(c.firstIndex) * sizeof(uint32_t)));
        ++stats_.drawCalls;
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
}

}  // namespace engine
