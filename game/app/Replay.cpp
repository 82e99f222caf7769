/*
 * Converts pointer recordings to and from JSON, plays them back and makes new ones. ParseReplay
 * checks everything up front, so ReplayPlayer can scale and index without checks of its own. The
 * player pushes one sample into PointerFeed per physics step, and the recorder reads PointerFeed
 * at the end of the step, starting afresh whenever the manager's stage object changes. Replay is
 * the form both share.
 */
#include "game/app/Replay.h"

#include <cmath>

#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "game/stage/StageManager.h"
#include "game/stage/StageRun.h"

namespace game {

namespace {
// Always returns false so that a check can report and fail in one statement; a null error just
// drops the message.
bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}
// A missing key is no error and leaves out at its default, so the caller decides whether it was
// required. The range is checked on the wide value, before the cast to int could cut it.
bool ReadInt(const engine::Json& j, const char* key, int& out, std::string* error) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_number_integer()) return Fail(error, std::string("\"") + key + "\" is not an integer");
    long long v = it->get<long long>();
    if (v < -1000000000LL || v > 1000000000LL) return Fail(error, std::string("\"") + key + "\" is out of range");
    out = static_cast<int>(v);
    return true;
}
}  // namespace

std::optional<Replay> ParseReplay(const std::string& text, std::string* error) {
    std::string err;
    auto j = engine::ParseJson(text, &err);
    if (!j) {
        Fail(error, "not JSON: " + err);
        return std::nullopt;
    }
    if (!j->is_object()) {
        Fail(error, "not a JSON object");
        return std::nullopt;
    }
    Replay r;
    if (!ReadInt(*j, "level", r.level, error) || !ReadInt(*j, "width", r.width, error) ||
        !ReadInt(*j, "height", r.height, error))
        return std::nullopt;
    // Only a level that is written down is checked: leaving it out means "not recorded" and keeps
    // 0, while an explicit 0 is refused.
    if (j->contains("level") && r.level < 1) {
        Fail(error, "level " + std::to_string(r.level) + " does not exist (levels start at 1)");
        return std::nullopt;
    }
    // This also catches missing sizes, which are still 0. ReplayPlayer divides by the width, so a
    // zero must not get through.
    if (r.width <= 0 || r.height <= 0) {
        Fail(error, "\"width\" and \"height\" must be positive pixel sizes");
        return std::nullopt;
    }
    auto s = j->find("samples");
    if (s == j->end() || !s->is_array()) {
        Fail(error, "\"samples\" must be an array");
        return std::nullopt;
    }
    r.samples.reserve(s->size());
    for (size_t i = 0; i < s->size(); ++i) {
        const engine::Json& e = (*s)[i];
        // The size and types are tested before any element is read, and x and y fall back to 0
        // when the test fails, so a malformed entry ends in the error below and not in a failed
        // conversion. [12.5, 40, 1] and [12.5, 40, true] both pass; [12.5, 40] does not.
        bool ok = e.is_array() && e.size() == 3 && e[0].is_number() && e[1].is_number() &&
                  (e[2].is_number_integer() || e[2].is_boolean());
        double x = ok ? e[0].get<double>() : 0, y = ok ? e[1].get<double>() : 0;
        if (!ok || !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e7 || std::fabs(y) > 1e7) {
            Fail(error, "sample " + std::to_string(i) + " is not [x, y, held]");
            return std::nullopt;
        }
        bool held = e[2].is_boolean() ? e[2].get<bool>() : e[2].get<long long>() != 0;
        r.samples.push_back({{static_cast<float>(x), static_cast<float>(y)}, held});
    }
    return r;
}

std::string SerializeReplay(const Replay& r) {
    // One sample per line keeps recorded files readable and diffable.
    // A recording made outside a stage names no level (0); it is left out rather than
    // written as a level the parser rightly refuses.
    std::string out = "{" + (r.level > 0 ? "\"level\": " + std::to_string(r.level) + ", " : std::string()) +
                      "\"width\": " + std::to_string(r.width) + ", \"height\": " +
                      std::to_string(r.height) + ", \"samples\": [";
    for (size_t i = 0; i < r.samples.size(); ++i) {
        const PointerSample& p = r.samples[i];
        out += (i ? ",\n  [" : "\n  [") + engine::ToText(p.position.x) + ", " +
               engine::ToText(p.position.y) + ", " + (p.held ? "1" : "0") + "]";
    }
    out += "\n]}\n";
    return out;
}

