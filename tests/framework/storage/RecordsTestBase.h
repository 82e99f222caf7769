#pragma once
// A clean process state per case for the record and storage tests: every static reset,
// a fresh temporary data folder, the preferences store reloaded from it, an empty log
// capture, a fake clock and a seeded random source.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Random.h"
#include "engine/core/Reset.h"

namespace zk::testing {

class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ResetRegistry::ResetAll();
        char tmpl[] = "/tmp/zk-records-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dataDir = tmpl;
        engine::Application::SetPersistentDataPath(dataDir.string());
        engine::PlayerPrefs::Reset();
        engine::Log::ClearCapture();
        engine::Clock::SetFake(engine::Clock::FromLocal({2026, 12, 22, 20, 45, 0}));
        engine::Random::Seed(12345);
    }
    void TearDown() override {
        engine::ResetRegistry::ResetAll();
        engine::PlayerPrefs::Reset();
        engine::Clock::ClearFake();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }
    // Simulates a restart: statics and the in-memory preferences are dropped, files stay.
    void Restart() {
        engine::ResetRegistry::ResetAll();
        engine::PlayerPrefs::Reset();
    }

    std::filesystem::path dataDir;
};

}  // namespace zk::testing
