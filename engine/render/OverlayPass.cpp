// The overlay passes (the UI), drawn after every camera in screen pixels.
#include <epoxy/gl.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererInternal.h"
#include "engine/render/Shaders.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {
// The overlay is cached after this many frames without a change.
constexpr int kOverlaySettleFrames = 3;

// The tiles that together cover every pixel a command of the list may draw: each command's
// vertices' bounds, cut by its clip rectangle.
std::vector<uint8_t> CoveredTiles(const DrawList2D& list, int width, int height) {
    const int cols = (width + kOverlayTile - 1) / kOverlayTile, rows = (height + kOverlayTile - 1) / kOverlayTile;
    std::vector<uint8_t> covered(static_cast<size_t>(cols) * static_cast<size_t>(rows));
    for (const DrawCommand2D& d : list.commands) {
        if (d.indexCount == 0) continue;
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (uint32_t i = d.firstIndex; i < d.firstIndex + d.indexCount && i < list.indices.size(); ++i) {
            uint32_t k = list.indices[i];
            if (k >= list.vertices.size()) continue;
            const Vec2 p = list.vertices[k].position;
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
        if (d.clip.width >= 0) {
            x0 = std::max(x0, std::floor(d.clip.x));
            y0 = std::max(y0, std::floor(d.clip.y));
            x1 = std::min(x1, std::floor(d.clip.x) + std::ceil(std::max(d.clip.width, 0.0f)));
            y1 = std::min(y1, std::floor(d.clip.y) + std::ceil(std::max(d.clip.height, 0.0f)));
        }
        if (!(x0 < x1 && y0 < y1)) continue;
        // One pixel of margin: a triangle edge through a pixel centre may still light it.
        auto tile = [](float v, int size) {
            return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(size - 1))) / kOverlayTile;
        };
        const int c0 = tile(x0 - 1, width), c1 = tile(x1 + 1, width);
        const int r0 = tile(y0 - 1, height), r1 = tile(y1 + 1, height);
        for (int r = r0; r <= r1; ++r)
            std::fill_n(covered.begin() + static_cast<ptrdiff_t>(r) * cols + c0, c1 - c0 + 1, uint8_t{1});
    }
    return covered;
}
}  // namespace

// Runs of whole marked tiles (x0, y0, x1, y1 in pixels, clamped to the screen), row by row;
// they do not overlap, so each pixel is drawn once.
std::vector<int> TileRuns(const std::vector<uint8_t>& covered, int width, int height, int tile) {
    const int cols = (width + tile - 1) / tile, rows = (height + tile - 1) / tile;
    std::vector<int> runs;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols;) {
            if (!covered[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)]) {
                ++c;
                continue;
            }
            int end = c;
            while (end < cols && covered[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(end)]) ++end;
            runs.insert(runs.end(), {c * tile, r * tile, std::min(end * tile, width),
                                     std::min((r + 1) * tile, height)});
            c = end;
        }
    }
    return runs;
}

