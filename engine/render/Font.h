#pragma once
// TrueType fonts rasterised with stb_truetype into one atlas per pixel size, and the text
// layout (wrapping, alignment) the UI draws. Layout needs no GL.
//   {"type": "Font", "file": "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/Resources.h"
#include "engine/render/Texture.h"

namespace engine {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

struct GlyphQuad {
    Rect position;  // y up, in the layout box's coordinates
    Vec4 uv;        // u0, v0, u1, v1
};

struct TextLayoutResult {
    std::vector<GlyphQuad> quads;
    int lines = 0;
    float width = 0;   // widest line
    float height = 0;  // lines x line height
};

struct TextSettings {
    int pixelSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1.0f;
};

class FontAtlas {
public:
    int pixelSize = 0;
    float ascent = 0, descent = 0, lineGap = 0;  // pixels; descent negative
    Texture texture;
    struct Glyph {
        Vec4 uv;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad relative to the pen, y up
        float advance = 0;
    };
    std::map<int, Glyph> glyphs;
    const Glyph* Find(int codepoint) const;
};

class Font : public Asset {
public:
    Font();  // empty: lays nothing out until loaded from a file
    ~Font() override;
    // Reads a TTF file; nothing, with an error naming the file, when missing or invalid.
    static std::unique_ptr<Font> LoadFile(const std::string& file);
    // DejaVu Sans, loaded once; nothing (error logged once) when the file is missing.
    static Font* Default();
    // DejaVu Sans Bold, next to the default font.
    static Font* DefaultBold();

    const std::string& file() const { return file_; }
    // The atlas for a pixel size (1 to 256), built on first use.
    const FontAtlas& Atlas(int pixelSize);
    // Lays text out in a box of the given size (origin bottom-left, y up).
    TextLayoutResult Layout(const std::string& utf8, Vec2 box, const TextSettings& s);
    // Width of one line of text at a pixel size.
    float MeasureLine(const std::string& utf8, int pixelSize);

private:
    std::string file_;
    std::vector<unsigned char> data_;
    struct Info;
    std::unique_ptr<Info> info_;
    std::map<int, std::unique_ptr<FontAtlas>> atlases_;
};

std::unique_ptr<Font> LoadFontAsset(const Json& j, ReadContext& ctx);
// Decodes UTF-8; invalid bytes become U+FFFD.
std::vector<int> DecodeUtf8(const std::string& s);

}  // namespace engine
