/*
 * Builds the engine's textures in memory as rows of 8-bit RGBA pixels, either decoded from PNG
 * files or computed by named generators, and works out which part of one a sprite shows and how
 * big it is. LoadTextureAsset reads the JSON, hands over to Generate or LoadFile, then applies the
 * wrap and filter settings on top. Row 0 is the bottom of the picture throughout: the decoder is
 * told to flip, and the generators count y upwards. Constructed textures draw their ids from one
 * shared counter, so id and version together can stand for the pixels in a cache key, as the
 * static layer's do.
 */
#include "engine/render/Texture.h"

#include <stb_image.h>

#include <atomic>
#include <cstring>
#include <filesystem>

#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// Starts at 1, which leaves 0 free to mean "no texture" in the static layer's keys.
std::atomic<uint64_t> nextTextureId{1};

// As big as a phone's GPU reliably takes; the decoder would allocate w * h * 4 bytes for
// whatever a header claims before it finds the file too short.
constexpr int kMaxTextureSide = 4096;
// 64 MiB, far below the int limit, so LoadFile can pass a size within it to stb_image as an int.
constexpr size_t kMaxTextureFile = 64u << 20;

// Bytes are widened before shifting, since a byte of 0x80 or more shifted by 24 would overflow an
// int. 00 00 01 02 gives 258.
uint32_t BigEndian32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Texture files are PNG: the decoder reads other formats too, and the system's build of it
// crashes on some of them (16-bit PGM). A PNG's chunks must each fit in the file: the decoder
// grows its buffer to a chunk's claimed length (up to 2 GiB) before reading it.
std::string CheckPng(const std::string& bytes) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return "it is not a PNG file";
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // Chunks start right after the signature: a 4-byte length, a 4-byte type, the data and a
    // 4-byte CRC.
    size_t at = 8;
    while (at + 8 <= bytes.size()) {
        uint64_t length = BigEndian32(p + at);
        // The loop condition keeps the subtraction from wrapping. In a 100-byte file with a chunk
        // at 33, at most 59 bytes of data are accepted.
        if (length > bytes.size() - at - 8) return "a chunk claims more bytes than the file holds";
        if (std::memcmp(p + at + 4, "IEND", 4) == 0) return {};
        // The 13-byte IHDR chunk at 8 leads to 8 + 8 + 13 + 4 = 33. The 64-bit length keeps the
        // sum from wrapping before it is added.
        at += 8 + length + 4;  // header, data, CRC
    }
    return {};  // a file cut short is the decoder's to report
}

// Clamping first keeps values outside 0 to 1 from wrapping round in the byte; 0.5 becomes 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

// Anti-aliased coverage from a signed distance in pixels (negative inside).
float Coverage(float d) { return Clamp01(0.5f - d); }

// Measures to a square shrunk by the radius, then takes the radius off again, which rounds the
// corners. With half 32 and radius 16, (32, 0) gives 16 - 16 = 0, on the edge, while the corner
// (32, 32) gives about 22.6 - 16 = 6.6, outside.
float RoundedRectDistance(float px, float py, float half, float radius) {
    float qx = std::fabs(px) - (half - radius), qy = std::fabs(py) - (half - radius);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Signed distance to a closed polygon (negative inside, by the even-odd rule).
float PolygonDistance(float px, float py, const std::vector<Vec2>& poly) {
    // Holds the squared distance, so a single root at the end is enough.
    float best = 1e30f;
    bool inside = false;
    // j starts at the last point, so the edge that closes the polygon is visited too.
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        Vec2 a = poly[j], b = poly[i];
        float ex = b.x - a.x, ey = b.y - a.y, wx = px - a.x, wy = py - a.y;
        // Nearest point along the edge, 0 at a and 1 at b; the tiny floor avoids dividing by zero
        // when both ends coincide.
        float h = Clamp01((wx * ex + wy * ey) / std::max(ex * ex + ey * ey, 1e-12f));
        float dx = wx - ex * h, dy = wy - ey * h;
        best = std::min(best, dx * dx + dy * dy);
        // Flips for each edge crossed by a ray towards +x. The first test also rules out
        // horizontal edges, so ey is not zero in the division, and a corner shared by two edges is
        // not counted twice when the ray passes through it.
        if ((a.y > py) != (b.y > py) && px < a.x + (py - a.y) * ex / ey) inside = !inside;
    }
    return inside ? -std::sqrt(best) : std::sqrt(best);
}

