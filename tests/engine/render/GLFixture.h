#pragma once
// GL tests render offscreen (SDL's offscreen driver or any display there is) and skip
// cleanly when this machine cannot give a GL 3.3 context.
#include <memory>
#include <string>

#include "engine/render/RenderTypes.h"
#include "engine/render/Renderer.h"
#include "tests/support/EngineTest.h"

namespace engine::testing {

class GLTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterRenderTypes();
        std::string err;
        gl = OffscreenRenderer::Create(540, 960, &err, 1);
        if (!gl) GTEST_SKIP() << "no OpenGL 3.3 context: " << err;
    }
    void TearDown() override {
        gl.reset();
        EngineTest::TearDown();
    }
    // Renders the current world and returns the pixel at (x, y), origin bottom-left.
    Color PixelAt(const std::vector<uint8_t>& px, int x, int y) const {
        size_t i = (static_cast<size_t>(y) * static_cast<size_t>(gl->width()) + static_cast<size_t>(x)) * 4;
        return {px[i] / 255.0f, px[i + 1] / 255.0f, px[i + 2] / 255.0f, px[i + 3] / 255.0f};
    }
    std::unique_ptr<OffscreenRenderer> gl;
};

}  // namespace engine::testing
