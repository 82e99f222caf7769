#pragma once
// Textures (RGBA8 on the CPU, uploaded by the renderer on change) and sprites (a rectangle
// of a texture with a pivot and nine-slice borders).
//   {"type": "Texture", "file": "Textures/Rope.png", "wrap": "Repeat"}
//   {"type": "Texture", "generator": "roundedRect", "size": 64, "radius": 24}
//   {"type": "Sprite", "texture": "Textures/RoundedRect", "border": [24, 24, 24, 24]}
// Generators: "white", "roundedRect" (size, radius), "circle" (size), "softCircle" (size),
// "ring" (size, width), "rope" (size), "gradient" (size, top, bottom colours).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/Resources.h"
#include "engine/core/Math.h"

namespace engine {

enum class TextureWrap { Clamp, Repeat };

class Texture : public Asset {
public:
    Texture();
    Texture(int w, int h);  // cleared to transparent black
    // Copies are new textures to the renderer: they take a fresh id.
    Texture(const Texture& o);
    Texture& operator=(const Texture& o);
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // RGBA, row 0 at the bottom (GL order)
    TextureWrap wrap = TextureWrap::Clamp;
    bool linear = true;

    uint64_t id() const { return id_; }
    uint64_t version() const { return version_; }
    void MarkChanged() { ++version_; }
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);

    // Decodes a PNG (or any stb_image format) file; nothing, with an error naming the file,
    // when it is missing or unreadable.
    static std::unique_ptr<Texture> LoadFile(const std::string& file);
    // A procedural texture; nothing for an unknown generator name.
    static std::unique_ptr<Texture> Generate(const std::string& generator, const Json& params);
    // 4 x 4 white, shared, never released: solid images and untextured materials use it.
    static Texture* White();

private:
    uint64_t id_;
    uint64_t version_ = 1;
};

std::unique_ptr<Texture> LoadTextureAsset(const Json& j, ReadContext& ctx);

class Sprite : public Asset {
public:
    Texture* texture = nullptr;
    Rect rect;            // pixels in the texture; empty: the whole texture
    Vec4 border;          // nine-slice borders in pixels: left, bottom, right, top
    Vec2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;

    static void Reflect(TypeTable<Sprite>& t) {
        t.Field("texture", &Sprite::texture);
        t.Field("rect", &Sprite::rect);
        t.Field("border", &Sprite::border);
        t.Field("pivot", &Sprite::pivot);
        t.Field("pixelsPerUnit", &Sprite::pixelsPerUnit);
    }
    // The rectangle in pixels, the whole texture when none is set.
    Rect pixelRect() const;
    // Normalised texture coordinates of the rectangle: (u0, v0, u1, v1).
    Vec4 uv() const;
    // Size in world units.
    Vec2 worldSize() const;
};

}  // namespace engine
