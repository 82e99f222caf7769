// The cached static layer: a camera's background and the opaque meshes that stayed the
// same for a few frames, kept in a framebuffer of their own and copied into the target
// (colour, depth and stencil) instead of being shaded again. Everything drawn after it
// depth-tests against the copied depth, so the frame comes out as if all were drawn.
#include <epoxy/gl.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererInternal.h"
#include "engine/render/Shaders.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TubeRenderer.h"
#include "engine/scene/World.h"

namespace engine {

namespace {

// A mesh or camera joins the layer after this many frames without a change, so what moves
// every frame never causes a redraw of the layer.
constexpr int kSettleFrames = 3;

// Keys compare the exact bits of what a draw used.
void Put(std::vector<uint32_t>& k, float f) { k.push_back(std::bit_cast<uint32_t>(f)); }
void Put(std::vector<uint32_t>& k, uint64_t u) {
    k.push_back(static_cast<uint32_t>(u));
    k.push_back(static_cast<uint32_t>(u >> 32));
}
void Put(std::vector<uint32_t>& k, int i) { k.push_back(static_cast<uint32_t>(i)); }
void Put(std::vector<uint32_t>& k, const Vec3& v) {
    Put(k, v.x);
    Put(k, v.y);
    Put(k, v.z);
}
void Put(std::vector<uint32_t>& k, const Color& c) {
    Put(k, c.r);
    Put(k, c.g);
    Put(k, c.b);
    Put(k, c.a);
}
void Put(std::vector<uint32_t>& k, const Mat4& m) {
    for (float f : m.m) Put(k, f);
}

}  // namespace

void Renderer::DeleteLayer(StaticLayer& l) {
    if (l.composedFbo) glDeleteFramebuffers(1, &l.composedFbo);
    if (l.composedColor) glDeleteRenderbuffers(1, &l.composedColor);
    if (l.fbo) glDeleteFramebuffers(1, &l.fbo);
    if (l.color && l.colorIsTexture) glDeleteTextures(1, &l.color);
    else if (l.color) glDeleteRenderbuffers(1, &l.color);
    if (l.depth) glDeleteRenderbuffers(1, &l.depth);
    l.fbo = l.color = l.depth = l.composedFbo = l.composedColor = 0;
    l.colorIsTexture = false;
    l.contentKey.clear();
}

bool Renderer::DrawStaticLayer(const Camera& cam, const CameraView& v, int width, int height) {
    if (!cacheStaticLayer || layerUnsupported_) return false;
    int vx = static_cast<int>(cam.rect.x * static_cast<float>(width)), vy = static_cast<int>(cam.rect.y * static_cast<float>(height));
    int vw = static_cast<int>(cam.rect.width * static_cast<float>(width)), vh = static_cast<int>(cam.rect.height * static_cast<float>(height));
    StaticLayer& layer = layers_[&cam];
    layer.lastUsed = frame_;

    // Everything the background and the lit draws read from the camera and the light.
    std::vector<uint32_t>& key = layerKey_;
    key.clear();
    for (int i : {width, height, targetSamples_, vx, vy, vw, vh}) Put(key, i);
    Put(key, v.viewProj);
    Put(key, v.position);
    Put(key, v.lightDir);
    for (const Color& c : {v.lightColor, v.sky, v.ground, v.fogColor, cam.backgroundColor, cam.backgroundBottomColor}) Put(key, c);
    Put(key, v.fogStart);
    Put(key, v.fogEnd);
    Put(key, v.shadows ? 1 : 0);
    Put(key, v.shadowStrength);
    Put(key, v.shadowY);
    if (key == layer.cameraKey) {
        ++layer.cameraUnchangedFrames;
    } else {
        layer.cameraKey = key;
        layer.cameraUnchangedFrames = 0;
    }
    bool settled = layer.cameraUnchangedFrames >= kSettleFrames;

    // Each mesh's draw, word for word; the layer's content is the settled ones in order.
    std::vector<uint32_t> draw;
    for (DrawnMesh& d : drawn_) {
        draw.clear();
        const Mesh* m = d.r->drawnMesh();
        Put(draw, m->id());
        Put(draw, m->version());
        Put(draw, d.model);
        Put(draw, d.color);
        Put(draw, d.r->castShadows ? 1 : 0);
        if (const Material* mat = d.material) {
            Put(draw, mat->tiling.x);
            Put(draw, mat->tiling.y);
            Put(draw, mat->offset.x);
            Put(draw, mat->offset.y);
            Put(draw, mat->specular);
            Put(draw, mat->rim);
            Put(draw, mat->unlit ? 1 : 0);
            Put(draw, mat->texture ? mat->texture->id() : 0);
            Put(draw, mat->texture ? mat->texture->version() : 0);
        } else {
            Put(draw, -1);
        }
        Stability& s = stability_[d.r];
        if (s.lastFrame != frame_) {
            if (s.lastFrame == frame_ - 1 && s.key == draw) {
                ++s.unchangedFrames;
            } else {
                s.key = draw;
                s.unchangedFrames = 0;
            }
            s.lastFrame = frame_;
        }
        d.inLayer = settled && s.unchangedFrames >= kSettleFrames && s.key == draw;
        if (d.inLayer) key.insert(key.end(), draw.begin(), draw.end());
    }
    auto drawAll = [&] {
        for (DrawnMesh& d : drawn_) d.inLayer = false;
        blobsInLayer_ = false;
        return false;
    };
    if (!settled) return drawAll();
    // The blob shadows go into the layer too when every caster is in it: they darken the
    // ground below whatever is drawn over the layer afterwards, which would have hidden
    // them from the depth test just the same.
    blobsInLayer_ = v.shadows;
    for (const DrawnMesh& d : drawn_)
        if (d.r->castShadows && !d.inLayer) blobsInLayer_ = false;
    Put(key, blobsInLayer_ ? 1 : 0);

    if (key != layer.contentKey || !layer.fbo) {
        if (!layer.fbo || layer.width != width || layer.height != height || layer.samples != targetSamples_) {
            DeleteLayer(layer);
            layer.width = width;
            layer.height = height;
            layer.samples = targetSamples_;
            glGenFramebuffers(1, &layer.fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, layer.fbo);
            if (layer.samples == 0) {
                // A texture, so the tiles a later draw reaches can be fetched back from it.
                layer.color = MakeTargetTexture(width, height);
                layer.colorIsTexture = true;
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layer.color, 0);
            } else {
                glGenRenderbuffers(1, &layer.color);
                glBindRenderbuffer(GL_RENDERBUFFER, layer.color);
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, layer.samples, GL_RGBA8, width, height);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, layer.color);
            }
            glGenRenderbuffers(1, &layer.depth);
            glBindRenderbuffer(GL_RENDERBUFFER, layer.depth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, layer.samples, GL_DEPTH24_STENCIL8, width, height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, layer.depth);
            bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
            if (!complete) {
                DeleteLayer(layer);
                layerUnsupported_ = true;
                Log::Info("Renderer: no framebuffer for the cached layer; every mesh is drawn each frame");
                return drawAll();
            }
        }
        // Drawn in the same viewport and order as straight into the target, so every
        // pixel gets the same value.
        glBindFramebuffer(GL_FRAMEBUFFER, layer.fbo);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        for (const DrawnMesh& d : drawn_) {
            if (!d.inLayer) continue;
            DrawLit(d.model, d.material, d.color, *d.gpu);
            ++stats_.drawCalls;
            stats_.triangles += d.gpu->indexCount / 3;
        }
        DrawBackground(cam);
        if (blobsInLayer_) DrawShadows(v, true, false);
        BeginLit(v);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        layer.contentKey = key;
        ++layer.serial;
    }

    // With the cached overlay over the whole screen and nothing but ropes drawn after the
    // layer, the frame starts from the layer with the overlay already blended in; only the
    // tiles the ropes and their shadows may reach get the bare layer back and are blended
    // after them, as every tile was before.
    const bool composed = ComposedLayerUsable(cam, v, width, height) && MarkRopeTiles(v, width, height) &&
                          DrawComposedLayer(layer, width, height);
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, composed ? layer.composedFbo : layer.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    glBlitFramebuffer(vx, vy, vx + vw, vy + vh, vx, vy, vx + vw, vy + vh,
                      GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (glGetError() != GL_NO_ERROR) {
        // A window framebuffer whose depth format differs from the layer's cannot take the
        // copy; nothing was written, so this frame simply draws everything.
        for (auto& [c, l] : layers_) DeleteLayer(l);
        layerUnsupported_ = true;
        Log::Info("Renderer: the target cannot take a copy of the cached layer; every mesh is drawn each frame");
        return drawAll();
    }
    ++stats_.drawCalls;
    if (composed) {
        composedThisFrame_ = true;
        stats_.composedLayer = true;
        const int cols = (width + kDirtyTile - 1) / kDirtyTile, rows = (height + kDirtyTile - 1) / kDirtyTile;
        constexpr int kPer = kOverlayTile / kDirtyTile;
        reblend_.assign(dirty_.size(), 0);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const size_t i = static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c);
                reblend_[i] = dirty_[i] & overlayCache_.covered[static_cast<size_t>(r / kPer) * static_cast<size_t>(overlayCache_.cols) +
                                                              static_cast<size_t>(c / kPer)];
            }
        std::vector<int> runs = TileRuns(reblend_, width, height, kDirtyTile);
        if (!runs.empty()) {
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_BLEND);
            glDisable(GL_CULL_FACE);
            DrawTileRuns(runs, width, height, layer.color, layer_);
            BeginLit(v);
        }
    }
    return true;
}

