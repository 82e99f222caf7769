// Game content with every real component type registered: the input is a scene (with
// "objects") or a template tree, built and then run for a few physics steps, so authored
// values reach the physics, rope, rendering, UI and game components that consume them.
#include <memory>
#include <string>

#include "engine/content/Template.h"
#include "engine/core/Time.h"
#include "engine/host/HeadlessHost.h"
#include "fuzz/FuzzSupport.h"
#include "game/app/GameApp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FreshInput();
    game::RegisterGameTypes();
    std::string text = fuzz::Text(data, size);
    engine::Resources::SetOverride("Fuzz/Self", text);
    auto json = engine::ParseJson(text);
    if (!json) return 0;
    {
        engine::HeadlessHost host;
        host.SetFrameDelta(engine::Time::FixedDeltaTime);
        if (json->is_object() && json->contains("objects"))
            engine::BuildScene(*json, "Fuzz/Scene.json");
        else if (json->is_object() && json->contains("root"))  // a template asset file
            engine::BuildObjectTree((*json)["root"], "Fuzz/Template.json", nullptr);
        else
            engine::BuildObjectTree(*json, "Fuzz/Template.json", nullptr);
        host.RunFrames(5);
    }
    fuzz::ResetProcessState();
    return 0;
}
