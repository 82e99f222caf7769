#include "framework/storage/BuildSettings.h"

#include <memory>

#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Reset.h"

namespace zk {

namespace {
std::unique_ptr<BuildSettings>& Cached() {
    static std::unique_ptr<BuildSettings> s;
    return s;
}
}  // namespace

const BuildSettings& BuildSettings::Instance() {
    auto& s = Cached();
    if (!s) {
        s = std::make_unique<BuildSettings>();
        engine::ResetRegistry::Add("zk::BuildSettings", [] { Cached().reset(); });
        auto json = engine::Resources::LoadJson("Settings/BuildSettings");
        if (!json) {
            engine::Log::Error(
                "BuildSettings: the settings asset Settings/BuildSettings is missing");
        } else {
            engine::ReadContext ctx;
            ctx.file = "Settings/BuildSettings";
            engine::FromJsonValue(*json, *s, &ctx);
        }
    }
    return *s;
}

}  // namespace zk
