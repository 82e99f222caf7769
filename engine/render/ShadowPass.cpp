// Soft shadows on the ground plane. Meshes get a soft blob on the ground under them,
// shifted along the light and fading with height: a handful of quads instead of every
// caster's triangles again, the look casual games use. The rope, long and thin, is
// flattened onto the ground as it is (each pixel darkened once).
#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

#include "engine/core/Json.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererInternal.h"
#include "engine/render/Texture.h"

namespace engine {

void Renderer::DrawShadows(const CameraView& v, bool blobs, bool ropes) {
    static Texture* blob = Texture::Generate("softCircle", Json{{"size", 64}}).release();
    Vec2 lean{-v.lightDir.x / v.lightDir.y, -v.lightDir.z / v.lightDir.y};
    std::vector<DynVertex> verts;
    std::vector<uint32_t> idx;
    for (const DrawnMesh& d : drawn_) {
        if (!blobs) break;
        if (!d.r->castShadows) continue;
        Mesh* m = d.r->drawnMesh();
        Vec3 lo = m->boundsMin(), hi = m->boundsMax(), wlo{1e30f, 1e30f, 1e30f}, whi{-1e30f, -1e30f, -1e30f};
        for (int k = 0; k < 8; ++k) {
            Vec3 c = d.model.MultiplyPoint({(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z});
            wlo = {std::min(wlo.x, c.x), std::min(wlo.y, c.y), std::min(wlo.z, c.z)};
            whi = {std::max(whi.x, c.x), std::max(whi.y, c.y), std::max(whi.z, c.z)};
        }
        float lift = wlo.y - v.shadowY;
        if (whi.y < v.shadowY || lift > 4) continue;
        float fade = Clamp01(1 - std::max(lift, 0.0f) / 4);
        float midY = (wlo.y + whi.y) * 0.5f - v.shadowY;
        Vec3 c{(wlo.x + whi.x) * 0.5f + lean.x * std::max(midY, 0.0f) * 0.3f, v.shadowY + 0.004f,
               (wlo.z + whi.z) * 0.5f + lean.y * std::max(midY, 0.0f) * 0.3f};
        float rx = (whi.x - wlo.x) * 0.72f + 0.05f, rz = (whi.z - wlo.z) * 0.72f + 0.05f;
        Color col{1, 1, 1, Clamp01(v.shadowStrength * 3.2f * fade)};
        auto base = static_cast<uint32_t>(verts.size());
        verts.push_back({{c.x - rx, c.y, c.z - rz}, {0, 0}, col});
        verts.push_back({{c.x - rx, c.y, c.z + rz}, {0, 1}, col});
        verts.push_back({{c.x + rx, c.y, c.z + rz}, {1, 1}, col});
        verts.push_back({{c.x + rx, c.y, c.z - rz}, {1, 0}, col});
        idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    if (!idx.empty()) {
        // Overlapping blobs (a character's many parts) must not stack up: first keep,
        // per pixel, the darkest blob in the alpha channel (minimum blending), then
        // darken each pixel once by it (stencil) and put the alpha back to opaque.
        glUseProgram(shadow_.id);
        glUniformMatrix4fv(shadow_.U("uViewProj"), 1, GL_FALSE, v.viewProj.m);
        glUniform1i(shadow_.U("uTex"), 0);
        glUniform1i(shadow_.U("uShadowMask"), 1);
        glBindTexture(GL_TEXTURE_2D, TextureFor(blob));
        NextDyn();
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(DynVertex)), verts.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STREAM_DRAW);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glBlendEquationSeparate(GL_FUNC_ADD, GL_MIN);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(idx.size()), GL_UNSIGNED_INT, nullptr);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFuncSeparate(GL_ZERO, GL_DST_ALPHA, GL_ONE, GL_ZERO);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_EQUAL, 0, 0xff);
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        glUniform1i(shadow_.U("uShadowMask"), 2);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(idx.size()), GL_UNSIGNED_INT, nullptr);
        glDisable(GL_STENCIL_TEST);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        stats_.drawCalls += 2;
    }
    if (ropes && !ropeDrawn_.empty()) {
        glEnable(GL_CULL_FACE);
        glUseProgram(flat_.id);
        glUniformMatrix4fv(flat_.U("uViewProj"), 1, GL_FALSE, v.viewProj.m);
        glUniform4f(flat_.U("uColor"), 0.08f, 0.07f, 0.16f, v.shadowStrength);
        // The blobs left 1 where they darkened: 2 marks the rope's pixels instead, so no
        // clear of the whole stencil buffer is needed between the two.
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_GREATER, 2, 0xff);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        // Triangles facing away from the light flip when flattened and are culled: the
        // lit half of the tube already covers its whole shadow.
        Mat4 shadow = ShadowMatrix(v.lightDir, v.shadowY);
        glUniformMatrix4fv(flat_.U("uModel"), 1, GL_FALSE, shadow.m);
        for (GpuMesh* g : ropeDrawn_) {
            glBindVertexArray(g->vao);
            glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
            ++stats_.drawCalls;
        }
        glDisable(GL_STENCIL_TEST);
    }
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
}

}  // namespace engine
