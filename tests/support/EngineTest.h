#pragma once
// The fixture every engine-level test starts from: each case begins in a clean process
// state (statics reset, fresh world, temporary data folder, seeded random source, a fake
// wall clock and an empty log capture), with a headless host at 540 x 960.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "engine/content/Resources.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Random.h"
#include "engine/core/Reset.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/host/HeadlessHost.h"
#include "engine/host/ProcessState.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"

namespace engine::testing {

using engine::ResetProcessState;

// The centre of a UI element on screen, in pixels: where a tap on it lands.
inline Vec2 ScreenCentreOf(GameObject* go) {
    Vec3 c[4];
    go->GetComponent<RectTransform>()->GetWorldCorners(c);
    return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProcessState();
        char tmpl[] = "/tmp/zk-test-XXXXXX";
        char* d = mkdtemp(tmpl);
        ASSERT_NE(d, nullptr);
        dataDir = d;
        Application::SetPersistentDataPath(dataDir.string());
        // 2026-01-15 12:00:00 local time.
        Clock::SetFake(Clock::FromLocal({2026, 1, 15, 12, 0, 0}));
        host = std::make_unique<HeadlessHost>();
    }
    void TearDown() override {
        host.reset();
        ResetProcessState();
        Clock::ClearFake();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }

    std::filesystem::path dataDir;
    std::unique_ptr<HeadlessHost> host;
};

}  // namespace engine::testing
