#pragma once
// How much the storage classes log. The "not found" and value-change messages appear only
// at Vorbose.
#include "engine/core/Log.h"

namespace zk {

using engine::LogLevel;

class StorageLogLevel {
public:
    // Default Info; reset with the other statics.
    static zk::LogLevel& LogLevel();
    static bool IsVorbose() { return LogLevel() == zk::LogLevel::Vorbose; }
};

}  // namespace zk
