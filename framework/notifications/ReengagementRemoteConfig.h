#pragma once
// The re-engagement configuration: {"notifications": [{"title", "body", "badge", "delay",
// "time", "repeat"}, ...]}, read from remote configuration under "reengagement" or from
// the manager's default JSON text.
#include <memory>
#include <string>
#include <vector>

#include "framework/notifications/ReengagementNotification.h"
#include "framework/remoteconfig/RemoteConfigJson.h"

namespace zk {

class ReengagementRemoteConfig : public RemoteConfigJson {
public:
    ReengagementRemoteConfig() = default;

    std::vector<ReengagementNotification> notifications;

    static void Reflect(engine::TypeTable<ReengagementRemoteConfig>& t) {
        t.Base<RemoteConfigJson>();
        t.Field("notifications", &ReengagementRemoteConfig::notifications);
    }
    // Reads the authored default text. Nothing when it is not a JSON object; members of the
    // wrong type are logged and read as empty.
    static std::shared_ptr<ReengagementRemoteConfig> Parse(const std::string& text);

    // The notifications whose members check out and whose first occurrence is still to
    // come, in array order.
    std::vector<ReengagementNotification*> GetValidNotifications();
};

}  // namespace zk
