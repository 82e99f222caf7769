/*
 * Plays one-shot effects from stage events and runs two looping voices, the music and the rope's
 * creak. Start begins the music and listens for buttons and runs, and Bind connects the effects to
 * each run and caches the pieces that Update reads. Update moves stretchLevel_ towards a target
 * every frame and starts, adjusts or stops the creak to match. OnDestroy stops both loops.
 */
#include "game/screens/PlaySounds.h"

#include <algorithm>

#include "engine/audio/Audio.h"
#include "engine/core/Time.h"
#include "engine/rope/Rope.h"
#include "engine/ui/Selectable.h"
#include "framework/core/SchedulingExtensions.h"
#include "game/rope/ManualRopeController.h"
#include "game/rope/RopeManager.h"
#include "game/stage/StageManager.h"
#include "game/stage/StageRun.h"

namespace game {

void PlaySounds::Effect(const std::string& path, float gain, float pitch) {
    if (path.empty()) return;
    engine::Audio::Instance().Play(path, {.bus = engine::AudioBus::Effects, .gain = gain, .pitch = pitch});
}

void PlaySounds::Start() {
    auto& audio = engine::Audio::Instance();
    // Without a stage the music and button sounds still work; only the run's sounds are left out.
    if (!music.empty() && !audio.mixer().Playing(musicVoice_))
        musicVoice_ = audio.Play(music, {.bus = engine::AudioBus::Music, .gain = musicGain, .loop = true});
    buttons_ = engine::Button::AnyPressed().Connect(LifeToken(), [this](engine::Button&) { Effect(button); });
    if (stage) runs_ = stage->EachRun(LifeToken(), [this](StageRun& r) { Bind(r); });
}

void PlaySounds::OnDestroy() {
    // Existing may give null, in which case there is nothing to stop.
    if (auto* audio = engine::Audio::Existing()) {
        audio->mixer().Stop(musicVoice_);
        audio->mixer().Stop(stretchVoice_);
    }
}

void PlaySounds::Bind(StageRun& r) {
    run_ = &r;
    controller_ = r.GetComponentInChildren<ManualRopeController>();
    manager_ = r.GetComponentInChildren<RopeManager>();
    squeezes_ = 0;
    fixed_ = r.OnEndFixed.Connect(LifeToken(), [this](bool) { Effect(hook); });
    // Each target squeezed a little higher than the one before: a stage of three rises.
    squeezed_ = r.OnTargetSqueezed.Connect(LifeToken(), [this](TargetScaler&) {
        // The pitch goes 1, 1.12, 1.24, 1.36, 1.48 and then stays there. Bind sets the count back
        // to 0 for each run.
        Effect(squeeze, 1, 1 + 0.12f * static_cast<float>(std::min(squeezes_++, 4)));
    });
    knocked_ = r.OnTargetKnockedOut.Connect(LifeToken(), [this](TargetScaler&) { Effect(knockOut); });
    torn_ = r.OnRopeTorn.Connect(LifeToken(), [this] { Effect(cut); });
    outcome_ = r.OnOutcome.Connect(LifeToken(), [this](StageOutcome o, FailReason) {
        if (o != StageOutcome::Cleared) {
            Effect(fail);
            return;
        }
        Effect(clear);
        zk::SchedulingExtensions::DoAfterSeconds(*this, coinDelay, [this] { Effect(coin); });
    });
}

void PlaySounds::Update() {
    // The creak follows how far the rope is stretched past its rest length while the
    // player pulls it, up to full at the stretch where it starts to grow.
    float target = 0, pitch = 1;
    StageRun* r = run_.Get();
    if (r && r->phase() == StagePhase::Dragging) {
        ManualRopeController* controller = controller_.Get();
        RopeManager* manager = manager_.Get();
        if (controller && controller->isTouching && manager && manager->rope && manager->rope->restLength() > 0) {
            float ratio = manager->rope->CalculateLength() / manager->rope->restLength();
            // Halfway to the growing ratio t is 0.5, so with a stretchGain of 0.5 the target is
            // 0.25 and the pitch 1.05. A slack rope gives 0.
            float t = std::clamp((ratio - 1) / (RopeManager::GrowStretchRatio - 1), 0.0f, 1.0f);
            target = stretchGain * t;
            pitch = 0.85f + 0.4f * t;
        }
    }
    // Eased per frame, so the creak swells and fades instead of clicking on and off.
    const float ease = std::clamp(engine::Time::unscaledDeltaTime() * 12.0f, 0.0f, 1.0f);
    stretchLevel_ += (target - stretchLevel_) * ease;
    // Easing only creeps towards 0, so the tail is cut off here to let the branch below stop the
    // voice.
    if (target == 0 && stretchLevel_ < 0.005f) stretchLevel_ = 0;
    auto& mixer = engine::Audio::Instance().mixer();
    if (stretchLevel_ > 0) {
        if (!mixer.Playing(stretchVoice_))
            stretchVoice_ = engine::Audio::Instance().Play(
                stretch, {.bus = engine::AudioBus::Effects, .gain = stretchLevel_, .pitch = pitch, .loop = true});
        mixer.SetGain(stretchVoice_, stretchLevel_);
        mixer.SetPitch(stretchVoice_, pitch);
    } else if (stretchVoice_ != 0) {
        mixer.Stop(stretchVoice_);
        stretchVoice_ = 0;
    }
}

}  // namespace game
