// Frame time of a game-sized scene under whatever GL the machine has (Mesa's llvmpipe in
// CI): 50 lit meshes, a rope tube of 480 particles and a UI screen of 30 widgets at
// 540 x 960; and the desktop host's start-up to its first presented frame.
//   render_bench --benchmark_filter=Frame
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "engine/desktop/DesktopHost.h"
#include "engine/host/HeadlessHost.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Renderer.h"
#include "engine/rope/Rope.h"
#include "engine/rope/RopeModule.h"
#include "engine/scene/World.h"
#include "engine/ui/UITypes.h"

namespace {

// Measures rendering on a scene written as JSON text, and the start-up of the desktop host.
// SceneJson builds the text and Fixture registers it, with small generated assets, as resources
// before loading it into a headless host with an offscreen renderer. BM_Frame then times whole
// frames and BM_DrawOnly the drawing by itself. BM_HostStartupToFirstFrame uses no Fixture and
// loads the demo scene in a real desktop host. The benchmarks share the current world and the
// resource overrides, so each resets the world before it starts.
std::string SceneJson() {
    std::string objects = R"(
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 9, -11], "rotation": [38, 0, 0],
   "components": [{"type": "Camera", "fieldOfView": 50, "backgroundColor": "#4fb0ffff", "backgroundBottomColor": "#cfeaffff", "fogStart": 16, "fogEnd": 45}]},
  {"name": "Light", "rotation": [50, -35, 0], "components": [{"type": "Light", "shadowStrength": 0.2}]},
  {"name": "Ground", "components": [{"type": "MeshRenderer", "mesh": "B/Ground", "color": "#ffd59eff", "castShadows": false}]},)";
    const char* meshes[] = {"B/Capsule", "B/Box", "B/Sphere", "B/Cylinder"};
    // 49 meshes, which with the ground make 50.
    for (int i = 0; i < 49; ++i) {
        // A 7 by 7 grid 1.5 units apart: i 0 is at x -4.5, z -2 and i 48 at x 4.5, z 7.
        float x = static_cast<float>(i % 7) * 1.5f - 4.5f, z = static_cast<float>(i / 7) * 1.5f - 2;
        // Each entry ends in a comma because the rope and the canvas still follow.
        objects += R"({"name": "M)" + std::to_string(i) + R"(", "position": [)" + std::to_string(x) + ", 0.6, " + std::to_string(z) +
                   R"(], "scale": 0.6, "components": [{"type": "MeshRenderer", "mesh": ")" + meshes[i % 4] + R"(", "color": "#ff7a66ff"}]},)";
    }
    // A zig-zag rope of about 480 particles (48 units at 0.1 per element).
    objects += R"({"name": "Rope Solver", "components": [{"type": "RopeSolver", "gravity": [0, 0, 0]},
       {"type": "Rope", "resolution": 0.1, "particleCapacity": 512, "path": [[-5, 0.3, -3], [5, 0.3, -2], [-5, 0.3, -1], [5, 0.3, 0], [-5, 0.3, 1], [3.3, 0.3, 2]]},
       {"type": "ExtrudedRopeRenderer", "thickness": 0.12}]},)";
    objects += R"({"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
       {"type": "CanvasScaler", "referenceResolution": [1080, 1920]}], "children": [)";
    // Ten rows, each with a background, a label and a button, make the 30 widgets.
    for (int i = 0; i < 10; ++i) {
        // Rows are 170 apart and 150 high, leaving a gap of 20. Row 0 is at -80 and row 9 at
        // -1610.
        std::string y = std::to_string(-80 - i * 170);
        objects += R"({"name": "Row)" + std::to_string(i) + R"(", "components": [{"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
            "anchoredPosition": [0, )" + y + R"(], "sizeDelta": [900, 150]}, {"type": "Image", "sprite": "B/Rounded", "imageType": 1, "color": "#ffffffdd"}],
          "children": [
            {"name": "Label", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0.6, 1], "sizeDelta": [0, 0]},
              {"type": "Text", "text": "Achievement )" + std::to_string(i) + R"(", "fontSize": 48, "bold": true, "alignment": 4, "color": "#2d3a5aff"}]},
            {"name": "Go", "components": [{"type": "RectTransform", "anchorMin": [0.65, 0.15], "anchorMax": [0.95, 0.85], "sizeDelta": [0, 0]},
              {"type": "Image", "sprite": "B/Rounded", "imageType": 1, "color": "#4cd07dff"}, {"type": "Button"}]}]})";
        // JSON allows no comma after the last element.
        objects += i < 9 ? "," : "";
    }
    objects += "]}";
    return R"({"type": "Scene", "objects": [)" + objects + "]}";
}

