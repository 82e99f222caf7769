/*
 * Hands out one process-wide level by reference, so assigning to the result changes what IsVorbose
 * answers.
 */
#include "framework/storage/StorageLogLevel.h"

#include <memory>

#include "engine/core/ProcessInstance.h"

namespace zk {

zk::LogLevel& StorageLogLevel::LogLevel() {
    return engine::ProcessInstance<zk::LogLevel, StorageLogLevel>::Get(
        [] { return std::make_unique<zk::LogLevel>(zk::LogLevel::Info); });
}

}  // namespace zk
