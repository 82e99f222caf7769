/*
 * Compares screen rectangles, in pixels, of the caption's words and of the enemies, and moves the
 * caption when they meet. Place does the work, on enabling and again in each LateUpdate, since
 * enemies and camera can move. It asks EnemyBoxes for the obstacles once and WordsAt for the
 * caption's box at each candidate position. Awake has to record the authored position first;
 * without it Place leaves the caption alone.
 */
#include "game/screens/ClearOfEnemies.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/stage/StageManager.h"
#include "game/stage/StageRun.h"
#include "game/stage/TargetScaler.h"

namespace game {

namespace {

float Overlap(const engine::Rect& a, const engine::Rect& b) {
    const float w = std::min(a.xMax(), b.xMax()) - std::max(a.x, b.x);
    const float h = std::min(a.yMax(), b.yMax()) - std::max(a.y, b.y);
    // Both sides are tested separately because two negative ones would multiply to a positive
    // area: -2 by -3 would count as 6.
    return w > 0 && h > 0 ? w * h : 0.0f;
}

engine::Rect Grow(engine::Rect r, float by) { return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }

}  // namespace

void ClearOfEnemies::Reflect(engine::TypeTable<ClearOfEnemies>& t) {
    t.Field("stage", &ClearOfEnemies::stage);
    t.Field("places", &ClearOfEnemies::places);
    t.Field("margin", &ClearOfEnemies::margin);
}

void ClearOfEnemies::Awake() {
    if (auto* rt = GetComponent<engine::RectTransform>()) {
        authored_ = rt->anchoredPosition;
        hasAuthored_ = true;
    }
}

void ClearOfEnemies::OnEnable() {
    // Each showing starts from the authored place, so it is not left where an earlier
    // stage's enemy pushed it.
    if (auto* rt = GetComponent<engine::RectTransform>(); rt && hasAuthored_) rt->anchoredPosition = authored_;
    // Placed right away, without waiting for the next LateUpdate.
    Place();
}

void ClearOfEnemies::LateUpdate() { Place(); }

// Measures by really moving the rectangle, reading its corners and putting it back. ApplyChain
// runs after both moves, so the corners belong to the tried place and the transform ends as it
// began. Without a RectTransform the box is empty.
engine::Rect ClearOfEnemies::WordsAt(engine::Vec2 place) {
    auto* rt = GetComponent<engine::RectTransform>();
    if (!rt) return {};
    const engine::Vec2 was = rt->anchoredPosition;
    rt->anchoredPosition = place;
    rt->ApplyChain();
    engine::Vec3 c[4];
    rt->GetWorldCorners(c);
    rt->anchoredPosition = was;
    rt->ApplyChain();
    engine::Rect box{c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
    // Centred words take less than their rectangle: their own width and lines.
    auto* text = GetComponent<engine::Text>();
    engine::Canvas* canvas = GetComponentInParent<engine::Canvas>();
    engine::Font* font = text ? text->usedFont() : nullptr;
    // Text with another alignment keeps the full rectangle, since the narrowed box below is built
    // around the centre.
    if (text && font && canvas && text->alignment == engine::TextAnchor::MiddleCenter) {
        const float f = canvas->rootCanvas()->scaleFactor();
        float wide = 0;
        int lines = 0;
        std::istringstream in(text->text);
        for (std::string line; std::getline(in, line); ++lines)
            wide = std::max(wide, font->MeasureLine(line, text->fontSize));
        // Each line counts as 1.2 font sizes high: two lines at size 40 and canvas scale 2 give
        // 192 pixels. Empty text still counts as one line, and the result never exceeds the
        // rectangle.
        const float w = std::min(box.width, wide * f), h = std::min(box.height, static_cast<float>(std::max(lines, 1)) * static_cast<float>(text->fontSize) * 1.2f * f);
        const engine::Vec2 mid = box.center();
        box = {mid.x - w / 2, mid.y - h / 2, w, h};
    }
    return box;
}

std::vector<engine::Rect> ClearOfEnemies::EnemyBoxes() const {
    std::vector<engine::Rect> out;
    StageRun* run = stage ? stage->run() : nullptr;
    engine::Camera* cam = engine::Camera::main();
    if (!run || !cam) return out;
    for (TargetScaler* t : run->targets()) {
        const engine::Transform* head = t->transform().Find("Body/Head");
        // Without a head both points coincide, and the box becomes a square about the enemy's
        // origin.
        const engine::Vec3 top = head ? head->position() : t->transform().position();
        const engine::Vec3 a = cam->WorldToScreenPoint(top), b = cam->WorldToScreenPoint(t->transform().position());
        if (a.z <= 0 && b.z <= 0) continue;  // behind the camera
        // Half a unit about the head and the feet: the whole enemy, standing or knocked over.
        const engine::Vec3 side = cam->WorldToScreenPoint(top + cam->transform().right() * 0.5f);
        // Half a world unit measured at the head's depth, so the border shrinks with distance,
        // though not below one pixel. With the head at (300, 500), the origin at (300, 380) and a
        // border of 30, the box spans x 270 to 330 and y 350 to 530.
        const float r = std::max(std::abs(side.x - a.x), 1.0f);
        out.push_back(Grow({std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y)}, r));
    }
    return out;
}

void ClearOfEnemies::Place() {
    auto* rt = GetComponent<engine::RectTransform>();
    if (!rt || !hasAuthored_) return;
    const std::vector<engine::Rect> enemies = EnemyBoxes();
    engine::Canvas* canvas = GetComponentInParent<engine::Canvas>();
    // The margin is in canvas units while the boxes are in pixels, hence the scale factor.
    const float keep = margin * (canvas ? canvas->rootCanvas()->scaleFactor() : 1.0f);
    const engine::Vec2 screen = engine::Canvas::ScreenSize();
    auto covered = [&](engine::Vec2 place) {
        const engine::Rect words = Grow(WordsAt(place), keep);
        float sum = 0;
        // Areas are summed per enemy, so a spot where two enemies overlap weighs double.
        for (const engine::Rect& e : enemies) sum += Overlap(words, e);
        return sum;
    };
    auto onScreen = [&](engine::Vec2 place) {
        // Uses the words without the margin: they may touch the screen's edge but not come that
        // close to an enemy.
        const engine::Rect w = WordsAt(place);
        return w.x >= 0 && w.y >= 0 && w.xMax() <= screen.x && w.yMax() <= screen.y;
    };
    // Tested before the list, so a caption already moved does not jump back as soon as an earlier
    // place clears.
    if (onScreen(rt->anchoredPosition) && covered(rt->anchoredPosition) == 0) return;
    std::vector<engine::Vec2> all{authored_};
    all.insert(all.end(), places.begin(), places.end());
    engine::Vec2 best = authored_;
    // Negative means no place on screen has been weighed yet.
    float least = -1;
    for (engine::Vec2 p : all) {
        if (!onScreen(p)) continue;
        const float c = covered(p);
        if (c == 0) {
            best = p;
            break;
        }
        // The strict comparison lets the earlier place win a tie: areas of 900, 400 and 400 choose
        // the second.
        if (least < 0 || c < least) {
            least = c;
            best = p;
        }
    }
    // Still the authored position if no candidate fits on the screen.
    rt->anchoredPosition = best;
}

}  // namespace game
