/*
 * Lays out a path for a pointing hand when a stage run begins, then replays it until the rope's
 * end is moved or the run is over. Bind builds the path into samples_, PoseAt turns elapsed time
 * into a point, alpha and scale, and Update projects these onto the canvas and refills the trail.
 * samples_ doubles as the on/off state: while it is empty, Update does nothing. Bind empties it
 * before its checks, so a run that fails one keeps nothing from the run before.
 */
#include "game/screens/DragTutorial.h"

#include <algorithm>
#include <cmath>

#include "engine/core/PlayerPrefs.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/rope/RopeFixing.h"
#include "game/screens/Easing.h"
#include "game/stage/StageManager.h"
#include "game/stage/StageRun.h"
#include "game/stage/TargetScaler.h"

namespace game {

namespace {

using engine::Vec3;

// Passes through p1 at t = 0 and p2 at t = 1. p0 and p3 only bend the curve: the slope at p1 is
// (p2 - p0) / 2.
Vec3 CatmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}

// A smooth curve through the points, resampled to `count` evenly spaced points so the hand
// moves at an even speed.
std::vector<Vec3> EvenCurve(const std::vector<Vec3>& points, size_t count) {
    // Needs at least two points and a count of at least 2, because it reads points.back() and
    // divides by count - 1. Bind's 8 points give 7 * 24 + 1 = 169 dense points, resampled to 160.
    std::vector<Vec3> dense;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        // The first and last spans lack an outer neighbour, so their own end point stands in for
        // it.
        const Vec3& p0 = points[i == 0 ? 0 : i - 1];
        const Vec3& p3 = points[std::min(i + 2, points.size() - 1)];
        // k stops at 23 because the next span's k = 0 adds the shared point. The very last point
        // is added after the loop.
        for (int k = 0; k < 24; ++k) dense.push_back(CatmullRom(p0, points[i], points[i + 1], p3, static_cast<float>(k) / 24.0f));
    }
    dense.push_back(points.back());
    std::vector<float> along(dense.size(), 0);
    for (size_t i = 1; i < dense.size(); ++i) along[i] = along[i - 1] + (dense[i] - dense[i - 1]).Magnitude();
    std::vector<Vec3> out;
    const float total = along.back();
    size_t j = 0;
    for (size_t n = 0; n < count; ++n) {
        // Dividing by count - 1 puts the last sample on the curve's end. want only grows, so j
        // never has to step back.
        const float want = total * static_cast<float>(n) / static_cast<float>(count - 1);
        while (j + 2 < dense.size() && along[j + 1] < want) ++j;
        const float span = along[j + 1] - along[j];
        // Coinciding points give a span of 0, which must not be divided by.
        const float f = span > 0 ? std::clamp((want - along[j]) / span, 0.0f, 1.0f) : 0.0f;
        out.push_back(dense[j] + (dense[j + 1] - dense[j]) * f);
    }
    return out;
}


}  // namespace

void DragTutorial::Reflect(engine::TypeTable<DragTutorial>& t) {
    t.Field("stage", &DragTutorial::stage);
    t.Field("level", &DragTutorial::level);
    t.Field("hand", &DragTutorial::hand);
    t.Field("trail", &DragTutorial::trail);
    t.Field("loopRadius", &DragTutorial::loopRadius);
    t.Field("period", &DragTutorial::period);
}

void DragTrail::PopulateMesh(engine::UIMesh& out) {
    out.Clear();
    if (points.size() < 2 || spacing <= 0) return;
    const float h = dotSize / 2;
    float walked = 0, next = 0;  // along the line: so far, and where the next dot goes
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const engine::Vec2 a = points[i], b = points[i + 1];
        const float len = (b - a).Length();
        // next carries over from one segment to the following one, so corners don't upset the
        // spacing. With spacing 38 and two segments of 50, dots fall at 0 and 38 on the first and
        // at 76 - 50 = 26 on the second.
        for (; next <= walked + len && len > 0; next += spacing) {
            const engine::Vec2 p = a + (b - a) * ((next - walked) / len);
            out.AddQuad({p.x - h, p.y - h, dotSize, dotSize}, {0, 0, 1, 1}, color);
        }
        walked += len;
    }
}

void DragTutorial::Start() {
    Show(false);
    if (!stage) return;
    runs_ = stage->EachRun(LifeToken(), [this](StageRun& r) { Bind(r); });
}