std::optional<Replay> LoadReplayFile(const std::filesystem::path& file, std::string* error) {
    std::string why;
    auto text = engine::ReadFile(file, engine::kReplayFileLimit, &why);
    if (!text) {
        Fail(error, "cannot read " + why);
        return std::nullopt;
    }
    auto r = ParseReplay(*text, &why);
    if (!r) Fail(error, file.string() + ": " + why);
    return r;
}

// Plays sample step_, then holds the last position with the button up. With three samples, steps 0
// to 2 play them and step 3 onwards repeats the third one released, so a recording that ends
// mid-drag still lets go. step_ keeps counting past the end, which is what the callers' step
// limits rely on.
void ReplayPlayer::FixedUpdate() {
    if (replay_.samples.empty()) {
        PointerFeed::SetOverride(PointerSample{});
        ++step_;
        return;
    }
    size_t i = std::min(static_cast<size_t>(step_), replay_.samples.size() - 1);
    PointerSample s = replay_.samples[i];
    if (static_cast<size_t>(step_) >= replay_.samples.size()) s.held = false;
    // Drags scale with the screen width, so one factor keeps every drag the same.
    int w = engine::Screen::width();
    // Both axes take the width's factor: a replay recorded at width 540 and played at 1080 has k =
    // 2, so (100, 300) becomes (200, 600).
    if (w > 0 && w != replay_.width) {
        float k = static_cast<float>(w) / static_cast<float>(replay_.width);
        s.position = s.position * k;
    }
    PointerFeed::SetOverride(s);
    ++step_;
}

// Without this the last sample would stay in force as an override after the player is gone.
void ReplayPlayer::OnDestroy() { PointerFeed::SetOverride(std::nullopt); }

// Samples gathered before the first stage appears are dropped by the reset below, so sample 0
// belongs to the first step in which the recorder sees the stage.
void ReplayRecorder::FixedUpdate() {
    StageManager* manager = engine::GameObject::FindObjectOfType<StageManager>();
    engine::GameObject* stage = manager ? manager->stageObject() : nullptr;
    if (stage != stage_.Get()) {
        // A new attempt: the file keeps the latest decided one, complete.
        if (lastState_ != 0) Save();
        stage_ = stage;
        replay_ = Replay{};
        replay_.level = manager ? manager->current : 0;
        replay_.width = engine::Screen::width();
        replay_.height = engine::Screen::height();
        lastState_ = 0;
        dirty_ = false;
    }
    replay_.samples.push_back(PointerFeed::Current());
    dirty_ = true;
    StageRun* run = manager ? manager->run() : nullptr;
    int state = run ? static_cast<int>(run->outcome()) : 0;
    // Saving at the moment of decision puts the attempt on file at once; the steps after it are
    // added by the save at the next stage, at quit or on destruction.
    if (state != lastState_) {
        lastState_ = state;
        Save();
    }
}

// True also covers having nothing to write; false means the write failed, and dirty_ then stays
// set so that the next call tries again. Quit and destruction both call this, and the cleared flag
// keeps the second call from writing the same data twice.
bool ReplayRecorder::Save() {
    if (file_.empty() || !dirty_ || replay_.width <= 0) return true;
    const bool decided = lastState_ != 0;
    if (!decided && savedDecided_) return true;  // keep the decided attempt on file
    if (!engine::WriteFileAtomic(file_, SerializeReplay(replay_))) return false;
    engine::Log::InfoF("Replay of level {0} saved to {1} ({2} steps)", replay_.level,
                       file_.string(), replay_.samples.size());
    dirty_ = false;
    savedDecided_ = savedDecided_ || decided;
    return true;
}

}  // namespace game
