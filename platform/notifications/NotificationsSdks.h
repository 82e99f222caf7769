#pragma once
// Where the framework finds the local-notification package. By default the desktop one;
// tests install a SimulatedNotifications.
#include <memory>

#include "platform/notifications/LocalNotifications.h"

namespace platform {

class NotificationsSdks {
public:
    static ILocalNotifications& Local();
    static void SetLocal(std::shared_ptr<ILocalNotifications> package);
};

}  // namespace platform