// White pixels whose alpha comes from alphaAt, called with the pixel's centre measured from the
// middle of the image: for size 64, x runs from -31.5 to 31.5.
template <class F>
std::unique_ptr<Texture> Fill(int size, F alphaAt) {
    auto t = std::make_unique<Texture>(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float px = static_cast<float>(x) + 0.5f - static_cast<float>(size) / 2;
            float py = static_cast<float>(y) + 0.5f - static_cast<float>(size) / 2;
            t->SetPixel(x, y, {1, 1, 1, alphaAt(px, py)});
        }
    return t;
}

// A value of the wrong type counts as missing: "size": "64" in quotes yields the default.
float Param(const Json& j, const char* key, float def) {
    auto it = j.find(key);
    return (it != j.end() && it->is_number()) ? it->get<float>() : def;
}
}  // namespace

Texture::Texture() : id_(nextTextureId++) {}
Texture::Texture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0),
                                 id_(nextTextureId++) {}

// A copy takes a new id, so later edits to either one cannot be confused in caches keyed by id.
Texture::Texture(const Texture& o)
    : Asset(o), width(o.width), height(o.height), pixels(o.pixels), wrap(o.wrap), linear(o.linear), id_(nextTextureId++) {}

// Unlike the copy constructor this keeps the id, so MarkChanged has to announce the new pixels.
Texture& Texture::operator=(const Texture& o) {
    if (this == &o) return *this;
    width = o.width;
    height = o.height;
    pixels = o.pixels;
    wrap = o.wrap;
    linear = o.linear;
    MarkChanged();
    return *this;
}

// Outside the image the result is clear, whatever the wrap mode.
Color Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::Clear();
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Writes outside the image are dropped. It does not call MarkChanged, as assignment does.
void Texture::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
}

// Returns null after logging the reason. The decoded pixels are shared between loads of one file,
// but each call hands out its own Texture with its own id and copy of them.
std::unique_ptr<Texture> Texture::LoadFile(const std::string& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        Log::Error("Texture file \"" + file + "\" not found");
        return nullptr;
    }
    struct Decoded {
        int width = 0, height = 0;
        std::vector<uint8_t> pixels;
    };
    // Each image is decoded once while its file is unchanged: every stage build and fresh
    // start loads the same skins and pictures again.
    auto decoded = Resources::FromFile<Decoded>(file, [&]() -> std::shared_ptr<const Decoded> {
        std::string error;
        auto bytes = ReadFile(file, kMaxTextureFile, &error);
        if (!bytes) {
            Log::Error("Texture file \"" + file + "\" cannot be read: " + error);
            return nullptr;
        }
        auto refuse = [&](const std::string& why) -> std::shared_ptr<const Decoded> {
            Log::Error("Texture file \"" + file + "\" cannot be read: " + why);
            return nullptr;
        };
        if (auto bad = CheckPng(*bytes); !bad.empty()) return refuse(bad);
        const auto* in = reinterpret_cast<const stbi_uc*>(bytes->data());
        const int inSize = static_cast<int>(bytes->size());
        int w = 0, h = 0, n = 0;
        // Reads just the header, so the size limits are applied before the decoder allocates the
        // pixels.
        if (!stbi_info_from_memory(in, inSize, &w, &h, &n))
            return refuse(stbi_failure_reason() ? stbi_failure_reason() : "unknown format");
        if (w <= 0 || h <= 0 || w > kMaxTextureSide || h > kMaxTextureSide)
            return refuse("its size " + std::to_string(w) + " x " + std::to_string(h) + " is outside 1 to " +
                          std::to_string(kMaxTextureSide) + " pixels a side");
        // This is a global stb_image setting; PNG rows come top first, and here row 0 must be the
        // bottom.
        stbi_set_flip_vertically_on_load(1);
        // The last argument forces four channels whatever the file has, which the w * h * 4 copy
        // below relies on.
        unsigned char* data = stbi_load_from_memory(in, inSize, &w, &h, &n, 4);
        if (!data) return refuse(stbi_failure_reason() ? stbi_failure_reason() : "unknown format");
        // The decode wrote w and h again, so they are checked once more before sizing the copy;
        // the decoder's buffer must be freed on this way out too.
        if (w <= 0 || h <= 0 || w > kMaxTextureSide || h > kMaxTextureSide) {
            stbi_image_free(data);
            return refuse("it decoded to " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
        }
        auto d = std::make_shared<Decoded>();
        d->width = w;
        d->height = h;
        d->pixels.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        stbi_image_free(data);
        return d;
    });
    if (!decoded) return nullptr;
    auto t = std::make_unique<Texture>();
    t->width = decoded->width;
    t->height = decoded->height;
    t->pixels = decoded->pixels;
    return t;
}

