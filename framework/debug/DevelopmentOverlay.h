#pragma once
// A read-only window onto the framework's state for development builds, toggled with F1:
// consent and region, each interstitial key's show condition and whether it passes now, the
// ad units, remote-config values with their source and age, the last analytics events sent,
// the achievement and skin records, and the frame time. It changes nothing it shows.
//
//   zk::DevelopmentOverlay::Install();   // development builds; survives scene loads
#include <string>

#include "engine/scene/Component.h"
#include "engine/ui/Graphic.h"

namespace zk {

class DevelopmentOverlay : public engine::Component {
public:
    static constexpr const char* TemplatePath = "Templates/DevelopmentOverlay";

    engine::GameObject* panel = nullptr;  // shown while the overlay is on
    engine::Text* text = nullptr;
    float refreshSeconds = 0.25f;         // real time between text updates

    static void Reflect(engine::TypeTable<DevelopmentOverlay>& t) {
        t.Field("panel", &DevelopmentOverlay::panel);
        t.Field("text", &DevelopmentOverlay::text);
        t.Field("refreshSeconds", &DevelopmentOverlay::refreshSeconds);
    }

    // Development builds only: builds the overlay from its template (hidden) unless one
    // exists. Nothing without the template.
    static DevelopmentOverlay* Install();

    void Toggle();
    bool IsShown() const;

    // The text the overlay shows, made from the services' public state.
    static std::string Report();

    void Update() override;
    unsigned UsedCallbacks() const override { return kUpdate; }

private:
    double nextRefresh_ = 0;
    float frameMs_ = 0;
};

}  // namespace zk
