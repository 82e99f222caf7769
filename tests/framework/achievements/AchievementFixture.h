#pragma once
// The engine fixture with simulated analytics, authored settings assets served from text,
// and restarts that reload the preferences file (as a new launch does).
#include <map>
#include <memory>
#include <string>

#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "framework/storage/BuildSettings.h"
#include "framework/storage/Enc.h"
#include "platform/analytics/AnalyticsSdks.h"
#include "tests/support/EngineTest.h"

namespace zk::testing {

class AchievementFixture : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        sims = std::make_unique<platform::SimulatedAnalytics>();
    }
    void TearDown() override {
        sims.reset();
        EngineTest::TearDown();
    }
    // Served as content/Resources/<path>.json until the test ends (also across restarts).
    void Asset(const std::string& path, const std::string& json) {
        assets[path] = json;
        engine::Resources::SetOverride(path, json);
    }
    void Restart() {
        engine::ResetRegistry::ResetAll();
        engine::PlayerPrefs::Reset();
        for (auto& [p, j] : assets) engine::Resources::SetOverride(p, j);
        engine::Log::ClearCapture();  // what the new launch logs
        sims = std::make_unique<platform::SimulatedAnalytics>();
    }
    // How many log lines contain text.
    static int LogCount(const std::string& text) {
        int n = 0;
        for (auto& e : engine::Log::Captured())
            if (e.text.find(text) != std::string::npos) ++n;
        return n;
    }
    zk::Enc Reader() {
        const auto& s = zk::BuildSettings::Instance();
        return zk::Enc(s.prefsPassword, s.prefsSalt);
    }
    // The decrypted JSON stored under an encrypted preferences key; empty when absent.
    std::string Stored(const std::string& key) {
        auto raw = engine::PlayerPrefs::GetString(Reader().EncryptString(key), "");
        return raw.empty() ? "" : Reader().DecryptString(raw);
    }
    void StoreRaw(const std::string& key, const std::string& encryptedValue) {
        engine::PlayerPrefs::SetString(Reader().EncryptString(key), encryptedValue);
        engine::PlayerPrefs::Save();
    }

    std::map<std::string, std::string> assets;
    std::unique_ptr<platform::SimulatedAnalytics> sims;
};

}  // namespace zk::testing