// Owns the host and the renderer for one benchmark call. Use them only after Build has returned
// true; otherwise error holds the reason.
struct Fixture {
    std::unique_ptr<engine::HeadlessHost> host;
    std::unique_ptr<engine::OffscreenRenderer> gl;
    std::string error;
    bool Build(int samples) {
        // The library may call a benchmark function several times with different iteration counts,
        // so whatever an earlier call left behind is cleared first.
        engine::World::ResetCurrent();
        engine::Resources::UnloadAll();
        engine::Log::SetStderr(false);
        // The scene text names its components by type, so the types are registered before it is
        // loaded.
        engine::RegisterRenderTypes();
        engine::RegisterUITypes();
        engine::RegisterPhysicsTypes();
        engine::RegisterRopeTypes();
        // The overrides supply the "B/" assets that the scene refers to, so these need no content
        // files.
        engine::Resources::SetOverride("B/Capsule", R"({"type": "Mesh", "primitive": "Capsule"})");
        engine::Resources::SetOverride("B/Box", R"({"type": "Mesh", "primitive": "Box"})");
        engine::Resources::SetOverride("B/Sphere", R"({"type": "Mesh", "primitive": "Sphere"})");
        engine::Resources::SetOverride("B/Cylinder", R"({"type": "Mesh", "primitive": "Cylinder"})");
        engine::Resources::SetOverride("B/Ground", R"({"type": "Mesh", "primitive": "Plane", "size": [60, 60]})");
        engine::Resources::SetOverride("B/RoundedTex", R"({"type": "Texture", "generator": "roundedRect", "size": 96, "radius": 40})");
        // Borders of 40 on a 96 pixel texture match its corner radius and leave a middle of 16
        // pixels.
        engine::Resources::SetOverride("B/Rounded", R"({"type": "Sprite", "texture": "B/RoundedTex", "border": [40, 40, 40, 40]})");
        engine::Resources::SetOverride("Scenes/Bench", SceneJson());
        host = std::make_unique<engine::HeadlessHost>();
        gl = engine::OffscreenRenderer::Create(540, 960, &error, samples);
        if (!gl) return false;
        // Captures this, so the Fixture must stay where it is while the callback is set.
        engine::World::Current().SetRenderCallback([this] { gl->Render(); });
        if (!host->LoadScene("Scenes/Bench")) {
            error = "bench scene did not load";
            return false;
        }
        // Two frames before timing, so that one-time work such as first uploads is less likely to
        // be counted.
        host->RunFrames(2);
        return true;
    }
    // The callback goes first because it uses gl, and the renderer is released before the host.
    // This also runs after a failed Build, when gl may be null.
    ~Fixture() {
        engine::World::Current().SetRenderCallback({});
        gl.reset();
        host.reset();
        engine::World::ResetCurrent();
    }
};

// One whole frame: the loop (physics, rope, layout) plus drawing, finished on the GPU.
void BM_Frame(benchmark::State& state) {
    Fixture f;
    if (!f.Build(static_cast<int>(state.range(0)))) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    // Looked up once, outside the timed loop. front() relies on the scene containing a rope, which
    // SceneJson provides.
    auto* rope = engine::World::Current().FindComponents<engine::Rope>(false).front();
    for (auto _ : state) {
        f.host->RunFrame();
        // Waits until the GL commands are complete; otherwise the time could cover little more
        // than queueing them.
        glFinish();
    }
    // Both counters describe the scene as the last frame left it.
    state.counters["particles"] = rope->activeParticleCount();
    state.counters["draws"] = f.gl->renderer().stats().drawCalls;
}
// Runs with 4 samples per pixel and with 1. Wall time also counts the waiting in glFinish, which
// CPU time could miss.
BENCHMARK(BM_Frame)->Arg(4)->Arg(1)->ArgName("msaa")->Unit(benchmark::kMillisecond)->UseRealTime();

// Drawing alone (no simulation step): what the renderer itself costs per frame.
void BM_DrawOnly(benchmark::State& state) {
    Fixture f;
    if (!f.Build(static_cast<int>(state.range(0)))) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    for (auto _ : state) {
        // Called directly, without the host, so the scene stays as Build's two frames left it.
        f.gl->Render();
        glFinish();
    }
    // Set ZK_BENCH_SHOT to a file name to get a PNG of what was drawn; it is saved after the timed
    // loop.
    if (const char* out = std::getenv("ZK_BENCH_SHOT")) f.gl->SavePng(out);
}
BENCHMARK(BM_DrawOnly)->Arg(1)->ArgName("msaa")->Unit(benchmark::kMillisecond)->UseRealTime();

// The desktop host from creation to its first presented frame, on the demo scene.
void BM_HostStartupToFirstFrame(benchmark::State& state) {
    engine::Log::SetStderr(false);
    engine::RegisterRenderTypes();
    engine::RegisterUITypes();
    for (auto _ : state) {
        // Emptied before each start, so a later iteration does not profit from resources loaded by
        // an earlier one.
        engine::World::ResetCurrent();
        engine::Resources::UnloadAll();
        engine::DesktopHost::Options o;
        // One frame makes Run end after the first picture, and with vsync off the wait for the
        // display is kept out of the time.
        o.frames = 1;
        o.vsync = false;
        engine::DesktopHost host(o);
        std::string err;
        if (!host.Open(&err)) {
            state.SkipWithError(err.c_str());
            return;
        }
        host.Run([] { return engine::World::Current().LoadScene("Scenes/Main"); });
        // The host's own measurement is reported, converted to the seconds the library expects:
        // 250 ms becomes 0.25.
        state.SetIterationTime(host.startupMilliseconds() / 1000.0);
    }
}
// Manual time makes the library use the value set above instead of timing the loop, which also
// includes resetting and closing. The count is fixed at five starts.
BENCHMARK(BM_HostStartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
