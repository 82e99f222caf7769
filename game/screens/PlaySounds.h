#pragma once
// What the player hears: the rope creaking while it is dragged (louder and higher the more
// it is stretched), the end hooking a pin, each target's squeeze and knock-out, the cut, the
// clear and then its coins, the failure, every button press, and a quiet music loop under
// it all. The sounds are content recipes (content/Resources/Audio/); which plays when is
// authored here, how loud each bus is belongs to the player's settings.
#include <string>

#include "engine/audio/Mixer.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

class ManualRopeController;
class RopeManager;
class StageManager;
class StageRun;

class PlaySounds : public engine::Component {
public:
    static void Reflect(engine::TypeTable<PlaySounds>& t) {
        t.Field("stage", &PlaySounds::stage);
        t.Field("music", &PlaySounds::music);
        t.Field("musicGain", &PlaySounds::musicGain);
        t.Field("stretch", &PlaySounds::stretch);
        t.Field("stretchGain", &PlaySounds::stretchGain);
        t.Field("hook", &PlaySounds::hook);
        t.Field("squeeze", &PlaySounds::squeeze);
        t.Field("knockOut", &PlaySounds::knockOut);
        t.Field("cut", &PlaySounds::cut);
        t.Field("clear", &PlaySounds::clear);
        t.Field("fail", &PlaySounds::fail);
        t.Field("coin", &PlaySounds::coin);
        t.Field("coinDelay", &PlaySounds::coinDelay);
        t.Field("button", &PlaySounds::button);
    }
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    unsigned UsedCallbacks() const override { return kUpdate; }

    // The stretch voice's gain now (0 when the rope is not being pulled).
    float StretchLevel() const { return stretchLevel_; }

    // Authored.
    StageManager* stage = nullptr;
    std::string music = "Audio/Music";
    float musicGain = 0.45f;
    std::string stretch = "Audio/Stretch";
    float stretchGain = 0.5f;  // at the stretch where the rope grows
    std::string hook = "Audio/Hook", squeeze = "Audio/Squeeze", knockOut = "Audio/KnockOut";
    std::string cut = "Audio/Cut", clear = "Audio/Clear", fail = "Audio/Fail";
    std::string coin = "Audio/Coin";
    float coinDelay = 0.5f;  // seconds after the clear's jingle begins
    std::string button = "Audio/Button";

private:
    void Bind(StageRun& run);
    void Effect(const std::string& path, float gain = 1, float pitch = 1);

    engine::WeakRef<StageRun> run_;
    // The run's pieces, found once per run rather than searched for every frame.
    engine::WeakRef<ManualRopeController> controller_;
    engine::WeakRef<RopeManager> manager_;
    engine::Subscription runs_, buttons_, fixed_, squeezed_, knocked_, torn_, outcome_;
    engine::Mixer::VoiceId musicVoice_ = 0, stretchVoice_ = 0;
    float stretchLevel_ = 0;
    int squeezes_ = 0;
};

}  // namespace game
