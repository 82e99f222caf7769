// What blends over the opaque scene, far to near: meshes with alpha, then sprites and
// particles.
#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

#include "engine/core/Json.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererInternal.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/World.h"

namespace engine {

// Draws the blended part of a frame in two passes over one camera view. DrawTransparent sorts the
// meshes gathered in transparent_ by distance along the view direction and draws them one by one.
// DrawSprites turns sprites and live particles into world-space quads, sorts those, merges
// neighbours that share a texture and draws each batch from one shared upload. Both add to
// stats_.drawCalls. The blend state and depth mask set here stay in force on return, and
// DrawSprites sets neither itself.
void Renderer::DrawTransparent(const CameraView& v) {
    glEnable(GL_BLEND);
    // Alpha has its own source factor of one so that coverage adds up: 0.5 over 0.5 gives 0.5 +
    // 0.5 * 0.5 = 0.75, where the colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces leave no depth behind, so one drawn earlier cannot hide another through the
    // depth buffer.
    glDepthMask(GL_FALSE);
    if (!transparent_.empty()) {
        std::sort(transparent_.begin(), transparent_.end(), [&](const DrawnMesh& a, const DrawnMesh& b) {
            // Depth is measured at each mesh's origin along the view axis, so large or
            // interpenetrating meshes are ordered as wholes, not per triangle.
            return Dot(a.r->transform().position() - v.position, v.forward) >
                   Dot(b.r->transform().position() - v.position, v.forward);
        });
        for (const DrawnMesh& d : transparent_) {
            DrawLit(d.model, d.material, d.color, *d.gpu);
            ++stats_.drawCalls;
        }
    }
}

// Sprites and particles, by sorting order and then far to near, batched by texture.
void Renderer::DrawSprites(const CameraView& v) {
    struct Item {
        float depth;
        int order;
        const Texture* tex;
        std::vector<DynVertex> quad;  // multiples of 4
    };
    std::vector<Item> items;
    for (SpriteRenderer* s : World::Current().FindComponents<SpriteRenderer>(false)) {
        if (!s->sprite || s->color.a <= 0) continue;
        const Sprite& sp = *s->sprite;
        Vec2 size = sp.worldSize();
        Vec4 uv = sp.uv();
        // Flipping swaps texture coordinates and leaves the corners alone, so an off-centre pivot
        // keeps its place and the winding does not change.
        if (s->flipX) std::swap(uv.x, uv.z);
        if (s->flipY) std::swap(uv.y, uv.w);
        // The pivot lands on the local origin: width 2 with pivot.x 0.25 spans -0.5 to 1.5.
        float x0 = -sp.pivot.x * size.x, y0 = -sp.pivot.y * size.y, x1 = x0 + size.x, y1 = y0 + size.y;
        Vec3 p[4];
        const Transform& t = s->transform();
        if (s->billboard) {
            // A billboard takes position and scale from its transform but its axes from the
            // camera, so the object's own rotation has no effect.
            Vec3 o = t.position(), sc = t.lossyScale();
            auto at = [&](float x, float y) { return o + v.right * (x * sc.x) + v.up * (y * sc.y); };
            p[0] = at(x0, y0); p[1] = at(x0, y1); p[2] = at(x1, y1); p[3] = at(x1, y0);
        } else {
            Mat4 m = t.localToWorldMatrix();
            p[0] = m.MultiplyPoint({x0, y0, 0}); p[1] = m.MultiplyPoint({x0, y1, 0});
            p[2] = m.MultiplyPoint({x1, y1, 0}); p[3] = m.MultiplyPoint({x1, y0, 0});
        }
        Item it{Dot(t.position() - v.position, v.forward), s->sortingOrder, sp.texture, {}};
        // Corners run bottom left, top left, top right, bottom right; the index pattern further
        // down depends on this order.
        it.quad = {{p[0], {uv.x, uv.y}, s->color}, {p[1], {uv.x, uv.w}, s->color}, {p[2], {uv.z, uv.w}, s->color}, {p[3], {uv.z, uv.y}, s->color}};
        items.push_back(std::move(it));
    }
    // Made once, on the first call, and kept for the life of the program, because items and
    // batches hold plain pointers to it.
    static Texture* dot = Texture::Generate("softCircle", Json{{"size", 64}}).release();
    for (ParticleSystem* ps : World::Current().FindComponents<ParticleSystem>(false)) {
        if (ps->particles().empty()) continue;
        // A whole particle system is one item with order 0 and a single depth, so its particles
        // are not sorted among themselves. Sprites with a negative order fall behind it and those
        // with a positive one in front.
        Item it{Dot(ps->transform().position() - v.position, v.forward), 0, ps->texture ? ps->texture : dot, {}};
        it.quad.reserve(ps->particles().size() * 4);
        for (const Particle& p : ps->particles()) {
            float u = p.age / p.lifetime;
            Color c = Lerp(ps->startColor, ps->endColor, u);
            // Half the edge length, since the corners are offset both ways from the centre: size
            // 0.2 and endSizeScale 0 at half the lifetime give 0.2 * 0.5 * 0.5 = 0.05.
            float h = p.size * LerpF(1, ps->endSizeScale, u) * 0.5f;
            Vec3 r = v.right * h, up = v.up * h;
            it.quad.push_back({p.position - r - up, {0, 0}, c});
            it.quad.push_back({p.position - r + up, {0, 1}, c});
            it.quad.push_back({p.position + r + up, {1, 1}, c});
            it.quad.push_back({p.position + r - up, {1, 0}, c});
        }
        items.push_back(std::move(it));
    }
    if (!items.empty()) {
        // Stable, so items equal in order and depth keep the order they were collected in and do
        // not swap from frame to frame while that order holds.
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            if (a.order != b.order) return a.order < b.order;
            return a.depth > b.depth;
        });
        std::vector<DynVertex> verts;
        std::vector<uint32_t> idx;
        std::vector<Batch> batches;
        for (const Item& it : items) {
            // Only neighbours are merged, since joining across a gap would break the sorted order:
            // textures A, B, A make three batches.
            if (batches.empty() || batches.back().texture != it.tex)
                batches.push_back({it.tex, {}, static_cast<uint32_t>(idx.size()), 0});
            for (size_t q = 0; q + 3 < it.quad.size(); q += 4) {
                // Indices count from the quad's first vertex in the shared array; the second quad
                // has b = 4 and yields 4, 5, 6 and 4, 6, 7.
                auto b = static_cast<uint32_t>(verts.size());
                verts.insert(verts.end(), it.quad.begin() + static_cast<long>(q), it.quad.begin() + static_cast<long>(q) + 4);
                idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
                batches.back().count += 6;
            }
        }
        // Quads must show from both sides: a sprite may be seen from behind, or mirrored by a
        // negative scale.
        glDisable(GL_CULL_FACE);
        glUseProgram(sprite_.id);
        glUniformMatrix4fv(sprite_.U("uViewProj"), 1, GL_FALSE, v.viewProj.m);
        glUniform1i(sprite_.U("uTex"), 0);
        NextDyn();
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(DynVertex)), verts.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STREAM_DRAW);
        for (const Batch& b : batches) {
            glBindTexture(GL_TEXTURE_2D, TextureFor(b.texture));
            // With an index buffer bound, the last argument is a byte offset: a batch starting at
            // index 12 begins at byte 48.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.count), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(b.first) * sizeof(uint32_t)));
            ++stats_.drawCalls;
        }
    }
}

}  // namespace engine
