/*
 * Sets the built-in overwrite rule for each common value type and provides the shared instance.
 */
#include "framework/storage/AutoOverwriteValueStore.h"

#include "engine/core/ProcessInstance.h"

namespace zk {

// Types other than these five have no default here, so Set throws for them until a checker is
// registered or passed in.
AutoOverwriteValueStore::AutoOverwriteValueStore(KeyValueStore& store) : keyValueStore(store) {
    SetDefaultChecker<int32_t>(OverwriteCheckers::IntGreater);
    SetDefaultChecker<int64_t>(OverwriteCheckers::LongGreater);
    SetDefaultChecker<float>(OverwriteCheckers::FloatGreater);
    SetDefaultChecker<double>(OverwriteCheckers::DoubleGreater);
    SetDefaultChecker<std::string>(OverwriteCheckers::StringNotSame);
}

AutoOverwriteValueStore& AutoOverwriteValueStore::Default() {
    return engine::ProcessInstance<AutoOverwriteValueStore>::Get(
        [] { return std::make_unique<AutoOverwriteValueStore>(KeyValueStore::Get("DefaultKVS")); });
}

}  // namespace zk