void TileQuads(const std::vector<int>& runs, int width, int height, std::vector<DynVertex>& v,
                  std::vector<uint32_t>& idx) {
    v.clear();
    idx.clear();
    v.reserve(runs.size());
    idx.reserve(runs.size() / 4 * 6);
    const float sx = 2.0f / static_cast<float>(width), sy = 2.0f / static_cast<float>(height);
    for (size_t i = 0; i + 3 < runs.size(); i += 4) {
        const float x0 = static_cast<float>(runs[i]), y0 = static_cast<float>(runs[i + 1]);
        const float x1 = static_cast<float>(runs[i + 2]), y1 = static_cast<float>(runs[i + 3]);
        auto base = static_cast<uint32_t>(v.size());
        auto corner = [&](float x, float y) {
            v.push_back({{x * sx - 1, y * sy - 1, 0}, {x / static_cast<float>(width), y / static_cast<float>(height)},
                         Color::White()});
        };
        corner(x0, y0);
        corner(x0, y1);
        corner(x1, y1);
        corner(x1, y0);
        idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
}

namespace {
template <typename T>
void Append(std::vector<uint32_t>& key, const std::vector<T>& items) {
    // The key consists of 32-bit words, so an item must fill a whole number of them.
    static_assert(sizeof(T) % sizeof(uint32_t) == 0);
    size_t at = key.size();
    key.resize(at + items.size() * sizeof(T) / sizeof(uint32_t));
    // The raw bytes are copied, so floats are later compared by their bits and any difference
    // counts as a change.
    if (!items.empty()) std::memcpy(key.data() + at, items.data(), items.size() * sizeof(T));
}
}  // namespace

void Renderer::DrawOverlays(int width, int height) {
    if (overlay_.commands.empty()) return;
    if (overlayCached_) CompositeCachedOverlay(composedThisFrame_ ? &reblend_ : nullptr);
    else DrawList(overlay_, width, height);
}

// An overlay that has not changed for a few frames is drawn once into a texture, with
// premultiplied colour (DrawList already accumulates alpha that way), and then composited
// with a single blend each frame: the same image within one step of 8-bit rounding. Only
// single-sampled targets: a multisampled one smooths the overlay's edges by coverage.
// Run before the cameras, so a camera's cached layer can take the overlay in with it.
bool Renderer::PrepareCachedOverlay(int width, int height) {
    OverlayCache& c = overlayCache_;
    if (!cacheStaticLayer || layerUnsupported_ || targetSamples_ != 0) return false;
    std::vector<uint32_t>& key = layerKey_;
    key.clear();
    key.push_back(static_cast<uint32_t>(width));
    key.push_back(static_cast<uint32_t>(height));
    Append(key, overlay_.vertices);
    Append(key, overlay_.indices);
    for (const DrawCommand2D& d : overlay_.commands) {
        const Texture* t = d.texture ? d.texture : Texture::White();
        for (uint64_t u : {t->id(), t->version()}) {
            key.push_back(static_cast<uint32_t>(u));
            key.push_back(static_cast<uint32_t>(u >> 32));
        }
        for (float f : {d.clip.x, d.clip.y, d.clip.width, d.clip.height}) key.push_back(std::bit_cast<uint32_t>(f));
        key.push_back(d.firstIndex);
        key.push_back(d.indexCount);
    }
    c.lastUsed = frame_;
    if (key != c.key) {
        c.key.swap(key);
        c.unchangedFrames = 0;
        c.drawn = false;
        return false;
    }
    if (++c.unchangedFrames < kOverlaySettleFrames) return false;

    if (!c.drawn) {
        if (!c.fbo || c.width != width || c.height != height) {
            DeleteOverlayCache();
            c.width = width;
            c.height = height;
            c.texture = MakeTargetTexture(width, height);
            glGenFramebuffers(1, &c.fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, c.fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c.texture, 0);
            bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
            if (!complete) {
                DeleteOverlayCache();
                layerUnsupported_ = true;
                Log::Info("Renderer: no framebuffer for the cached overlay; it is drawn each frame");
                return false;
            }
        }
        glBindFramebuffer(GL_FRAMEBUFFER, c.fbo);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(clearColor.r, clearColor.g, clearColor.b, 1);
        DrawList(overlay_, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        c.covered = CoveredTiles(overlay_, width, height);
        c.cols = (width + kOverlayTile - 1) / kOverlayTile;
        c.rows = (height + kOverlayTile - 1) / kOverlayTile;
        c.runs = TileRuns(c.covered, width, height);
        c.drawn = true;
        ++c.serial;
    }
    return true;
}

// Blends the cached overlay into the bound framebuffer over the tiles it covers, or only
// over the finer tiles marked in onlyTiles (which it must cover). Everywhere else the texture is clear, and blending
// a clear premultiplied texel leaves the pixel as it was.
void Renderer::CompositeCachedOverlay(const std::vector<uint8_t>* onlyTiles) {
    OverlayCache& c = overlayCache_;
    std::vector<int> some;
    if (onlyTiles) some = TileRuns(*onlyTiles, c.width, c.height, kDirtyTile);
    const std::vector<int>& runs = onlyTiles ? some : c.runs;
    if (runs.empty()) return;
    glViewport(0, 0, c.width, c.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Compiled when first composited, not before the first frame; the sprite program
    // draws the same pixels if it cannot be had.
    Program& p = CompileOnFirstUse(shaders::sprite_vert, shaders::layer_frag, layer_, "layer program")
                     ? layer_ : sprite_;
    DrawTileRuns(runs, c.width, c.height, c.texture, p);
    glDisable(GL_BLEND);
}

// The texels of a screen-sized texture over the given runs, through a program of sprite_vert.
void Renderer::DrawTileRuns(const std::vector<int>& runs, int width, int height, unsigned texture, Program& p) {
    std::vector<DynVertex> v;
    std::vector<uint32_t> idx;
    TileQuads(runs, width, height, v, idx);
    glUseProgram(p.id);
    Mat4 id;
    glUniformMatrix4fv(p.U("uViewProj"), 1, GL_FALSE, id.m);
    glUniform1i(p.U("uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    NextDyn();
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(DynVertex)), v.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(idx.size()), GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
}

// Needs the GL context to be current. The names are set to zero, so a second call deletes nothing
// and the next redraw creates them again.
void Renderer::DeleteOverlayCache() {
    OverlayCache& c = overlayCache_;
    if (c.fbo) glDeleteFramebuffers(1, &c.fbo);
    if (c.texture) glDeleteTextures(1, &c.texture);
    c.fbo = c.texture = 0;
    c.drawn = false;
}

// Draws into whichever framebuffer is bound, which lets the same code serve the screen and the
// cached texture. It sets the viewport, blending and scissor itself, and leaves blending and
// scissor off.
void Renderer::DrawList(const DrawList2D& list, int width, int height) {
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that it adds up as coverage. Half-transparent white on a clear
    // texel gives colour 0.5 and alpha 0.5, which is premultiplied; with the colour factors alpha
    // would become 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    std::vector<DynVertex> verts;
    verts.reserve(list.vertices.size());
    for (const Vertex2D& v : list.vertices) verts.push_back({{v.position.x, v.position.y, 0}, v.uv, v.color});
    glUseProgram(sprite_.id);
    // Pixel coordinates with the origin at the bottom left and y upwards, the same as glScissor
    // uses.
    Mat4 proj = Mat4::Orthographic(0, static_cast<float>(width), 0, static_cast<float>(height), -1, 1);
    glUniformMatrix4fv(sprite_.U("uViewProj"), 1, GL_FALSE, proj.m);
    glUniform1i(sprite_.U("uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    NextDyn();
    // The whole list is uploaded once, and each command then draws its own range of the indices.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(DynVertex)), verts.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(uint32_t)), list.indices.data(), GL_STREAM_DRAW);
    for (const DrawCommand2D& c : list.commands) {
        if (c.indexCount == 0) continue;
        if (c.clip.width >= 0) {
            glEnable(GL_SCISSOR_TEST);
            // Rounds the corner down and the size up. A negative height becomes zero, since
            // glScissor rejects negative sizes.
            glScissor(static_cast<int>(std::floor(c.clip.x)), static_cast<int>(std::floor(c.clip.y)),
                      static_cast<int>(std::ceil(std::max(c.clip.width, 0.0f))), static_cast<int>(std::ceil(std::max(c.clip.height, 0.0f))));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, TextureFor(c.texture));
        // The offset is in bytes: a command starting at index 6 begins at byte 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(c.firstIndex) * sizeof(uint32_t)));
        ++stats_.drawCalls;
    }
    // Otherwise the last command's clip would also cut later clears and draws.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
}

}  // namespace engine
