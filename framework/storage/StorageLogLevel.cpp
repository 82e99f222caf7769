#include "framework/storage/StorageLogLevel.h"

#include "engine/core/Reset.h"

namespace zk {

zk::LogLevel& StorageLogLevel::LogLevel() {
    static zk::LogLevel level = zk::LogLevel::Info;
    static bool registered = false;
    if (!registered) {
        registered = true;
        // The registry forgets its entries when it runs them, so register again afterwards.
        engine::ResetRegistry::Add("zk::StorageLogLevel", [] {
            level = zk::LogLevel::Info;
            registered = false;
        });
    }
    return level;
}

}  // namespace zk
