/*
 * Steps the camera toward the pose of cam2 and puts it back when another stage is built. Start
 * records the starting pose and the differences to cam2, and FixedUpdate applies them in equal
 * parts once the run reports its last tying. The step counter times both the glide and the shake,
 * and goes back to 0 only in ReturnToStartPose.
 */
#include "game/stage/CameraController.h"

#include <cmath>

#include "engine/core/Time.h"
#include "game/stage/StageManager.h"
#include "game/stage/StageRun.h"

namespace game {

void CameraController::Reflect(engine::TypeTable<CameraController>& t) {
    t.Field("cam2", &CameraController::cam2);
    t.Field("stages", &CameraController::stages);
}

void CameraController::Start() {
    camMove = false;
    cam = GetComponent<engine::Camera>();
    startPosition_ = transform().localPosition();
    startRotation_ = transform().localRotation();
    startFoV_ = cam ? cam->fieldOfView : 60;
    // The callback only notes the run; FixedUpdate takes it over. It is connected before the early
    // return below, so runs are followed even when a camera is missing.
    if (stages) runs_ = stages->EachRun(LifeToken(), [this](StageRun& r) {
        built_ = &r;
        rebuilt_ = true;
    });
    if (!cam || !cam2) return;
    engine::Transform& t2 = cam2->transform();
    camDist = t2.position() - transform().position();
    camRot = t2.localEulerAngles() - transform().localEulerAngles();
    camFoV = cam2->fieldOfView - cam->fieldOfView;
    // Brings each angle into -180..180 so the camera turns the short way: from 10 to 350 degrees
    // the difference 340 becomes -20, and from 350 to 10 the difference -340 becomes 20.
    for (int i = 0; i < 3; ++i)
        if (camRot[i] > 180) camRot[i] -= 360;
    for (int i = 0; i < 3; ++i)
        if (camRot[i] < -180) camRot[i] += 360;
}

void CameraController::ReturnToStartPose() {
    // The shake goes first, or its next frame would write its own saved position over the restored
    // one.
    shake_.Stop();
    transform().SetLocalPosition(startPosition_);
    transform().SetLocalRotation(startRotation_);
    if (cam) cam->fieldOfView = startFoV_;
    camMove = false;
    count = 0;
}

void CameraController::FixedUpdate() {
    if (rebuilt_) {
        // The stage was rebuilt (or is built for the first time): start over with it.
        rebuilt_ = false;
        if (count > 0) ReturnToStartPose();
        run = built_;
    }
    StageRun* m = run.Get();
    if (!m) return;
    if (m->isTying() && m->lastTying()) camMove = true;
    if (!camMove) return;
    count = count + 1;
    if (count <= GlideSteps) {
        transform().Translate(camDist * GlideFraction);
        transform().SetLocalEulerAngles(transform().localEulerAngles() + camRot * GlideFraction);
        if (cam) cam->fieldOfView = cam->fieldOfView + camFoV * GlideFraction;
    } else {
        // While the run still reports its last tying, the test above sets camMove again on the
        // next step, so the count runs on from 21 and meets 31 just once.
        camMove = false;
        if (count == ShakeAtStep) shake_ = StartRoutine(Shake(1.0f, 0.15f, 4.0f));
    }
}

engine::Routine CameraController::Shake(float duration, float magnitude, float freqInShake) {
    engine::Vec3 p = transform().localPosition();
    float elapsed = 0;
    while (elapsed < duration) {
        float t = elapsed / duration;
        float s = std::sin(t * 2 * engine::Pi * freqInShake);
        float off = (1 - t) * s * magnitude;
        transform().SetLocalPosition({p.x + off, p.y + off, p.z});
        elapsed += engine::Time::deltaTime();
        co_await engine::NextFrame{};
    }
    // The last frame's offset is rarely exactly 0, so the saved position is put back.
    transform().SetLocalPosition(p);
}

}  // namespace game
