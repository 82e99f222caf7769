// One headless frame of a scene with N objects of three components each.
#include <benchmark/benchmark.h>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/host/HeadlessHost.h"
#include "engine/scene/World.h"

namespace {

// Measures what one headless frame costs when many objects carry three small components, one each
// for Update, FixedUpdate and LateUpdate. Each component reports the callback it overrides through
// UsedCallbacks, so the two must be kept in step. BM_HeadlessFrame resets the world and the clock,
// builds the scene once and then times single frames.
struct Spinner : engine::Component {
    float speed = 30;
    void Update() override { transform().Rotate({0, speed * engine::Time::deltaTime(), 0}); }
    unsigned UsedCallbacks() const override { return kUpdate; }
};
struct Bob : engine::Component {
    float phase = 0;
    void FixedUpdate() override {
        phase += engine::Time::deltaTime();
        auto p = transform().localPosition();
        // Keeps the fractional part, so the height climbs from 0 towards 1 and starts over: a
        // phase of 2.25 gives 0.25.
        p.y = phase - static_cast<int>(phase);
        transform().SetLocalPosition(p);
    }
    unsigned UsedCallbacks() const override { return kFixedUpdate; }
};
struct Follower : engine::Component {
    engine::Vec3 last;
    void LateUpdate() override { last = transform().position(); }
    unsigned UsedCallbacks() const override { return kLateUpdate; }
};

void BM_HeadlessFrame(benchmark::State& state) {
    engine::Log::SetStderr(false);
    engine::World::ResetCurrent();
    engine::Time::Reset();
    engine::HeadlessHost host;
    const int n = static_cast<int>(state.range(0));
    engine::GameObject* root = engine::GameObject::Create("Root");
    for (int i = 0; i < n; ++i) {
        // One object in ten has no parent: of 1000, 100 stand alone and 900 hang under Root.
        auto* go = engine::GameObject::Create("Obj", i % 10 == 0 ? nullptr : &root->transform());
        // Rows of 30, using integer division for z: object 65 lands at x 5, z 2.
        go->transform().SetLocalPosition({static_cast<float>(i % 30), 0, static_cast<float>(i / 30)});
        go->AddComponent<Spinner>();
        go->AddComponent<Bob>();
        go->AddComponent<Follower>();
    }
    // Two untimed frames keep first-frame work out of the figure.
    host.RunFrames(2);
    for (auto _ : state) host.RunFrame();
    state.counters["objects"] = n;
    engine::World::ResetCurrent();
}
BENCHMARK(BM_HeadlessFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
