/*
 * Animates changes of a stored coin balance. Bind subscribes to the coin and shows its balance at
 * once; after that Changed sorts each change into a gain, which is added to flying_ and starts a
 * flight, or a spend, which corrects the label directly. Update moves the flight along, and its
 * landing hands flying_ over to the count-up of shown_. The flight and count-up timers are idle
 * when below zero, and positions are in canvas units.
 */
#include "game/screens/CoinCounter.h"

#include <algorithm>
#include <string>

#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "framework/user/UserDataManager.h"
#include "game/screens/Easing.h"
#include "game/stage/StageManager.h"
#include "game/stage/StageRun.h"
#include "game/stage/TargetScaler.h"

namespace game {

void CoinCounter::Reflect(engine::TypeTable<CoinCounter>& t) {
    t.Field("stage", &CoinCounter::stage);
    t.Field("coinKind", &CoinCounter::coinKind);
    t.Field("label", &CoinCounter::label);
    t.Field("icon", &CoinCounter::icon);
    t.Field("flyer", &CoinCounter::flyer);
    t.Field("flyerText", &CoinCounter::flyerText);
    t.Field("popSeconds", &CoinCounter::popSeconds);
    t.Field("flySeconds", &CoinCounter::flySeconds);
    t.Field("tickSeconds", &CoinCounter::tickSeconds);
}

void CoinCounter::Start() {
    if (flyer) flyer->gameObject().SetActive(false);
    Bind();
}

void CoinCounter::Bind() {
    coin_ = zk::UserDataManager::Instance().GetVirtualCoin(coinKind);
    bound_ = true;
    changed_ = coin_.OnChanged().Connect(LifeToken(), [this] { Changed(); });
    // Coins already owned appear without a flight; only later changes are animated.
    seen_ = shown_ = coin_.Current();
    flying_ = 0;
    flightTime_ = tickTime_ = -1;
    if (flyer) flyer->gameObject().SetActive(false);
    SetLabel(shown_);
}

void CoinCounter::Changed() {
    const int64_t now = coin_.Current();
    // Measured from the last balance seen, not from the label, which lags behind while coins are
    // flying.
    const int64_t delta = now - seen_;
    seen_ = now;
    if (delta > 0) {
        // Coins earned during a flight join it without restarting it or moving its origin: 30 and
        // then 20 more show as "+50".
        if (flightTime_ < 0) {
            flightTime_ = 0;
            from_ = Origin();
        }
        flying_ += delta;
        if (flyerText) flyerText->text = "+" + std::to_string(flying_);
        if (flyer) flyer->gameObject().SetActive(true);
    } else {
        // Spent: off the counter at once; what is still flying arrives as before.
        tickTime_ = -1;
        // Coins in the air stay off the label until they land. With 100 shown and 50 flying,
        // spending 40 leaves a balance of 110, so the label drops to 60 and the landing later
        // counts from 60 to 110.
        shown_ = std::max<int64_t>(now - flying_, 0);
        SetLabel(shown_);
    }
}

float CoinCounter::CanvasScale() const {
    engine::Canvas* c = GetComponentInParent<engine::Canvas>();
    c = c ? c->rootCanvas() : nullptr;
    // Without a canvas, pixels and canvas units are taken as equal.
    return c ? c->scaleFactor() : 1.0f;
}

engine::Vec2 CoinCounter::Origin() const {
    const float f = CanvasScale();
    const engine::Vec2 screen = engine::Canvas::ScreenSize();
    engine::Vec2 at{screen.x / 2, screen.y / 2};
    StageRun* run = stage ? stage->run() : nullptr;
    engine::Camera* cam = engine::Camera::main();
    if (run && cam && !run->targets().empty()) {
        // Over the enemies' heads, where the clear was won.
        engine::Vec3 sum;
        for (TargetScaler* t : run->targets()) {
            engine::Transform* head = t->transform().Find("Body/Head");
            sum += head ? head->position() : t->transform().position();
        }
        // The head positions are averaged in the world and then projected, giving one starting
        // point for the whole group.
        const engine::Vec3 p = cam->WorldToScreenPoint(sum / static_cast<float>(run->targets().size()));
        // A point behind the camera would project to a meaningless place, so the screen's centre
        // is kept then. Clamping holds the start on screen when the enemies are outside the view.
        if (p.z > 0) at = {std::clamp(p.x, 0.0f, screen.x), std::clamp(p.y, 0.0f, screen.y)};
    }
    // Pixels to canvas units: the centre of a 1080 by 1920 screen at scale 2 becomes (270, 480).
    return {at.x / f, at.y / f};
}

engine::Vec2 CoinCounter::IconCentre() const {
    engine::RectTransform* target = icon ? icon : GetComponent<engine::RectTransform>();
    if (!target) return Origin();
    engine::Vec3 c[4];
    target->GetWorldCorners(c);
    const float f = CanvasScale();
    // The midpoint of two opposite corners is the centre wherever the icon's pivot lies.
    return {(c[0].x + c[2].x) / 2 / f, (c[0].y + c[2].y) / 2 / f};
}

void CoinCounter::SetLabel(int64_t value) {
    // Update calls this every frame, so an unchanged number does not rebuild the text. The initial
    // -1 lets a first balance of 0 through.
    if (!label || value == labelled_) return;
    labelled_ = value;
    label->text = std::to_string(value);
}

void CoinCounter::Update() {
    // The record can be replaced under the counter (a development reset): follow the new one.
    if (!bound_ || !zk::UserDataManager::Instance().GetVirtualCoin(coinKind).SameCoin(coin_)) Bind();
    const float dt = engine::Time::deltaTime();
    if (flightTime_ >= 0) {
        flightTime_ += dt;
        const float rise = 130.0f;  // canvas units above the heads, clear of the enemy
        const engine::Vec2 top{from_.x, from_.y + rise};
        engine::Vec2 at;
        float scale = 1;
        if (flightTime_ < popSeconds) {
            const float k = popSeconds > 0 ? flightTime_ / popSeconds : 1.0f;
            // Doubled progress completes the rise halfway through the pop, at 0.3 of 0.6 seconds,
            // and the rest is the wait. The size grows from zero, its limiting factor reaching 1
            // after a quarter.
            at = {from_.x, from_.y + rise * EaseInOut(k * 2)};
            scale = std::min(k * 4, 1.0f) * Overshoot(k * 2);
        } else {
            const float k = flySeconds > 0 ? (flightTime_ - popSeconds) / flySeconds : 1.0f;
            // Looked up each frame, so the flight still ends on the icon if the layout moves.
            const engine::Vec2 to = IconCentre();
            const float e = std::clamp(k, 0.0f, 1.0f);
            // Halfway through the time it has covered a quarter of the way.
            const float along = e * e;  // speeds up into the counter
            at = {top.x + (to.x - top.x) * along, top.y + (to.y - top.y) * along};
            scale = 1.0f - 0.45f * along;
            if (k >= 1) {
                flightTime_ = -1;
                if (flyer) flyer->gameObject().SetActive(false);
                // The count-up starts from the label's present value, which a spend during the
                // flight may have lowered.
                tickFrom_ = shown_;
                tickTo_ = shown_ + flying_;
                flying_ = 0;
                tickTime_ = 0;
            }
        }
        // Skipped in the landing frame, when the flyer has just been hidden.
        if (flyer && flightTime_ >= 0) {
            flyer->anchoredPosition = at;
            flyer->transform().SetLocalScale({scale, scale, 1});
        }
    }
    // Not an else branch: the count-up takes its first step in the frame of the landing.
    if (tickTime_ >= 0) {
        tickTime_ += dt;
        const float k = tickSeconds > 0 ? std::min(tickTime_ / tickSeconds, 1.0f) : 1.0f;
        // The fraction is cut off, so the label moves in whole coins: from 60 to 110 it shows 85
        // at half time.
        shown_ = tickFrom_ + static_cast<int64_t>(static_cast<float>(tickTo_ - tickFrom_) * k);
        if (icon) {
            const float s = Overshoot(k) + (k < 1 ? 0.1f : 0.0f) * (1 - k);
            icon->transform().SetLocalScale({s, s, 1});
        }
        if (k >= 1) {
            // Set exactly, because the float product above can be inexact for large amounts.
            shown_ = tickTo_;
            tickTime_ = -1;
            if (icon) icon->transform().SetLocalScale({1, 1, 1});
        }
    }
    SetLabel(shown_);
}

}  // namespace game
