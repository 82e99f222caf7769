#pragma once
// Shared by the renderer's pass files only; nothing outside engine/render includes it.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

// What every pass of one camera needs: its matrices and axes, and the scene's light.
struct CameraView {
    Mat4 viewProj;
    Vec3 position, forward, right, up;
    Vec3 lightDir;
    Color lightColor, sky, ground;
    float shadowStrength = 0, shadowY = 0;
    bool shadows = false;  // the ground shadows are drawn
    Color fogColor;
    float fogStart = 0, fogEnd = 0;
};

// The streamed vertex of sprites, particles, shadows, the sky and the UI.
struct DynVertex {
    Vec3 position;
    Vec2 uv;
    Color color;
};

// Consecutive streamed quads sharing a texture, drawn with one call.
struct Batch {
    const Texture* texture;
    Rect clip;
    uint32_t first, count;
};

// The cached overlay is composited in square tiles of this many pixels; where a frame
// starts from the composed layer, the tiles its ropes reach are finer.
constexpr int kOverlayTile = 16;
constexpr int kDirtyTile = 8;
static_assert(kOverlayTile % kDirtyTile == 0);

// Runs of whole marked tiles (x0, y0, x1, y1 in pixels from the bottom left, clamped to the
// screen) of a tile map row by row from the bottom, and their quads in clip space.
std::vector<int> TileRuns(const std::vector<uint8_t>& tiles, int width, int height, int tile = kOverlayTile);
void TileQuads(const std::vector<int>& runs, int width, int height, std::vector<DynVertex>& v,
               std::vector<uint32_t>& idx);

// Inverse transpose of the upper 3x3 (column-major), so non-uniform scales keep normals right.
void NormalMatrix(const Mat4& m, float out[9]);
// Flattens geometry onto the plane y = h along the light direction L (L.y < 0).
Mat4 ShadowMatrix(Vec3 L, float h);

// A vertex array with its vertex and index buffers, left bound; attributes are float
// vectors numbered in order.
struct FloatAttribute {
    int size;
    size_t offset;
};
void MakeVertexArray(unsigned& vao, unsigned& vbo, unsigned& ibo, size_t stride,
                     std::initializer_list<FloatAttribute> attributes);

// A bound RGBA8 texture of width x height, sampled texel for texel (nearest, clamped): what
// cached layers are drawn into and read back from.
unsigned MakeTargetTexture(int width, int height);

}  // namespace engine
