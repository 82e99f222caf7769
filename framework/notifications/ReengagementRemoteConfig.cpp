/*
 * Turns configuration text into notification objects and picks out those that can still be
 * scheduled.
 */
#include "framework/notifications/ReengagementRemoteConfig.h"

#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace zk {

std::shared_ptr<ReengagementRemoteConfig> ReengagementRemoteConfig::Parse(const std::string& text) {
    std::string err;
    auto j = engine::ParseJson(text, &err);
    if (!j || !j->is_object()) return nullptr;
    auto config = std::make_shared<ReengagementRemoteConfig>();
    engine::ReadContext ctx;
    ctx.file = "reengagement";
    engine::FromJsonValue(*j, *config, &ctx);
    config->SetSource(text, "");
    return config;
}

// The pointers lead into the notifications vector, so they hold only while this object lives and
// the vector is unchanged.
std::vector<ReengagementNotification*> ReengagementRemoteConfig::GetValidNotifications() {
    std::vector<ReengagementNotification*> out;
    for (auto& n : notifications)
        if (n.IsValid()) out.push_back(&n);
    return out;
}

}  // namespace zk
