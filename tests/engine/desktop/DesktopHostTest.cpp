// The desktop host on SDL's offscreen video driver (no display needed): the real loop,
// SDL events mapped to input and application status, and the screenshot it writes.
#include <SDL.h>
#include <stdlib.h>

#include <string>

#include "engine/desktop/DesktopHost.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Texture.h"
#include "engine/ui/UITypes.h"
#include "tests/support/EngineTest.h"

namespace engine::testing {
namespace {

// Records what the loop delivers; sends the window's close request on its third frame.
class Probe : public Component {
public:
    static inline std::vector<std::string> log;
    static inline Vec3 mouse;
    int frames = 0;
    void Update() override {
        ++frames;
        if (Input::GetKeyDown(KeyCode::Escape)) log.push_back("escape");
        if (Input::GetMouseButtonDown(0)) {
            log.push_back("press");
            mouse = Input::mousePosition();
        }
        if (frames == 3) {
            SDL_Event q{};
            q.type = SDL_QUIT;
            SDL_PushEvent(&q);
        }
    }
    void OnApplicationPause(bool p) override { log.push_back(p ? "pause" : "resume"); }
    void OnApplicationQuit() override { log.push_back("quit"); }
};

class DesktopHostTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        RegisterRenderTypes();
        RegisterUITypes();
        ComponentRegistry::Register<Probe>();
        Probe::log.clear();
    }
    void TearDown() override {
        host_.reset();
        EngineTest::TearDown();
    }
    bool Open(DesktopHost::Options o) {
        host_ = std::make_unique<DesktopHost>(o);
        std::string err;
        if (!host_->Open(&err)) {
            reason_ = err;
            return false;
        }
        return true;
    }
    std::unique_ptr<DesktopHost> host_;
    std::string reason_;
};

TEST_F(DesktopHostTest, EventsBecomeInputPauseAndQuit) {
    DesktopHost::Options o;
    o.width = 200;
    o.height = 300;
    if (!Open(o)) GTEST_SKIP() << reason_;
    EXPECT_EQ(Screen::width(), 200);
    EXPECT_EQ(Screen::height(), 300);
    auto loadScene = [] {
        GameObject::Create("Probe")->AddComponent<Probe>();
        return true;
    };
    // Queued before the first frame: a key, a click at window (50, 100), focus out and in.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 50;
    e.button.y = 100;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&e);
    EXPECT_EQ(host_->Run(loadScene), 0);
    EXPECT_EQ(Probe::log, (std::vector<std::string>{"pause", "resume", "escape", "press", "quit"}));
    // Window y grows downwards; input y grows upwards from the bottom.
    EXPECT_NEAR(Probe::mouse.x, 50, 1e-3f);
    EXPECT_NEAR(Probe::mouse.y, 200, 1e-3f);
    EXPECT_GT(host_->startupMilliseconds(), 0);
}

TEST_F(DesktopHostTest, ScreenshotAfterFramesShowsTheScene) {
    DesktopHost::Options o;
    o.width = 120;
    o.height = 160;
    o.frames = 2;
    o.screenshot = (dataDir / "shot.png").string();
    if (!Open(o)) GTEST_SKIP() << reason_;
    Resources::SetOverride("Scenes/Shot", R"({"type": "Scene", "objects": [
      {"name": "Cam", "components": [{"type": "Camera", "backgroundColor": "#0000ffff"}]},
      {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
        {"name": "Bar", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0],
          "pivot": [0.5, 0], "sizeDelta": [0, 40]}, {"type": "Image", "color": "#ff0000ff"}]}]}]})");
    EXPECT_EQ(host_->Run([] { return World::Current().LoadScene("Scenes/Shot"); }), 0);
    auto png = Texture::LoadFile(o.screenshot);
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(png->width, 120);
    Color bar = png->GetPixel(60, 10), sky = png->GetPixel(60, 120);
    EXPECT_GT(bar.r, 0.9f);
    EXPECT_LT(bar.b, 0.1f);
    EXPECT_GT(sky.b, 0.9f);
    EXPECT_LT(sky.r, 0.1f);
}

// Without a session bus the host keeps SDL from launching one, but only while SDL starts:
// the environment afterwards is as it was, so later bus users (notifications) see no
// made-up address, and a given address is never touched.
TEST_F(DesktopHostTest, SessionBusAddressIsAsItWasAfterOpen) {
    // Puts a variable back as the test found it, also when the test stops early.
    struct Restore {
        const char* name;
        bool had;
        std::string value;
        explicit Restore(const char* n) : name(n), had(getenv(n) != nullptr), value(had ? getenv(n) : "") {}
        ~Restore() { had ? setenv(name, value.c_str(), 1) : unsetenv(name); }
    } address("DBUS_SESSION_BUS_ADDRESS"), runtime("XDG_RUNTIME_DIR");
    setenv("XDG_RUNTIME_DIR", dataDir.c_str(), 1);  // no bus socket there
    for (const char* given : {static_cast<const char*>(nullptr), "unix:path=/nonexistent/bus"}) {
        SCOPED_TRACE(given ? given : "no address");
        if (given) setenv("DBUS_SESSION_BUS_ADDRESS", given, 1);
        else unsetenv("DBUS_SESSION_BUS_ADDRESS");
        DesktopHost::Options o;
        o.width = 64;
        o.height = 64;
        bool opened = Open(o);
        const char* now = getenv("DBUS_SESSION_BUS_ADDRESS");
        if (given) EXPECT_STREQ(now, given);
        else EXPECT_EQ(now, nullptr);
        host_.reset();
        if (!opened) GTEST_SKIP() << reason_;
    }
}

TEST(NoOpenGL, MessageSaysWhyAndHowToRunHeadless) {
    std::string m = NoOpenGLMessage("GLX not available");
    EXPECT_NE(m.find("OpenGL 3.3"), std::string::npos);
    EXPECT_NE(m.find("GLX not available"), std::string::npos);
    EXPECT_NE(m.find("--headless"), std::string::npos);
}

}  // namespace
// A window on a driver that shows nothing is refused unless that driver was asked for, or
// only a screenshot is wanted.
TEST(UnseenWindow, RefusedOnlyWhenSDLFellBackToADriverThatShowsNothing) {
    struct Case {
        const char* driver;
        const char* requested;
        bool screenshot;
        bool refused;
    };
    const Case cases[] = {{"x11", nullptr, false, false},       {"wayland", nullptr, false, false},
                          {"offscreen", nullptr, false, true},  {"dummy", "", false, true},
                          {"offscreen", "offscreen", false, false}, {"offscreen", nullptr, true, false}};
    for (const Case& c : cases) {
        std::string m = UnseenWindowMessage(c.driver, c.requested, c.screenshot);
        EXPECT_EQ(!m.empty(), c.refused) << c.driver;
        if (c.refused) {
            EXPECT_NE(m.find("--headless"), std::string::npos);
        }
    }
}

}  // namespace engine::testing
