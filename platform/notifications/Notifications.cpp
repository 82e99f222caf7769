/*
 * Gives access to the installed notification package, with a factory for DesktopNotifications as
 * the default and SetLocal to put another in its place.
 */
#include "platform/notifications/Notifications.h"

#include "engine/core/ProcessInstance.h"
#include "platform/notifications/DesktopNotifications.h"

namespace platform {

ILocalNotifications& Notifications::Local() {
    return engine::Installed<ILocalNotifications>::Get([] { return std::make_shared<DesktopNotifications>(); });
}

void Notifications::SetLocal(std::shared_ptr<ILocalNotifications> package) {
    engine::Installed<ILocalNotifications>::Install(std::move(package));
}

}  // namespace platform
