/*
 * Builds the meshes of UI graphics, tests pointer hits against their rectangles and fades their
 * tint. Each kind of graphic adds quads or a triangle fan in the coordinates of its own rectangle,
 * with matching texture coordinates. An image is drawn sliced, filled or plain, and the radial
 * fills come from a polygon found by casting rays to the rectangle's edge. Text is laid out at the
 * pixel size of a font atlas and scaled back; building its mesh also sets the texture it reports,
 * so the mesh has to be built before the texture is read.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"

namespace engine {

// The Vec4 holds the lower u and v in x and y, and the upper ones in z and w. Both triangles share
// the diagonal from a to d and wind the same way.
void UIMesh::AddQuad(Rect r, Vec4 uv, Color c) {
    uint32_t a = AddVertex({r.xMin(), r.yMin()}, {uv.x, uv.y}, c);
    uint32_t b = AddVertex({r.xMin(), r.yMax()}, {uv.x, uv.w}, c);
    uint32_t d = AddVertex({r.xMax(), r.yMax()}, {uv.z, uv.w}, c);
    uint32_t e = AddVertex({r.xMax(), r.yMin()}, {uv.z, uv.y}, c);
    AddTriangle(a, b, d);
    AddTriangle(a, d, e);
}

// The walk starts at the graphic's own object and does not stop at the first canvas, so the
// outermost one is returned.
Canvas* Graphic::canvas() const {
    Canvas* found = nullptr;
    for (Transform* t = &transform(); t; t = t->parent())
        if (Canvas* c = t->gameObject().GetComponent<Canvas>()) found = c;
    return found;
}

void Graphic::PopulateMesh(UIMesh& out) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    out.AddQuad(rt->rect(), {0, 0, 1, 1}, color);
}

bool Graphic::Raycast(Vec2 screen) {
    RectTransform* rt = rectTransform();
    return rt && rt->ContainsWorldPoint(screen);
}

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale) {
    if (duration <= 0) {
        tint_ = tintFrom_ = tintTo_ = target;
        fadeDuration_ = 0;
        return;
    }
    // Starting from the present tint lets a new fade interrupt a running one without a jump.
    tintFrom_ = tint_;
    tintTo_ = target;
    fadeTime_ = 0;
    fadeDuration_ = duration;
    fadeUnscaled_ = ignoreTimeScale;
}

void Graphic::Update() {
    // A duration of zero marks that no fade is running.
    if (fadeDuration_ <= 0) return;
    fadeTime_ += fadeUnscaled_ ? Time::unscaledDeltaTime() : Time::deltaTime();
    // With a duration of 0.2, 0.05 seconds give u = 0.25. The clamp makes a long frame end exactly
    // on the target colour.
    float u = Clamp01(fadeTime_ / fadeDuration_);
    tint_ = Lerp(tintFrom_, tintTo_, u);
    if (u >= 1) fadeDuration_ = 0;
}

// ---- Image ----

namespace {

// Where a ray from c at angle a (radians) leaves the rectangle (c inside or on its edge).
Vec2 RayToRect(Vec2 c, float a, Rect r) {
    float dx = std::cos(a), dy = std::sin(a);
    // The ray leaves through the nearest of the sides it faces. From (5, 5) in a 10 by 10
    // rectangle at the origin, angle 0 gives t = 5 and the point (10, 5). Directions almost
    // parallel to a side skip it, which avoids dividing by nearly zero.
    float t = 1e30f;
    if (dx > 1e-6f) t = std::min(t, (r.xMax() - c.x) / dx);
    if (dx < -1e-6f) t = std::min(t, (r.xMin() - c.x) / dx);
    if (dy > 1e-6f) t = std::min(t, (r.yMax() - c.y) / dy);
    if (dy < -1e-6f) t = std::min(t, (r.yMin() - c.y) / dy);
    if (t > 1e29f || t < 0) t = 0;
    return {c.x + dx * t, c.y + dy * t};
}

// Brings an angle into the range from 0 up to, but not including, a full turn.
float Wrap(float a) {
    while (a < 0) a += 2 * Pi;
    while (a >= 2 * Pi) a -= 2 * Pi;
    return a;
}

}  // namespace

// Returns the centre, the point where the sweep starts, the corners it passes in order, and the
// point where it ends. A 10 by 10 rectangle at the origin with Radial360, origin 0, clockwise and
// amount 0.25 gives (5, 5), (5, 0), (0, 0), (0, 5). An amount of zero or an unsuitable method
// gives an empty list.
std::vector<Vec2> Image::RadialFillPolygon(Rect r, FillMethod method, int origin, float amount, bool clockwise) {
    amount = Clamp01(amount);
    std::vector<Vec2> fan;
    if (amount <= 0) return fan;
    Vec2 c;
    float start = 0, span = 2 * Pi;
    switch (method) {
        case FillMethod::Radial360: {
            c = r.center();
            const float starts[] = {-Pi / 2, 0, Pi / 2, Pi};  // bottom, right, top, left
            // The double remainder keeps negative origins in the table: -1 becomes 3.
            start = starts[((origin % 4) + 4) % 4];
            break;
        }
        case FillMethod::Radial180: {
            // Centre on the origin edge; the half-turn sweeps over the rectangle.
            const Vec2 centres[] = {{r.center().x, r.yMin()}, {r.xMin(), r.center().y}, {r.center().x, r.yMax()}, {r.xMax(), r.center().y}};
            const float edge[] = {Pi, Pi / 2, 0, -Pi / 2};  // clockwise start for bottom, left, top, right
            int o = ((origin % 4) + 4) % 4;
            c = centres[o];
            span = Pi;
            // Counter-clockwise begins at the other end of the same half-turn. For the bottom
            // edge, clockwise runs from Pi down to 0 and counter-clockwise from 0 up to Pi, both
            // through the inside.
            start = clockwise ? edge[o] : edge[o] - Pi;
            break;
        }
        case FillMethod::Radial90: {
            const Vec2 corners[] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
            const float edge[] = {Pi / 2, 0, -Pi / 2, Pi};  // clockwise start for BL, TL, TR, BR
            int o = ((origin % 4) + 4) % 4;
            c = corners[o];
            span = Pi / 2;
            // The same idea over a quarter: from the bottom left corner, clockwise starts pointing
            // up and counter-clockwise starts pointing right.
            start = clockwise ? edge[o] : edge[o] - Pi / 2;
            break;
        }
        default:
            return fan;
    }
    float sweep = span * amount;
    // Angles measured in the fill direction from the start.
    float dir = clockwise ? -1.0f : 1.0f;
    fan.push_back(c);
    fan.push_back(RayToRect(c, start, r));
    const Vec2 corners[] = {{r.xMax(), r.yMax()}, {r.xMin(), r.yMax()}, {r.xMin(), r.yMin()}, {r.xMax(), r.yMin()}};
    std::vector<std::pair<float, Vec2>> between;
    for (const Vec2& k : corners) {
        Vec2 d = k - c;
        // For Radial90 the centre is itself a corner and has no direction from itself.
        if (d.Length() < 1e-5f) continue;
        float a = std::atan2(d.y, d.x);
        float rel = Wrap((a - start) * dir);
        // Corners lying on the first or last ray are left out, because those rays add the same
        // points themselves.
        if (rel > 1e-5f && rel < sweep - 1e-5f) between.emplace_back(rel, k);
    }
    // The corners were tried in a fixed order; the outline needs them in the order the sweep meets
    // them.
    std::sort(between.begin(), between.end(), [](auto& x, auto& y) { return x.first < y.first; });
    for (auto& b : between) fan.push_back(b.second);
    fan.push_back(RayToRect(c, start + dir * sweep, r));
    return fan;
}

void Image::PopulateMesh(UIMesh& out) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    Vec4 uv = sprite ? sprite->uv() : Vec4{0, 0, 1, 1};
    // Maps a point of the rectangle to the sprite's part of the texture. A side without length
    // maps to its lower edge instead of dividing by zero.
    auto uvAt = [&](Vec2 p) {
        float u = r.width > 0 ? (p.x - r.x) / r.width : 0, v = r.height > 0 ? (p.y - r.y) / r.height : 0;
        return Vec2{LerpF(uv.x, uv.z, u), LerpF(uv.y, uv.w, v)};
    };
    // A sliced image without a sprite or without borders falls through to the single quad at the
    // end.
    if (type == ImageType::Sliced && sprite && (sprite->border.x > 0 || sprite->border.y > 0 || sprite->border.z > 0 || sprite->border.w > 0)) {
        Rect pr = sprite->pixelRect();
        float ppu = sprite->pixelsPerUnit > 0 ? sprite->pixelsPerUnit : 100;
        // Converts border pixels to rectangle units: at 200 pixels per unit and a multiplier of 1
        // the unit is 0.5, so a 20 pixel border is drawn 10 wide.
        float unit = (100.0f / ppu) / (pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1);
        float bl = sprite->border.x * unit, bb = sprite->border.y * unit, br = sprite->border.z * unit, bt = sprite->border.w * unit;
        // Borders shrink together when the rectangle is smaller than they are.
        float sx = (bl + br) > r.width && bl + br > 0 ? r.width / (bl + br) : 1;
        float sy = (bb + bt) > r.height && bb + bt > 0 ? r.height / (bb + bt) : 1;
        // Borders of 30 and 30 in a width of 30 give sx = 0.5, so both become 15 and the middle
        // column vanishes.
        bl *= sx; br *= sx; bb *= sy; bt *= sy;
        float xs[4] = {r.xMin(), r.xMin() + bl, r.xMax() - br, r.xMax()};
        float ys[4] = {r.yMin(), r.yMin() + bb, r.yMax() - bt, r.yMax()};
        float w = static_cast<float>(std::max(sprite->texture ? sprite->texture->width : 1, 1));
        float h = static_cast<float>(std::max(sprite->texture ? sprite->texture->height : 1, 1));
        // Texture coordinates use the borders in sprite pixels, not the shrunken ones, so a
        // squeezed corner still shows its whole picture.
        float us[4] = {pr.x / w, (pr.x + sprite->border.x) / w, (pr.xMax() - sprite->border.z) / w, pr.xMax() / w};
        float vs[4] = {pr.y / h, (pr.y + sprite->border.y) / h, (pr.yMax() - sprite->border.w) / h, pr.yMax() / h};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                if (i == 1 && j == 1 && !fillCenter) continue;
                // Leaves out cells without area, such as the column of a zero border or a middle
                // squeezed away.
                if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
                out.AddQuad({xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]}, {us[i], vs[j], us[i + 1], vs[j + 1]}, color);
            }
        return;
    }
    if (type == ImageType::Filled) {
        float amount = Clamp01(fillAmount);
        if (amount <= 0) return;
        if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
            Rect f = r;
            // Origin 1 fills from the right or the top; other values fill from the left or the
            // bottom.
            bool fromEnd = fillOrigin == 1;
            if (fillMethod == FillMethod::Horizontal) {
                f.width = r.width * amount;
                if (fromEnd) f.x = r.xMax() - f.width;
            } else {
                f.height = r.height * amount;
                if (fromEnd) f.y = r.yMax() - f.height;
            }
            // The texture is cropped along with the rectangle, so a changing amount uncovers the
            // picture rather than stretching it.
            Vec2 a = uvAt({f.xMin(), f.yMin()}), b = uvAt({f.xMax(), f.yMax()});
            out.AddQuad(f, {a.x, a.y, b.x, b.y}, color);
            return;
        }
        std::vector<Vec2> fan = RadialFillPolygon(r, fillMethod, fillOrigin, amount, fillClockwise);
        if (fan.size() < 3) return;
        // The mesh may already hold vertices, so indices count from its present size. Four points
        // give the triangles (0, 1, 2) and (0, 2, 3) relative to base.
        auto base = static_cast<uint32_t>(out.vertices.size());
        for (Vec2 p : fan) out.AddVertex(p, uvAt(p), color);
        for (uint32_t i = 1; i + 1 < fan.size(); ++i) out.AddTriangle(base, base + i, base + i + 1);
        return;
    }
    Rect d = r;
    if (preserveAspect && sprite) {
        Rect pr = sprite->pixelRect();
        float aspect = pr.height > 0 ? pr.width / pr.height : 1;
        // The sprite fits inside the rectangle and the pivot shares out the spare room. A square
        // sprite in 200 by 100 becomes 100 wide, and a pivot of 0.5 moves it 50 to the right.
        if (r.width / std::max(r.height, 1e-6f) > aspect) {
            d.width = r.height * aspect;
            d.x = r.x + (r.width - d.width) * rt->pivot.x;
        } else {
            d.height = r.width / aspect;
            d.y = r.y + (r.height - d.height) * rt->pivot.y;
        }
    }
    out.AddQuad(d, uv, color);
}

void RawImage::PopulateMesh(UIMesh& out) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    out.AddQuad(rt->rect(), {uvRect.x, uvRect.y, uvRect.xMax(), uvRect.yMax()}, color);
}

// ---- Text ----

Font* Text::usedFont() const {
    // An assigned font is used as it is; bold only chooses between the default fonts.
    if (font) return font;
    return bold ? Font::DefaultBold() : Font::Default();
}

const Texture* Text::mainTexture() const { return atlas_; }

void Text::PopulateMesh(UIMesh& out) {
    RectTransform* rt = rectTransform();
    Font* f = usedFont();
    // Cleared first, so that empty text or a lost font does not leave the atlas of an earlier
    // build behind.
    atlas_ = nullptr;
    if (!rt || !f || text.empty()) return;
    Rect r = rt->rect();
    float want = static_cast<float>(std::max(fontSize, 1)) * (out.pixelScale > 0 ? out.pixelScale : 1);
    TextSettings s;
    // Large sizes snap to steps of 4 pixels so text that scales in an animation reuses a
    // few atlases instead of building one per frame; the glyphs are scaled to fit.
    int px = static_cast<int>(std::lround(want));
    // Rounds to the nearest multiple of 4: 37 becomes 36 and 38 becomes 40.
    if (px > 32) px = (px + 2) / 4 * 4;
    s.pixelSize = std::clamp(px, 1, 256);
    // Taken from the snapped size, not the wanted one. The layout box is multiplied by it and the
    // glyph quads divided by it, so snapping changes sharpness but not the nominal text size. Font
    // size 20 at pixel scale 2 gives 40 pixels and a scale of 2.
    float scale = static_cast<float>(s.pixelSize) / static_cast<float>(std::max(fontSize, 1));
    s.alignment = alignment;
    s.wrap = wrap;
    s.lineSpacing = lineSpacing;
    TextLayoutResult lay = f->Layout(text, {r.width * scale, r.height * scale}, s);
    atlas_ = &f->Atlas(s.pixelSize).texture;
    auto emit = [&](Vec2 offset, Color c) {
        for (const GlyphQuad& q : lay.quads) {
            Rect p{r.x + q.position.x / scale + offset.x, r.y + q.position.y / scale + offset.y, q.position.width / scale, q.position.height / scale};
            out.AddQuad(p, q.uv, c);
        }
    };
    // The shadow is added first so the text lies over it, and its alpha is multiplied by the
    // text's so both fade together.
    if (shadowColor.a > 0) emit(shadowOffset, {shadowColor.r, shadowColor.g, shadowColor.b, shadowColor.a * color.a});
    emit({0, 0}, color);
}

}  // namespace engine
