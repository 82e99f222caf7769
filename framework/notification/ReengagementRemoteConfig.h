#pragma once
// The re-engagement configuration: {"notifications": [{"title", "body", "badge", "delay",
// "time", "repeat"}, ...]}, read from remote configuration under "reengagement" or from
// the manager's default JSON text.
#include <memory>
#include <string>
#include <vector>

#include "framework/notification/ReengagementNotification.h"

namespace zk {

class ReengagementRemoteConfig {
public:
    std::vector<ReengagementNotification> notifications;

    static void Reflect(engine::TypeTable<ReengagementRemoteConfig>& t) {
        t.Field("notifications", &ReengagementRemoteConfig::notifications);
    }
    // Nothing when the text is not a JSON object; members of the wrong type are logged
    // and read as empty.
    static std::shared_ptr<ReengagementRemoteConfig> Parse(const std::string& text);

    // The notifications whose members check out and whose first occurrence is still to
    // come, in array order.
    std::vector<ReengagementNotification*> GetValidNotifications();
    // The text the configuration was read from.
    const std::string& Json() const { return json; }

private:
    std::string json;
};

}  // namespace zk
