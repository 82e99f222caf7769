#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/vibration/DesktopVibrator.h"
#include "tests/support/EngineTest.h"

namespace {

class DesktopVibratorTest : public engine::testing::EngineTest {};

// Without a game controller the stand-in says once that it cannot vibrate, whatever is asked.
TEST_F(DesktopVibratorTest, WithoutAControllerLogsOnceThatItCannotVibrate) {
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    platform::DesktopVibrator v;
    if (v.HasVibrator()) GTEST_SKIP() << "a game controller with rumble is connected";
    v.Vibrate(20);
    v.Vibrate({0, 15, 60, 15}, -1);
    v.Vibrate({0, 15, 60, 15}, 0);
    v.Vibrate();
    v.EngineVibrate();
    v.Cancel();
    size_t n = 0;
    for (auto& e : engine::Log::Captured())
        if (e.text == platform::DesktopVibrator::CannotVibrateLog) ++n;
    EXPECT_EQ(n, 1u);
}

// A headless run's vibrator looks for no controller: SDL's controller support is not
// started, and the first call says once that nothing vibrates.
TEST_F(DesktopVibratorTest, WithoutControllersNothingIsStartedOrRumbled) {
    const bool startedBefore = SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0;
    platform::DesktopVibrator v(platform::DesktopVibrator::Controllers::None);
    EXPECT_FALSE(v.HasVibrator());
    v.Vibrate(20);
    v.Vibrate({0, 15, 60, 15}, 0);
    v.EngineVibrate();
    v.Cancel();
    if (!startedBefore) {
        EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    }
    size_t headless = 0, cannot = 0;
    for (auto& e : engine::Log::Captured()) {
        headless += e.text == platform::DesktopVibrator::HeadlessLog;
        cannot += e.text == platform::DesktopVibrator::CannotVibrateLog;
    }
    EXPECT_EQ(headless, 1u);
    EXPECT_EQ(cannot, 0u);
}

}  // namespace
