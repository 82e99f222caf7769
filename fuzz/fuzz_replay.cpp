// Replay files: parsing either refuses with a reason or gives a replay that writes and
// reads back to the same samples, and that the player can feed for a few steps.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>

#include "engine/scene/GameObject.h"
#include "fuzz/FuzzSupport.h"
#include "game/app/Replay.h"

namespace {
// Parses the input, writes the replay out, parses that text again and compares both results, then
// steps a player through the samples. Refused input ends early, before any object is created.
[[noreturn]] void Fail(const char* what, const std::string& detail) {
    fprintf(stderr, "fuzz_replay: %s: %s\n", what, detail.c_str());
    abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetProcessState();
    std::string text = fuzz::Text(data, size);
    std::string error;
    auto r = game::ParseReplay(text, &error);
    if (!r) {
        if (error.empty()) Fail("refused without a reason", text);
        return 0;
    }
    std::string out = game::SerializeReplay(*r);
    std::string error2;
    auto back = game::ParseReplay(out, &error2);
    if (!back) Fail("written replay does not parse", error2 + "\n" + out);
    if (back->level != r->level || back->width != r->width || back->height != r->height ||
        back->samples.size() != r->samples.size())
        Fail("replay changed on a round trip", out);
    // Coordinates are compared exactly, so the written text must keep full precision; a NaN would
    // fail here, as it never equals itself.
    for (size_t i = 0; i < r->samples.size(); ++i)
        if (back->samples[i].position.x != r->samples[i].position.x ||
            back->samples[i].position.y != r->samples[i].position.y ||
            back->samples[i].held != r->samples[i].held)
            Fail("sample changed on a round trip", out);

    auto* go = engine::GameObject::Create("Replay");
    auto* player = go->AddComponent<game::ReplayPlayer>();
    player->SetReplay(*r);
    // Two steps more than the samples, so playback runs past the end: 3 samples give 5 steps. The
    // cap of 64 bounds long replays at 66.
    size_t steps = std::min<size_t>(r->samples.size(), 64) + 2;
    for (size_t i = 0; i < steps; ++i) player->FixedUpdate();
    // Removed at once, with no frame run here to carry out a deferred destroy.
    engine::DestroyImmediate(go);
    return 0;
}
