#pragma once
// The framework's one start-up entry, run by the engine once before the first scene loads:
// consent (which starts ads, analytics and the remote-config A/B-test fetch when consent
// allows), then the re-engagement notifications and cross-promotion when their settings
// assets exist, the achievements, and last the launch count, so every game component
// starts with those settled.
//
//   zk::RuntimeInitializer::Register();   // once, from the application's main
//
// A step that fails is logged with its name and the later steps still run: a failing
// consent flow must not cost the launch its login count.
#include <functional>
#include <string>
#include <vector>

namespace zk {

class RuntimeInitializer {
public:
    struct Step {
        std::string name;
        std::function<void()> run;
    };

    // Registers InitializeBeforeSceneLoad as the engine's before-first-scene hook.
    static void Register();
    static void InitializeBeforeSceneLoad();

    // The steps in the order they run.
    static std::vector<Step> Steps();
    // Runs the steps in order; each one's error is logged with its name.
    static void Run(const std::vector<Step>& steps);
};

}  // namespace zk
