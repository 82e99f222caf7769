/*
 * Sends vibration requests through the manager and compares what reaches a simulated vibrator,
 * which records its calls. A request has to pass the main switch, which is stored in the
 * preferences, and then the flags for its kind. The return value and the recorded calls are
 * checked separately, because a request can be accepted and still not vibrate. Restart stands in
 * for a new process, so tests must fetch the manager again after it.
 */
#include <gtest/gtest.h>

#include "framework/storage/IOUtility.h"
#include "framework/vibration/VibrationManager.h"
#include "platform/vibration/VibrationSdks.h"
#include "tests/support/EngineTest.h"

namespace {

using platform::VibratorCall;
using zk::VibrationManager;
using Type = zk::VibrationManager::VibrationType;

class VibrationTest : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Install();
    }
    // Puts in a vibrator with no recorded calls, so counts after a Restart start from zero.
    void Install() {
        vibrator = std::make_shared<platform::SimulatedVibrator>();
        platform::VibrationSdks::SetSystem(vibrator);
    }
    // A new process: the preferences are read again from the data folder.
    void Restart() {
        // This drops the manager along with its flags: a flag switched off in one case is on again
        // in the next.
        engine::ResetRegistry::ResetAll();
        engine::PlayerPrefs::Reset();
        Install();
    }
    std::shared_ptr<platform::SimulatedVibrator> vibrator;
};

VibratorCall Buzz(int64_t ms) { return {"vibrate", {ms}, 0, false}; }
// Times in milliseconds alternate between pause and buzz, pause first, as on Android: {0, 15, 60,
// 15} buzzes at once for 15, rests 60 and buzzes 15 again. The -1 means no repeat.
VibratorCall Pattern(std::vector<int64_t> p) { return {"vibrate", std::move(p), -1, true}; }

TEST_F(VibrationTest, EachKindReachesTheVibratorAsItsDurationOrPattern) {
    struct Case {
        Type type;
        VibratorCall call;
    } cases[] = {
        {Type::SelectionChange, Buzz(15)},
        {Type::ImpactLight, Buzz(20)},
        {Type::ImpactMedium, Buzz(30)},
        {Type::ImpactHeavy, Buzz(40)},
        {Type::NotificationSuccess, Pattern({0, 15, 60, 15})},
        {Type::NotificationWarning, Pattern({0, 15, 120, 15})},
        {Type::NotificationFailure, Pattern({0, 15, 50, 15, 50, 20})},
        {Type::EngineVibrate, {"engineVibrate", {}, 0, false}},
    };
    auto& m = VibrationManager::Instance();
    // With the main switch off every kind would be refused, so there is no point in going on.
    ASSERT_TRUE(m.Enable());
    for (auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        vibrator->Clear();
        EXPECT_TRUE(m.Vibrate(c.type));
        // Comparing the whole list also catches a second call for the same request.
        EXPECT_EQ(vibrator->Calls(), std::vector<VibratorCall>{c.call});
    }
    vibrator->Clear();
    // The kinds run from 0 to 7, so 8 and -1 are the nearest values outside; both are refused
    // without reaching the vibrator.
    EXPECT_FALSE(m.Vibrate(static_cast<Type>(8)));
    EXPECT_FALSE(m.Vibrate(static_cast<Type>(-1)));
    EXPECT_TRUE(vibrator->Calls().empty());
}

TEST_F(VibrationTest, PerKindFlags) {
    struct Case {
        const char* name;
        bool VibrationManager::*flag;  // switched off; null: every flag off
        Type type;
        // What Vibrate returns, while the next field says whether the vibrator was called. They
        // differ when a notification's own flag is off but another notification flag is on.
        bool accepted;
        bool vibrates;
    } cases[] = {
        {"selection off", &VibrationManager::selectionChange, Type::SelectionChange, false, false},
        {"light off", &VibrationManager::impactLight, Type::ImpactLight, false, false},
        {"medium off", &VibrationManager::impactMedium, Type::ImpactMedium, false, false},
        {"heavy off", &VibrationManager::impactHeavy, Type::ImpactHeavy, false, false},
        {"light off leaves heavy", &VibrationManager::impactLight, Type::ImpactHeavy, true, true},
        // Another notification flag lets the request through, but its own flag stops it.
        {"warning off", &VibrationManager::notificationWarning, Type::NotificationWarning, true, false},
        {"warning off leaves success", &VibrationManager::notificationWarning,
         Type::NotificationSuccess, true, true},
        {"failure off", &VibrationManager::notificationFailure, Type::NotificationFailure, true, false},
        {"all off: notification", nullptr, Type::NotificationSuccess, false, false},
        {"all off: selection", nullptr, Type::SelectionChange, false, false},
        {"all off: engine vibration", nullptr, Type::EngineVibrate, true, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        auto& m = VibrationManager::Instance();
        if (c.flag) {
            m.*c.flag = false;
        } else {
            // Seven flags for eight kinds: EngineVibrate has none, so it still vibrates with all
            // of these off.
            for (auto f : {&VibrationManager::selectionChange, &VibrationManager::impactLight,
                           &VibrationManager::impactMedium, &VibrationManager::impactHeavy,
                           &VibrationManager::notificationSuccess,
                           &VibrationManager::notificationWarning,
                           &VibrationManager::notificationFailure})
                m.*f = false;
        }
        EXPECT_EQ(m.Vibrate(c.type), c.accepted);
        EXPECT_EQ(vibrator->Calls().size(), c.vibrates ? 1u : 0u);
    }
}

TEST_F(VibrationTest, DefaultOffRefusesEveryKindUntilSwitchedOn) {
    auto m = VibrationManager::Load();
    // Must be set before Init, which takes the default when no switch has been stored, as here.
    m->enableDefault = false;
    m->Init();
    EXPECT_FALSE(m->Enable());
    for (int t = 0; t <= 7; ++t) EXPECT_FALSE(m->Vibrate(static_cast<Type>(t))) << t;
    EXPECT_TRUE(vibrator->Calls().empty());
    m->SetEnable(true);
    for (int t = 0; t <= 7; ++t) EXPECT_TRUE(m->Vibrate(static_cast<Type>(t))) << t;
    // One call per kind, a pattern counting as one, and none left over from the refused round.
    EXPECT_EQ(vibrator->Calls().size(), 8u);
}

TEST_F(VibrationTest, SwitchSurvivesARestart) {
    VibrationManager::Instance().SetEnable(false);
    // No flag can stop this kind, so the refusal comes from the main switch.
    EXPECT_FALSE(VibrationManager::Instance().Vibrate(Type::EngineVibrate));
    Restart();
    // The stored switch wins over the default (true in the asset).
    EXPECT_FALSE(VibrationManager::Instance().Enable());
    EXPECT_FALSE(VibrationManager::Instance().Vibrate(Type::ImpactLight));
    VibrationManager::Instance().SetEnable(true);
    Restart();
    EXPECT_TRUE(VibrationManager::Instance().Enable());
    EXPECT_TRUE(zk::EncryptedPrefs::HasEncryptedKey(VibrationManager::VibrationKey));
    EXPECT_TRUE(VibrationManager::Instance().Vibrate(Type::ImpactLight));
    // The second Restart brought a new vibrator, so only the request just above is counted.
    EXPECT_EQ(vibrator->Calls().size(), 1u);
}

}  // namespace