bool Renderer::ComposedLayerUsable(const Camera& cam, const CameraView& v, int width, int height) const {
    const OverlayCache& c = overlayCache_;
    if (!overlayCached_ || !loneCamera_ || targetSamples_ != 0 || !c.drawn || c.width != width || c.height != height)
        return false;
    if (cam.rect.x != 0 || cam.rect.y != 0 || cam.rect.width != 1 || cam.rect.height != 1) return false;
    if (!transparent_.empty()) return false;
    for (const DrawnMesh& d : drawn_) {
        if (!d.inLayer) return false;
        // Blobs left out of the layer are drawn over it under every caster.
        if (v.shadows && !blobsInLayer_ && d.r->castShadows) return false;
    }
    for (SpriteRenderer* s : World::Current().FindComponents<SpriteRenderer>(false))
        if (s->sprite && s->color.a > 0) return false;
    for (ParticleSystem* ps : World::Current().FindComponents<ParticleSystem>(false))
        if (!ps->particles().empty()) return false;
    return true;
}

// Marks in dirty_ every fine tile a rope tube or its shadow may touch: each triangle's
// bounds on screen and a pixel around them. False when a vertex lies behind the camera,
// where the bounds of the projected corners say nothing.
bool Renderer::MarkRopeTiles(const CameraView& v, int width, int height) {
    const int cols = (width + kDirtyTile - 1) / kDirtyTile, rows = (height + kDirtyTile - 1) / kDirtyTile;
    dirty_.assign(static_cast<size_t>(cols) * static_cast<size_t>(rows), 0);
    const Mat4 shadow = v.viewProj * ShadowMatrix(v.lightDir, v.shadowY);
    const float hw = 0.5f * static_cast<float>(width), hh = 0.5f * static_cast<float>(height);
    std::vector<Vec2> screen;
    auto mark = [&](const TubeMesh& tm, const Mat4& mat) {
        const float* m = mat.m;  // column-major
        screen.resize(tm.positions.size());
        for (size_t i = 0; i < tm.positions.size(); ++i) {
            const Vec3& p = tm.positions[i];
            const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
            const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
            const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
            if (!(w > 1e-6f) || !std::isfinite(x) || !std::isfinite(y)) return false;
            screen[i] = {(x / w + 1) * hw, (y / w + 1) * hh};
        }
        // Whole tiles the pixel around a point reaches, clamped to the screen.
        auto tile = [](float px, int count) {
            return std::clamp(static_cast<int>(std::clamp(px, 0.0f, 1e6f)) / kDirtyTile, 0, count - 1);
        };
        for (size_t t = 0; t + 2 < tm.indices.size(); t += 3) {
            const uint32_t a = tm.indices[t], b = tm.indices[t + 1], c = tm.indices[t + 2];
            if (a >= screen.size() || b >= screen.size() || c >= screen.size()) return false;
            const Vec2 pa = screen[a], pb = screen[b], pc = screen[c];
            const float x0 = std::min({pa.x, pb.x, pc.x}), x1 = std::max({pa.x, pb.x, pc.x});
            const float y0 = std::min({pa.y, pb.y, pc.y}), y1 = std::max({pa.y, pb.y, pc.y});
            const int c0 = tile(x0 - 1, cols), c1 = tile(x1 + 1, cols), r0 = tile(y0 - 1, rows), r1 = tile(y1 + 1, rows);
            for (int r = r0; r <= r1; ++r)
                std::fill_n(dirty_.begin() + static_cast<ptrdiff_t>(r) * cols + c0, c1 - c0 + 1, uint8_t{1});
        }
        return true;
    };
    for (TubeRenderer* rr : World::Current().FindComponents<TubeRenderer>(false)) {
        const TubeMesh& tm = rr->mesh();
        if (tm.indices.empty() || tm.positions.size() != tm.normals.size()) continue;
        if (!mark(tm, v.viewProj)) return false;
        if (v.shadows && !mark(tm, shadow)) return false;
    }
    return true;
}

