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

}  // namespace