// Returns null for an unknown name. Most shapes are white with the form in alpha, so a tint
// colours them; "rope" and "gradient" are opaque unless the given colours say otherwise.
std::unique_ptr<Texture> Texture::Generate(const std::string& g, const Json& j) {
    int size = std::clamp(static_cast<int>(Param(j, "size", 64)), 1, 2048);
    float half = static_cast<float>(size) / 2;
    if (g == "white") {
        auto t = std::make_unique<Texture>(4, 4);
        std::fill(t->pixels.begin(), t->pixels.end(), uint8_t{255});
        return t;
    }
    if (g == "roundedRect") {
        float r = std::clamp(Param(j, "radius", static_cast<float>(size) / 4), 0.0f, half);
        return Fill(size, [&](float x, float y) { return Coverage(RoundedRectDistance(x, y, half, r)); });
    }
    if (g == "circle") {
        // The radius stops half a pixel short so the soft edge fits: for size 64 it is 31.5, and
        // coverage reaches 0 at 32.
        return Fill(size, [&](float x, float y) { return Coverage(std::sqrt(x * x + y * y) - (half - 0.5f)); });
    }
    if (g == "ring") {
        float w = Param(j, "width", static_cast<float>(size) / 8);
        return Fill(size, [&](float x, float y) {
            float d = std::sqrt(x * x + y * y);
            // Distance to the ring's centre line less half its width. Size 64 with the default
            // width 8 fills radii 23.5 to 31.5.
            return Coverage(std::fabs(d - (half - 0.5f - w / 2)) - w / 2);
        });
    }
    if (g == "star") {
        // A five-pointed star, point up; "outline" > 0 draws only a border that wide.
        float inner = std::clamp(Param(j, "innerRatio", 0.45f), 0.05f, 1.0f);
        float outline = Param(j, "outline", 0);
        float r = half - 1;
        std::vector<Vec2> poly;
        // Ten corners 36 degrees apart, outer and inner in turn, starting straight up.
        for (int k = 0; k < 10; ++k) {
            float a = Pi / 2 + static_cast<float>(k) * Pi / 5;
            float rk = k % 2 == 0 ? r : r * inner;
            poly.push_back({rk * std::cos(a), rk * std::sin(a)});
        }
        return Fill(size, [&](float x, float y) {
            float d = PolygonDistance(x, y, poly);
            // The band is shifted inwards, so an outline of 4 covers distances -4 to 0 and the
            // star does not grow.
            return outline > 0 ? Coverage(std::fabs(d + outline / 2) - outline / 2) : Coverage(d);
        });
    }
    if (g == "softCircle") {
        return Fill(size, [&](float x, float y) {
            float d = Clamp01(std::sqrt(x * x + y * y) / half);
            // Squaring makes the slope zero at the rim, so no edge shows; halfway out alpha is
            // 0.75 * 0.75, about 0.56.
            float a = 1 - d * d;
            return a * a;
        });
    }
    if (g == "rope") {
        // Two-tone diagonal twist: u runs around the tube, v along it.
        auto t = std::make_unique<Texture>(size, size);
        t->wrap = TextureWrap::Repeat;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                float u = static_cast<float>(x) / static_cast<float>(size), v = static_cast<float>(y) / static_cast<float>(size);
                // Two whole periods across u and four along v, so the pattern joins up when the
                // texture repeats.
                float s = std::sin((u + v * 2) * 2 * Pi * 2);
                // tanh flattens the sine into two tones, about 0.72 and 1, with a short blend
                // between.
                float shade = 0.86f + 0.14f * std::tanh(s * 3);
                t->SetPixel(x, y, {shade, shade, shade, 1});
            }
        return t;
    }
    if (g == "gradient") {
        Color top{1, 1, 1, 1}, bottom{0.8f, 0.8f, 0.8f, 1};
        ReadContext ctx;
        ctx.quiet = true;
        if (auto it = j.find("top"); it != j.end()) JsonTraits<Color>::Read(*it, top, ctx);
        if (auto it = j.find("bottom"); it != j.end()) JsonTraits<Color>::Read(*it, bottom, ctx);
        auto t = std::make_unique<Texture>(4, size);
        // A one-row gradient would divide by zero without the max; it gets the bottom colour.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < 4; ++x) t->SetPixel(x, y, Lerp(bottom, top, static_cast<float>(y) / static_cast<float>(std::max(size - 1, 1))));
        return t;
    }
    return nullptr;
}

