/*
 * Forwards to the engine's Installed holder for the notification service, passing a factory for
 * DesktopNotifications as the default and handing over an installed package by move.
 */
#include "platform/notifications/NotificationsSdks.h"

#include "engine/core/ProcessInstance.h"
#include "platform/notifications/DesktopNotifications.h"

namespace platform {

ILocalNotifications& NotificationsSdks::Local() {
    return engine::Installed<ILocalNotifications>::Get([] { return std::make_shared<DesktopNotifications>(); });
}

void NotificationsSdks::SetLocal(std::shared_ptr<ILocalNotifications> package) {
    engine::Installed<ILocalNotifications>::Install(std::move(package));
}

}  // namespace platform
