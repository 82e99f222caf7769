#pragma once
// Drawable UI widgets. A graphic builds its triangles in its rectangle's local space; the
// UI system moves them to the screen, applies tints, canvas-group alpha and clipping.
#include <string>
#include <vector>

#include "engine/render/DrawList2D.h"
#include "engine/render/Font.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Canvas;

// Triangles in local space with the texture they sample.
struct UIMesh {
    std::vector<Vertex2D> vertices;
    std::vector<uint32_t> indices;
    float pixelScale = 1;  // screen pixels per local unit, for crisp text
    void Clear() {
        vertices.clear();
        indices.clear();
    }
    void AddQuad(Rect r, Vec4 uv, Color c);
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c) { indices.insert(indices.end(), {a, b, c}); }
    uint32_t AddVertex(Vec2 p, Vec2 uv, Color c) {
        vertices.push_back({p, uv, c});
        return static_cast<uint32_t>(vertices.size() - 1);
    }
};

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    static void Reflect(TypeTable<Graphic>& t) {
        t.Field("color", &Graphic::color);
        t.Field("raycastTarget", &Graphic::raycastTarget);
    }
    void Update() override;
    unsigned UsedCallbacks() const override { return kUpdate; }

    RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
    Canvas* canvas() const;
    // Builds this graphic's triangles (colour already applied, tint not yet).
    virtual void PopulateMesh(UIMesh& out);
    virtual const Texture* mainTexture() const { return nullptr; }
    // Whether a screen point hits this graphic (inside its rectangle).
    virtual bool Raycast(Vec2 screen);

    // The tint a selectable puts on top of the colour; fades over duration (unscaled time).
    void CrossFadeColor(Color target, float duration, bool ignoreTimeScale = true);
    Color tint() const { return tint_; }

private:
    Color tint_ = Color::White();
    Color tintFrom_ = Color::White(), tintTo_ = Color::White();
    float fadeTime_ = 0, fadeDuration_ = 0;
    bool fadeUnscaled_ = true;
};

enum class ImageType { Simple = 0, Sliced = 1, Filled = 3 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
// Fill origins for Radial360: Bottom 0, Right 1, Top 2, Left 3.

class Image : public Graphic {
public:
    Sprite* sprite = nullptr;
    ImageType type = ImageType::Simple;
    bool preserveAspect = false;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    float fillAmount = 1;
    bool fillClockwise = true;
    bool fillCenter = true;
    float pixelsPerUnitMultiplier = 1;  // thinner (above 1) or thicker slices

    static void Reflect(TypeTable<Image>& t) {
        t.Base<Graphic>();
        t.Field("sprite", &Image::sprite);
        t.Field("imageType", &Image::type);  // "type" names the component in content
        t.Field("preserveAspect", &Image::preserveAspect);
        t.Field("fillMethod", &Image::fillMethod);
        t.Field("fillOrigin", &Image::fillOrigin);
        t.Field("fillAmount", &Image::fillAmount);
        t.Field("fillClockwise", &Image::fillClockwise);
        t.Field("fillCenter", &Image::fillCenter);
        t.Field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier);
    }
    void PopulateMesh(UIMesh& out) override;
    const Texture* mainTexture() const override { return sprite ? sprite->texture : nullptr; }

    // The filled polygon of a rectangle for a fill setting, as a triangle fan from the
    // first point (exposed for tests and other widgets).
    static std::vector<Vec2> RadialFillPolygon(Rect r, FillMethod method, int origin, float amount, bool clockwise);
};

class RawImage : public Graphic {
public:
    Texture* texture = nullptr;
    Rect uvRect{0, 0, 1, 1};
    static void Reflect(TypeTable<RawImage>& t) {
        t.Base<Graphic>();
        t.Field("texture", &RawImage::texture);
        t.Field("uvRect", &RawImage::uvRect);
    }
    void PopulateMesh(UIMesh& out) override;
    const Texture* mainTexture() const override { return texture; }
};

class Text : public Graphic {
public:
    std::string text;
    Font* font = nullptr;  // default: DejaVu Sans (bold: DejaVu Sans Bold)
    int fontSize = 14;
    bool bold = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1;
    Color shadowColor{0, 0, 0, 0};  // a soft drop shadow when alpha is above 0
    Vec2 shadowOffset{0, -2};

    static void Reflect(TypeTable<Text>& t) {
        t.Base<Graphic>();
        t.Field("text", &Text::text);
        t.Field("font", &Text::font);
        t.Field("fontSize", &Text::fontSize);
        t.Field("bold", &Text::bold);
        t.Field("alignment", &Text::alignment);
        t.Field("wrap", &Text::wrap);
        t.Field("lineSpacing", &Text::lineSpacing);
        t.Field("shadowColor", &Text::shadowColor);
        t.Field("shadowOffset", &Text::shadowOffset);
    }
    void PopulateMesh(UIMesh& out) override;
    const Texture* mainTexture() const override;
    // The font drawn with: the authored one, else the default (nothing when unavailable).
    Font* usedFont() const;
    // Text never takes pointer hits unless asked to.
    Text() { raycastTarget = false; }

private:
    mutable const Texture* atlas_ = nullptr;
};

}  // namespace engine
