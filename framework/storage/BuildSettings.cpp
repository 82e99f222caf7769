/*
 * Fills one shared settings object from the packaged JSON asset on first use.
 */
#include "framework/storage/BuildSettings.h"

#include <memory>

#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/ProcessInstance.h"

namespace zk {

const BuildSettings& BuildSettings::Instance() {
    return engine::ProcessInstance<BuildSettings>::Get([] {
        auto s = std::make_unique<BuildSettings>();
        auto json = engine::Resources::LoadJson("Settings/BuildSettings");
        // A missing asset is logged, not thrown: the default-built object is still returned, so
        // callers get a valid reference and must cope with empty fields.
        if (!json) {
            engine::Log::Error(
                "BuildSettings: the settings asset Settings/BuildSettings is missing");
        } else {
            engine::ReadContext ctx;
            ctx.file = "Settings/BuildSettings";
            engine::FromJsonValue(*json, *s, &ctx);
        }
        return s;
    });
}

}  // namespace zk
