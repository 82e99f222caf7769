// The cached static layer: a camera's background and the opaque meshes that stayed the
// same for a few frames, kept in a framebuffer of their own and copied into the target
// (colour, depth and stencil) instead of being shaded again. Everything drawn after it
// depth-tests against the copied depth, so the frame comes out as if all were drawn.
#include <epoxy/gl.h>

#include <bit>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererInternal.h"
#include "engine/render/Texture.h"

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
    if (l.fbo) glDeleteFramebuffers(1, &l.fbo);
    if (l.color) glDeleteRenderbuffers(1, &l.color);
    if (l.depth) glDeleteRenderbuffers(1, &l.depth);
    l.fbo = l.color = l.depth = 0;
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
            glGenRenderbuffers(1, &layer.color);
            glBindRenderbuffer(GL_RENDERBUFFER, layer.color);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, layer.samples, GL_RGBA8, width, height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, layer.color);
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
    }

    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, layer.fbo);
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
    return true;
}

}  // namespace engine
