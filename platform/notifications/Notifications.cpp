#include "platform/notifications/Notifications.h"

#include "engine/core/ProcessInstance.h"
#include "platform/notifications/DesktopNotifications.h"

namespace platform {

namespace {
std::shared_ptr<ILocalNotifications>& Installed() {
    return engine::ProcessInstance<std::shared_ptr<ILocalNotifications>, Notifications>::Get();
}
}  // namespace

ILocalNotifications& Notifications::Local() {
    if (!Installed()) Installed() = std::make_shared<DesktopNotifications>();
    return *Installed();
}

void Notifications::SetLocal(std::shared_ptr<ILocalNotifications> package) { Installed() = std::move(package); }

}  // namespace platform