void DragTutorial::Bind(StageRun& run) {
    samples_.clear();
    end_ = nullptr;
    time_ = 0;
    Show(false);
    if (!stage || stage->current != level || engine::PlayerPrefs::GetInt(TaughtKey, 0) != 0) return;
    engine::Transform* end = run.transform().Find("Rope Solver/End");
    const RopeFixing* pin = nullptr;
    for (RopeFixing* f : run.gameObject().GetComponentsInChildren<RopeFixing>(true))
        if (!pin || (pin->rotTable && !f->rotTable)) pin = f;  // a plain pin before a turntable
    if (!end || !pin || run.targets().empty()) return;
    const Vec3 start = end->position();
    const float y = start.y;
    Vec3 enemy = run.targets().front()->transform().position();
    enemy.y = y;
    Vec3 goal = pin->transform().position();
    goal.y = y;
    // Round the enemy clockwise seen from above, once and a quarter, as a winning drag does:
    // up to it, round it, and on past its far side into the pin.
    Vec3 d = enemy - start;
    d.y = 0;
    // An enemy straight above or below the end gives no direction, so +Z is used instead of
    // dividing by zero.
    d = d.Magnitude() > 1e-4f ? d * (1.0f / d.Magnitude()) : Vec3{0, 0, 1};
    const Vec3 right{d.z, 0, -d.x};
    const float r = loopRadius;
    // With the start at the origin, the enemy at z = 5 and r = 1.1, the loop's (x, z) points are
    // (0, 3.9), (1.1, 5), (0, 6.1), (-1.1, 5), (0.44, 3.9) and (1.155, 5.33), then the pin.
    samples_ = EvenCurve({start, enemy - d * r, enemy + right * r, enemy + d * r, enemy - right * r,
                          enemy - d * r + right * (0.4f * r), enemy + right * (1.05f * r) + d * (0.3f * r), goal},
                         160);
    end_ = &end->gameObject();
    endStart_ = start;
    Show(true);
}

bool DragTutorial::showing() const { return hand && hand->gameObject().activeSelf() && !samples_.empty(); }

void DragTutorial::Show(bool on) {
    if (hand && hand->gameObject().activeSelf() != on) hand->gameObject().SetActive(on);
    if (trail && !on) trail->points.clear();
}

DragTutorial::Pose DragTutorial::PoseAt(float t) const {
    // In fractions of the period: press at the end, drag, let go at the pin, fade away.
    constexpr float press = 0.1f, drag = 0.78f, release = 0.88f;
    // With a period of 3.4 s the press ends at 0.34 s, the drag at 2.65 s and the release at 2.99
    // s; the fade fills the rest.
    const float f = period > 0 ? std::fmod(t, period) / period : 0.0f;
    Pose p;
    if (f < press) {
        p.at = samples_.front();
        // Fully opaque halfway through the press, while the scale is still shrinking from 1.2 to
        // 1.
        p.alpha = EaseInOut(f / (press * 0.5f));
        p.scale = 1.2f - 0.2f * EaseInOut(f / press);
    } else if (f < drag) {
        p.along = EaseInOut((f - press) / (drag - press));
        const float at = p.along * static_cast<float>(samples_.size() - 1);
        // At along = 1 the index would be the last sample, so it is held one lower to keep i + 1
        // valid.
        const size_t i = std::min(static_cast<size_t>(at), samples_.size() - 2);
        p.at = samples_[i] + (samples_[i + 1] - samples_[i]) * (at - static_cast<float>(i));
    } else {
        p.at = samples_.back();
        p.along = 1;
        p.scale = 1.0f + 0.2f * EaseInOut((f - drag) / (release - drag));
        // EaseInOut clamps its input, so alpha stays 1 until f passes release.
        p.alpha = 1.0f - EaseInOut((f - release) / (1.0f - release));
    }
    return p;
}

void DragTutorial::Update() {
    if (samples_.empty() || !hand) return;
    engine::GameObject* end = end_.Get();
    StageRun* run = stage ? stage->run() : nullptr;
    Vec3 moved = end ? end->transform().position() - endStart_ : Vec3{};
    moved.y = 0;
    if (!end || !run || run->decided() || moved.Magnitude() >= DraggedDistance) {
        // Only a real drag is remembered. If the run was decided or the end is gone, the lesson
        // just stops and can return on a later run.
        if (end && moved.Magnitude() >= DraggedDistance) {
            engine::PlayerPrefs::SetInt(TaughtKey, 1);
            engine::PlayerPrefs::Save();
        }
        samples_.clear();
        Show(false);
        return;
    }
    time_ += engine::Time::deltaTime();
    engine::Camera* cam = engine::Camera::main();
    engine::Canvas* canvas = hand->GetComponentInParent<engine::Canvas>();
    if (!cam || !canvas) return;
    const Pose pose = PoseAt(time_);
    const Vec3 screen = cam->WorldToScreenPoint(pose.at);
    // Screen pixels become canvas units: 540 pixels at a scale factor of 1.5 is 360 units.
    const float f = canvas->rootCanvas()->scaleFactor();
    hand->anchoredPosition = {screen.x / f, screen.y / f};
    hand->transform().SetLocalScale({pose.scale, pose.scale, 1});
    if (auto* g = hand->GetComponent<engine::Image>()) g->color.a = pose.alpha;
    if (trail) {
        // The way the hand has come, up to the fingertip.
        trail->points.clear();
        // The hand is placed from the bottom-left corner, but trail points are in the trail's
        // local space, so the rectangle's corner is added to each.
        const engine::Rect local = trail->rectTransform() ? trail->rectTransform()->rect() : engine::Rect{};
        const size_t upTo = static_cast<size_t>(pose.along * static_cast<float>(samples_.size() - 1));
        for (size_t i = 0; i <= upTo && pose.along > 0; ++i) {
            const Vec3 s = cam->WorldToScreenPoint(samples_[i]);
            trail->points.push_back({s.x / f + local.x, s.y / f + local.y});
        }
        if (!trail->points.empty()) trail->points.push_back({screen.x / f + local.x, screen.y / f + local.y});
        trail->color.a = 0.85f * pose.alpha;
    }
}

}  // namespace game