// The layer with the cached overlay composited over it, made again whenever either changes.
bool Renderer::DrawComposedLayer(StaticLayer& layer, int width, int height) {
    if (!layer.colorIsTexture || layer.samples != 0) return false;
    if (!CompileOnFirstUse(shaders::sprite_vert, shaders::layer_frag, layer_, "layer program")) return false;
    if (!layer.composedFbo) {
        glGenFramebuffers(1, &layer.composedFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, layer.composedFbo);
        glGenRenderbuffers(1, &layer.composedColor);
        glBindRenderbuffer(GL_RENDERBUFFER, layer.composedColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, layer.composedColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, layer.depth);
        bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        if (!complete) {
            glDeleteFramebuffers(1, &layer.composedFbo);
            glDeleteRenderbuffers(1, &layer.composedColor);
            layer.composedFbo = layer.composedColor = 0;
            return false;
        }
        layer.composedLayer = layer.composedOverlay = 0;
    }
    if (layer.composedLayer != layer.serial || layer.composedOverlay != overlayCache_.serial) {
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, layer.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, layer.composedFbo);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, layer.composedFbo);
        CompositeCachedOverlay(nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glEnable(GL_SCISSOR_TEST);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        layer.composedLayer = layer.serial;
        layer.composedOverlay = overlayCache_.serial;
    }
    return true;
}

}  // namespace engine
