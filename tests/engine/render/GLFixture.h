#pragma once
// GL tests render offscreen (SDL's offscreen driver or any display there is) and skip
// cleanly when this machine cannot give a GL 3.3 context. OffscreenGL<Fixture> adds a
// 540x960 renderer to any fixture; GLTest is it over the plain engine fixture.
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/render/RenderTypes.h"
#include "engine/render/Renderer.h"
#include "engine/scene/World.h"
#include "tests/support/EngineTest.h"

namespace engine::testing {

template <class Fixture>
class OffscreenGL : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        RegisterRenderTypes();
        std::string err;
        gl = OffscreenRenderer::Create(540, 960, &err, 1);
        if (!gl) GTEST_SKIP() << "no OpenGL 3.3 context: " << err;
    }
    void TearDown() override {
        if (renderingEachFrame_) World::Current().SetRenderCallback({});
        gl.reset();
        Fixture::TearDown();
    }
    // Every frame the host runs draws the current world.
    void RenderEachFrame() {
        World::Current().SetRenderCallback([this] { gl->Render(); });
        renderingEachFrame_ = true;
    }
    // The pixel at (x, y) of a frame read back, origin bottom-left.
    Color PixelAt(const std::vector<uint8_t>& px, int x, int y) const {
        size_t i = (static_cast<size_t>(y) * static_cast<size_t>(gl->width()) + static_cast<size_t>(x)) * 4;
        return {px[i] / 255.0f, px[i + 1] / 255.0f, px[i + 2] / 255.0f, px[i + 3] / 255.0f};
    }
    // The last frame; with ZK_SCREENSHOT_DIR set also written there as NAME.png.
    std::vector<uint8_t> ReadFrame(const std::string& name) {
        auto px = gl->ReadPixels();
        if (const char* out = std::getenv("ZK_SCREENSHOT_DIR")) gl->SavePng(std::string(out) + "/" + name + ".png");
        return px;
    }
    std::unique_ptr<OffscreenRenderer> gl;

private:
    bool renderingEachFrame_ = false;
};

class GLTest : public OffscreenGL<EngineTest> {};

}  // namespace engine::testing