Texture* Texture::White() {
    // Built on first use and kept by this function; callers must not delete it.
    static std::unique_ptr<Texture> white = Generate("white", Json::object());
    return white.get();
}

std::unique_ptr<Texture> LoadTextureAsset(const Json& j, ReadContext& ctx) {
    std::unique_ptr<Texture> t;
    // A generator wins when both keys are given.
    if (auto g = j.find("generator"); g != j.end() && g->is_string()) {
        t = Texture::Generate(g->get<std::string>(), j);
        if (!t) ctx.Error("unknown texture generator \"" + g->get<std::string>() + "\"");
    } else if (auto f = j.find("file"); f != j.end() && f->is_string()) {
        std::string rel = f->get<std::string>();
        // Refuses ".." anywhere, even inside a name such as "a..b.png".
        if (rel.find("..") != std::string::npos || (!rel.empty() && rel.front() == '/')) {
            ctx.Error("texture file \"" + rel + "\" must be a path inside the content folder");
            return nullptr;
        }
        t = Texture::LoadFile(Resources::FileFor(rel, "").string());
        if (!t) ctx.Error("texture file \"" + rel + "\" could not be loaded");
    } else {
        ctx.Error("a texture needs a \"file\" or a \"generator\"");
    }
    if (!t) return nullptr;
    // Without the key the generator's own choice stays, so "rope" keeps repeating; a string other
    // than "Repeat" means clamp.
    if (auto w = j.find("wrap"); w != j.end() && w->is_string()) t->wrap = w->get<std::string>() == "Repeat" ? TextureWrap::Repeat : TextureWrap::Clamp;
    if (auto l = j.find("filter"); l != j.end() && l->is_string()) t->linear = l->get<std::string>() != "Point";
    return t;
}

Rect Sprite::pixelRect() const {
    // A rect without a positive width and height stands for the whole texture.
    if (rect.width > 0 && rect.height > 0) return rect;
    Texture* t = texture ? texture : Texture::White();
    return {0, 0, static_cast<float>(t->width), static_cast<float>(t->height)};
}

// Left, bottom, right and top as fractions of the texture: x 32 in a texture 128 wide gives 0.25.
Vec4 Sprite::uv() const {
    Texture* t = texture ? texture : Texture::White();
    Rect r = pixelRect();
    float w = static_cast<float>(std::max(t->width, 1)), h = static_cast<float>(std::max(t->height, 1));
    return {r.x / w, r.y / h, r.xMax() / w, r.yMax() / h};
}

Vec2 Sprite::worldSize() const {
    Rect r = pixelRect();
    // Zero or negative falls back to 100, so a sprite 200 pixels wide measures 2 units.
    float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
    return {r.width / ppu, r.height / ppu};
}

}  // namespace engine
