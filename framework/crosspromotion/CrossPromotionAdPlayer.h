#pragma once
// The cross-promotion panel: plays the next promotable game's clip, reports an impression
// when it starts, and opens the game's tracked store address when tapped.
#include <string>

#include "engine/scene/Component.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "framework/crosspromotion/CrossPromotionAdSetting.h"
#include "framework/crosspromotion/UIVideoPlayer.h"

namespace zk {

class CrossPromotionAdPlayer : public engine::Component {
public:
    engine::Button* crossPromotionAdButton = nullptr;
    UIVideoPlayer* uiVideoPlayer = nullptr;
    engine::Text* adTitle = nullptr;
    engine::CanvasGroup* canvasGroup = nullptr;
    bool playOnStart = true;
    // Plays the next entry each time the panel is shown again after it started (a panel
    // on a result screen that comes and goes).
    bool playOnEnable = false;

    static void Reflect(engine::TypeTable<CrossPromotionAdPlayer>& t) {
        t.Field("crossPromotionAdButton", &CrossPromotionAdPlayer::crossPromotionAdButton);
        t.Field("uiVideoPlayer", &CrossPromotionAdPlayer::uiVideoPlayer);
        t.Field("adTitle", &CrossPromotionAdPlayer::adTitle);
        t.Field("canvasGroup", &CrossPromotionAdPlayer::canvasGroup);
        t.Field("playOnStart", &CrossPromotionAdPlayer::playOnStart);
        t.Field("playOnEnable", &CrossPromotionAdPlayer::playOnEnable);
    }

    void Play();
    void Show();
    void Hide();

    void Start() override;
    void OnEnable() override;
    unsigned UsedCallbacks() const override { return 0; }

    // The address a tap opens for the entry on show; empty when taps do nothing.
    const std::string& clickAddress() const { return clickAddress_; }

private:
    void OnPlayStart(const CrossPromotionAdSetting& setting);
    void OnClick(const CrossPromotionAdSetting& setting);
    engine::Routine SendRequest(std::string address);

    std::string clickAddress_;
    bool started_ = false;
};

}  // namespace zk
