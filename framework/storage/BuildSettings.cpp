/*
 * Reads the settings asset into one shared object and offers two ways to reach it. Instance
 * accepts a missing asset and leaves the fields empty, while ForKeys goes through Instance and
 * refuses to continue without the asset.
 */
#include "framework/storage/BuildSettings.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/ProcessInstance.h"

namespace zk {

const BuildSettings& BuildSettings::Instance() {
    return engine::ProcessInstance<BuildSettings>::Get([] {
        auto s = std::make_unique<BuildSettings>();
        auto json = engine::Resources::LoadJson("Settings/BuildSettings");
        if (!json) {
            engine::Log::Error(
                "BuildSettings: the settings asset Settings/BuildSettings is missing");
        } else {
            // Set before the fields are read: it says that the asset was loaded, not that each
            // field has a value.
            s->found = true;
            engine::ReadContext ctx;
            ctx.file = "Settings/BuildSettings";
            ctx.warnUnknownFields = true;
            engine::FromJsonValue(*json, *s, &ctx);
        }
        return s;
    });
}

const BuildSettings& BuildSettings::ForKeys(const char* user) {
    const BuildSettings& s = Instance();
    // Only the asset's presence is checked here; a salt that is too short is refused later by
    // Enc's constructor.
    if (!s.found)
        throw std::runtime_error(std::string(user) + ": the settings asset Settings/BuildSettings (" +
                                 engine::Resources::FileFor("Settings/BuildSettings").string() +
                                 ") is missing; it holds the keys the records are encrypted with");
    return s;
}

}  // namespace zk
