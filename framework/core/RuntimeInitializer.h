#pragma once
// The framework's one start-up entry: runs once, before the first scene loads, so consent
// (and with it ads, analytics and the remote-config fetch) and the launch count are settled
// before any game component starts. Register() hands it to the engine.
namespace zk {

class RuntimeInitializer {
public:
    static void InitializeBeforeSceneLoad();
    // Registers InitializeBeforeSceneLoad as the engine's before-first-scene hook.
    static void Register();
};

}  // namespace zk
