#include "framework/storage/AutoOverwriteValueStore.h"

#include "engine/core/Reset.h"

namespace zk {

namespace {
std::unique_ptr<AutoOverwriteValueStore>& DefaultStore() {
    static std::unique_ptr<AutoOverwriteValueStore> s;
    return s;
}
}  // namespace

AutoOverwriteValueStore::AutoOverwriteValueStore(KeyValueStore& store) : keyValueStore(store) {
    SetDefaultChecker<int32_t>(OverwriteCheckers::IntGreater);
    SetDefaultChecker<int64_t>(OverwriteCheckers::LongGreater);
    SetDefaultChecker<float>(OverwriteCheckers::FloatGreater);
    SetDefaultChecker<double>(OverwriteCheckers::DoubleGreater);
    SetDefaultChecker<std::string>(OverwriteCheckers::StringNotSame);
}

AutoOverwriteValueStore& AutoOverwriteValueStore::Default() {
    auto& s = DefaultStore();
    if (!s) {
        s = std::make_unique<AutoOverwriteValueStore>(KeyValueStore::Get("DefaultKVS"));
        engine::ResetRegistry::Add("zk::AutoOverwriteValueStore::Default",
                                   [] { DefaultStore().reset(); });
    }
    return *s;
}

}  // namespace zk
