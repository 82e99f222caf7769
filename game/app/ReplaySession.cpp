/*
 * Plays a list of replays one after another in one process, tapping through the screens between
 * them as a player would. FixedUpdate watches the stage while the phase is Playing and hands the
 * result to Decide, which reports it, advances index_ and switches to Moving. Update then presses
 * one control at a time until the stage manager builds a stage; OnBuilt loads the next replay and
 * returns to Playing. Done is reached after the last replay or on a failure that cannot be passed.
 * PlayReplaySession drives the frames itself, while a windowed run leaves its result in the
 * process-wide State for WindowedExitCode.
 */
#include "game/app/ReplaySession.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessInstance.h"
#include "engine/core/Time.h"
#include "engine/render/Renderer.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/video/VideoPlayer.h"
#include "framework/consent/ConsentDialog.h"
#include "framework/crosspromotion/CrossPromotionAdPlayer.h"
#include "framework/rating/RateManager.h"
#include "game/app/GameApp.h"
#include "game/app/Soak.h"
#include "game/screens/ResultDisplay.h"
#include "game/stage/StageManager.h"
#include "game/stage/StageRun.h"

namespace game {

namespace {

constexpr int kStepsAfterReplay = 1000;  // as the single headless replay: 20 s of steps
// Between two presses, so the screen can answer the first.
constexpr double kPressGapSeconds = 0.25;

// Used for the stuck timeout. The steady clock does not jump when the system time is set, and the
// game's time scale has no effect on it.
double RealSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// What a windowed session leaves for the exit code once the window has closed.
struct SessionState {
    // Set by Configure. While it is false no session ran, and WindowedExitCode passes the host's
    // status through.
    bool attached = false;
    bool finished = false;
    int worst = SessionAllMatched;
};
SessionState& State() { return engine::ProcessInstance<SessionState, ReplaySession>::Get(); }

// The test made before an object is tapped or counted as showing: it exists, no inactive parent
// hides it, and it is not on its way out.
bool Usable(const engine::GameObject* go) { return go && go->activeInHierarchy() && !go->isDestroying(); }

// Whether a consent dialog is waiting for an answer.
bool ConsentAsked() {
    for (auto* c : engine::GameObject::FindObjectsOfType<zk::ConsentDialog>())
        if (Usable(&c->gameObject())) return true;
    return false;
}

// The midpoint of two opposite corners, used directly as a mouse position: corners (100, 40) and
// (300, 100) give (200, 70). Without a RectTransform ok is false and the returned point means
// nothing.
engine::Vec2 CentreOf(engine::GameObject& go, bool* ok) {
    auto* rt = go.GetComponent<engine::RectTransform>();
    *ok = rt != nullptr;
    if (!rt) return {};
    engine::Vec3 c[4];
    rt->GetWorldCorners(c);
    return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
}

// The button whose authored listener calls `method`, on screen and taking presses.
engine::Button* ButtonCalling(const char* method) {
    for (engine::Button* b : engine::GameObject::FindObjectsOfType<engine::Button>()) {
        if (!b->IsInteractable()) continue;
        for (const engine::PersistentCall& call : b->onClickCalls)
            if (call.method == method) return b;
    }
    return nullptr;
}

// Uses the same words as ResultLine, so an error message and the result line for one replay agree.
const char* OutcomeName(int state) {
    return state == static_cast<int>(StageOutcome::Cleared)  ? "cleared"
           : state == static_cast<int>(StageOutcome::Failed) ? "failed"
                                                              : "undecided";
}

}  // namespace

// Goes by the start of the name, case-sensitively: fail_03.json must fail, stage7.json must clear,
// and intro.json may do either. Being left undecided counts against all three, because Decide
// tests for that first.
ExpectedOutcome ExpectedOutcomeOf(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    if (name.rfind("fail_", 0) == 0) return ExpectedOutcome::Failed;
    if (name.rfind("stage", 0) == 0) return ExpectedOutcome::Cleared;
    return ExpectedOutcome::Decided;
}

// All or nothing: one unusable file rejects the whole list. A list that is returned holds at least
// one replay, which callers rely on when they take front(). A path that is not a folder becomes a
// list of one.
std::optional<std::vector<SessionReplay>> LoadReplaySession(const std::filesystem::path& path, std::string* error) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        for (const auto& e : std::filesystem::directory_iterator(path, ec))
            if (e.path().extension() == ".json" && e.is_regular_file(ec)) files.push_back(e.path());
        if (ec) {
            if (error) *error = "cannot list " + path.string() + ": " + ec.message();
            return std::nullopt;
        }
        // Directory order is unspecified, so sorting makes runs repeatable. Names compare as text,
        // not as numbers: stage10.json comes before stage2.json.
        std::sort(files.begin(), files.end(),
                  [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
        if (files.empty()) {
            if (error) *error = path.string() + " holds no replay (*.json)";
            return std::nullopt;
        }
    } else {
        files.push_back(path);
    }
    std::vector<SessionReplay> list;
    for (const auto& f : files) {
        auto r = LoadReplayFile(f, error);
        if (!r) return std::nullopt;
        // ParseReplay allows a replay without a level, but a session has to know which stage to
        // build for each entry. The check applies even when --level overrides the levels.
        if (r->level <= 0) {
            if (error) *error = f.string() + ": the replay names no level";
            return std::nullopt;
        }
        list.push_back({f.string(), std::move(*r), ExpectedOutcomeOf(f)});
    }
    return list;
}

// Any repeat count makes a session, even 1 with a single file. One file without --repeat takes the
// plain replay path instead.
bool IsReplaySession(const std::string& replayPath, int repeat) {
    std::error_code ec;
    return !replayPath.empty() && (repeat > 0 || std::filesystem::is_directory(replayPath, ec));
}

// Has to run after the scene has loaded, so that the lookups find their objects, and before Start,
// which fails the session if the list, manager or panel is missing. A repeat of 0 becomes one
// pass.
void ReplaySession::Configure(std::vector<SessionReplay> list, int repeat, int level,
                              std::function<void(const std::string&)> out) {
    list_ = std::move(list);
    repeat_ = std::max(1, repeat);
    level_ = level;
    out_ = std::move(out);
    manager_ = engine::GameObject::FindObjectOfType<StageManager>(true);
    auto displays = engine::GameObject::FindObjectsOfType<ResultDisplay>(true);
    display_ = displays.empty() ? nullptr : displays.front();
    if (StageManager* m = manager_.Get())
        built_ = m->OnStageBuilt.Connect(LifeToken(), [this](StageRun&) { OnBuilt(); });
    // The first replay's player is there before the stage is built at start, so both take
    // the same first physics step.
    engine::GameObject* go = engine::GameObject::Create("Replay");
    ReplayPlayer* p = go->AddComponent<ReplayPlayer>();
    // The guard matters because Entry takes the index modulo the list size, which must not be
    // zero.
    if (!list_.empty()) p->SetReplay(Entry(0).replay);
    player_ = p;
    // Starts from a fresh state, so nothing from an earlier session in the same process reaches
    // the exit code.
    State() = SessionState{true, false, SessionAllMatched};
}

int ReplaySession::firstLevel() const { return list_.empty() ? 0 : LevelOf(0); }

// index_ counts on across repeats and wraps here: with three replays, index 4 is entry 1 of the
// second pass.
const SessionReplay& ReplaySession::Entry(int index) const {
    return list_[static_cast<size_t>(index) % list_.size()];
}

int ReplaySession::LevelOf(int index) const { return level_ > 0 ? level_ : Entry(index).replay.level; }

void ReplaySession::Start() {
    if (list_.empty()) return Fail(SessionBadInput, "the session has no replays");
    if (!manager_.Get() || !display_.Get()) return Fail(SessionStuck, "the scene has no stage manager or result panel");
}

void ReplaySession::OnDestroy() {
    built_.Reset();
    // A session destroyed between press and release would otherwise leave the mouse button down in
    // the engine's input.
    if (releasePending_) engine::Input::SetMouseButton(0, false);
}

int ReplaySession::exitCode() const { return worst_; }

void ReplaySession::Fail(SessionExit code, const std::string& why) {
    std::fprintf(stderr, "zentrik: %s\n", why.c_str());
    // The exit code tells the worst of what happened: a session that could not go on, bad
    // input, a replay left undecided, one that ended the other way.
    auto rank = [](int c) {
        switch (c) {
            case SessionStuck: return 4;
            case SessionBadInput: return 3;
            case SessionUndecided: return 2;
            case SessionMismatched: return 1;
            default: return 0;
        }
    };
    // Severity goes by rank because the exit codes are not in that order: stuck exits with 1 yet
    // outranks undecided, which exits with 4. The code only ever gets worse, so a later mismatch
    // does not hide an earlier undecided replay.
    if (rank(code) > rank(worst_)) worst_ = code;
    State().worst = worst_;
    // Only these two end the session. A mismatched or undecided replay is noted and the next one
    // still plays.
    if (code == SessionStuck || code == SessionBadInput) {
        phase_ = Phase::Done;
        State().finished = true;
    }
}

void ReplaySession::FixedUpdate() {
    if (phase_ != Phase::Playing) return;
    ReplayPlayer* player = player_.Get();
    ResultDisplay* display = display_.Get();
    StageManager* manager = manager_.Get();
    if (!player || !display || !manager) return;
    const int limit = static_cast<int>(Entry(index_).replay.samples.size()) + kStepsAfterReplay;
    // The panel is the signal that the stage is over; the outcome itself comes from the run, and a
    // missing run counts as undecided.
    if (display->panelShown()) {
        StageRun* run = manager->run();
        Decide(run ? static_cast<int>(run->outcome()) : 0, player->steps());
    } else if (player->steps() >= limit) {
        // The run is not asked here: a stage whose panel has not shown by the limit is reported as
        // undecided.
        Decide(0, player->steps());
    }
}

// Settles the replay at index_ and sets up the move to the next one. The entry and level are taken
// before index_ advances, so the messages name the replay that was just played.
void ReplaySession::Decide(int state, int steps) {
    const SessionReplay& e = Entry(index_);
    StageManager* manager = manager_.Get();
    const int level = manager ? manager->current : LevelOf(index_);
    if (out_) out_(ResultLine(ReplayOutcome{level, state, steps}) + " replay=" + e.file);
    ++played_;
    // What a long session must keep flat, once per stage.
    engine::Log::InfoF("session: {0} played; resident {1} KiB ({2} KiB not file-backed), {3} open files, "
                       "{4} GPU objects held",
                       played_, ResidentBytes() / 1024, AnonymousResidentBytes() / 1024, OpenFileCount(),
                       engine::Renderer::LiveGpuObjects());
    const bool cleared = state == static_cast<int>(StageOutcome::Cleared);
    const bool failed = state == static_cast<int>(StageOutcome::Failed);
    if (!cleared && !failed)
        Fail(SessionUndecided, e.file + " left level " + std::to_string(level) + " undecided");
    else if ((e.expected == ExpectedOutcome::Cleared && !cleared) || (e.expected == ExpectedOutcome::Failed && !failed))
        Fail(SessionMismatched, e.file + " was expected to " +
                                    (e.expected == ExpectedOutcome::Cleared ? "clear" : "fail") + " level " +
                                    std::to_string(level) + " but " + OutcomeName(state));
    cleared_ = cleared;
    ++index_;
    // Three replays with a repeat of 2 make six plays, so the session is done when index_ reaches
    // 6.
    if (index_ >= static_cast<int>(list_.size()) * repeat_) {
        phase_ = Phase::Done;
        State().finished = true;
        return;
    }
    // The control the panel offers builds the level after (Next) or the same one (Retry);
    // the next replay may need another.
    const int builds = cleared ? level + 1 : level;
    // If level 4 was cleared, Next would build 5; when the next replay needs 7, the manager is
    // told so here. After a failure Retry would build 4 again, and the same comparison applies.
    if (manager && LevelOf(index_) != builds) manager->PlayLevelNext(LevelOf(index_));
    // Set before ResetStage below can start a build, because OnBuilt ignores builds in any other
    // phase.
    phase_ = Phase::Moving;
    // Negative means the result panel has not been seen yet; PressNextControl starts the wait when
    // it first finds it.
    panelSince_ = -1;
    movingSince_ = RealSeconds();
    nextPressAt_ = 0;
    // An undecided stage shows no panel and so no control: it is rebuilt directly.
    if (!cleared && !failed && manager) manager->ResetStage();
}

// Runs for each stage the manager builds but acts only while the session is moving on. SetReplay
// rewinds the player, so the first sample meets the new stage. After a consent dialog index_ has
// not changed, and the same replay starts over.
void ReplaySession::OnBuilt() {
    if (phase_ != Phase::Moving) return;
    if (ReplayPlayer* p = player_.Get()) p->SetReplay(Entry(index_).replay);
    phase_ = Phase::Playing;
}

// Only presses down. The next Update sees releasePending_ and lets go at pressAt_, which completes
// the tap.
void ReplaySession::Press(engine::Vec2 at) {
    engine::Input::SetMousePosition(at);
    engine::Input::SetMouseButton(0, true);
    pressAt_ = at;
    releasePending_ = true;
}

// The order of the checks matters: a pending release comes before everything else, even the end of
// the session, so the button is not left down. After that a finished session asks the application
// to quit.
void ReplaySession::Update() {
    if (releasePending_) {
        // Down for one frame, then up at the same place: a tap.
        engine::Input::SetMousePosition(pressAt_);
        engine::Input::SetMouseButton(0, false);
        releasePending_ = false;
        nextPressAt_ = engine::Time::unscaledTime() + kPressGapSeconds;
        return;
    }
    if (phase_ == Phase::Done) {
        if (!engine::Application::quitRequested()) engine::Application::Quit();
        return;
    }
    // A consent dialog over the stage in play (a first start where the player is asked): the
    // game waits beneath it, so the replay cannot play. The dialog is answered like any other
    // screen, then the stage is built again and the replay starts on the fresh build.
    if (phase_ == Phase::Playing && ConsentAsked()) {
        phase_ = Phase::Moving;
        rebuildAfterConsent_ = true;
        movingSince_ = RealSeconds();
    }
    if (phase_ != Phase::Moving) return;
    // Waits until the dialog is really gone; until then the code below keeps pressing its accept
    // button. The rebuild then brings the session back to Playing through OnBuilt.
    if (rebuildAfterConsent_ && !ConsentAsked()) {
        rebuildAfterConsent_ = false;
        if (StageManager* m = manager_.Get()) m->ResetStage();
        return;
    }
    if (RealSeconds() - movingSince_ > StuckSeconds) {
        return Fail(SessionStuck, "the screens after " + Entry(index_ - 1).file + " did not move on to the next stage within " +
                                      std::to_string(static_cast<int>(StuckSeconds)) + " s");
    }
    if (engine::Time::unscaledTime() < nextPressAt_) return;
    PressNextControl();
}

// Makes at most one press per call, on the topmost thing that wants an answer. False means nothing
// could be pressed yet, and Update simply tries again on a later frame until the stuck timeout
// runs out.
bool ReplaySession::PressNextControl() {
    bool ok = false;
    // A dialog over everything first: consent, then the rating prompt (a tap beside its panel
    // puts it off), then an interstitial's close button.
    for (auto* consent : engine::GameObject::FindObjectsOfType<zk::ConsentDialog>()) {
        engine::Button* accept = consent->AcceptButton();
        if (accept && Usable(&accept->gameObject()) && accept->IsInteractable()) {
            engine::Vec2 at = CentreOf(accept->gameObject(), &ok);
            if (ok) return Press(at), true;
        }
    }
    if (zk::RateDialog* rate = zk::RateManager::Instance().Dialog()) {
        // It ignores taps for a moment after it appears.
        if (!rate->IsAvailable() || !rate->background || !Usable(&rate->gameObject())) return false;
        auto* rt = rate->background->gameObject().GetComponent<engine::RectTransform>();
        if (!rt) return false;
        engine::Vec3 c[4];
        rt->GetWorldCorners(c);
        // Eight pixels in from the left edge at mid-height: a background from (0, 0) to (540, 960)
        // is tapped at (8, 480).
        Press({c[0].x + 8, (c[0].y + c[2].y) / 2});
        return true;
    }
    for (const char* close : {"OnClickCloseButton", "OnClickClose"}) {
        if (engine::Button* b = ButtonCalling(close)) {
            engine::Vec2 at = CentreOf(b->gameObject(), &ok);
            if (ok) return Press(at), true;
        }
    }
    ResultDisplay* display = display_.Get();
    if (!display || !display->panelShown() || !Usable(display->panel)) return false;
    const double now = engine::Time::unscaledTime();
    // The wait begins at the first call that finds the panel with no dialog or close button ahead
    // of it, not at the moment the stage was decided.
    if (panelSince_ < 0) panelSince_ = now;
    if (now - panelSince_ < PanelSeconds) return false;
    // The promotion card on the panel plays its clip before the panel is left.
    for (auto* card : engine::GameObject::FindObjectsOfType<zk::CrossPromotionAdPlayer>()) {
        if (!card->uiVideoPlayer || !card->uiVideoPlayer->videoPlayer) continue;
        if (card->canvasGroup && card->canvasGroup->alpha <= 0) continue;  // nothing to promote
        if (!card->uiVideoPlayer->videoPlayer->isPlaying()) return false;
    }
    // Has to match the assumption in Decide, which works out the level that comes next from Next
    // after a clear and Retry after a failure.
    engine::GameObject* control = cleared_ ? display->nextButton : display->retryButton;
    if (!Usable(control)) return false;
    auto* button = control->GetComponent<engine::Button>();
    // A control without a Button component is still tapped; only one that has a Button and refuses
    // presses is waited for.
    if (button && !button->IsInteractable()) return false;
    engine::Vec2 at = CentreOf(*control, &ok);
    if (!ok) return false;
    Press(at);
    // Next may wait on an interstitial; pressing it again would not hurry it.
    nextPressAt_ = now + 1.0;
    return true;
}

namespace {
void PrintLine(const std::string& line) {
    std::printf("%s\n", line.c_str());
    // Flushed per line because stdout is usually buffered in blocks when it goes to a file or
    // pipe; each result is then visible while a long session is still running.
    std::fflush(stdout);
}
}  // namespace

// Runs a session on a host the caller owns and returns its exit code. Types and launch level come
// before the scene load, and the session component after it, because Configure searches the loaded
// scene. out receives one result line per replay.
int PlayReplaySession(engine::HeadlessHost& host, std::vector<SessionReplay> list, int repeat, int level,
                      const std::function<void(const std::string&)>& out) {
    // Checked first because the launch level below is read from list.front().
    if (list.empty()) return SessionBadInput;
    RegisterGameTypes();
    StageManager::SetLaunchLevel(level > 0 ? level : list.front().replay.level);
    // One physics step per frame, so the replay's steps line up with frames exactly.
    host.SetFrameDelta(engine::Time::FixedDeltaTime);
    if (!host.LoadScene(GameScene)) {
        std::fprintf(stderr, "zentrik: the game scene \"%s\" could not be loaded\n", GameScene);
        return SessionBadInput;
    }
    auto* session = engine::GameObject::Create("Replay session")->AddComponent<ReplaySession>();
    session->Configure(std::move(list), repeat, level, out);
    // The component can be destroyed during a frame, so the loop asks the weak reference each
    // time; a session that vanished is reported as stuck.
    engine::WeakRef<ReplaySession> live = session;
    while (live.Get() && !live.Get()->finished() && !engine::Application::quitRequested()) host.RunFrame();
    return live.Get() ? live.Get()->exitCode() : SessionStuck;
}

int RunHeadlessReplaySession(const std::string& replayPath, int repeat, int level,
                             const engine::HeadlessHost::Options& hostOptions) {
    std::string error;
    // Read before the host and renderer are created, so bad input fails without starting either.
    auto list = LoadReplaySession(replayPath, &error);
    if (!list) {
        std::fprintf(stderr, "zentrik: bad replay: %s\n", error.c_str());
        return SessionBadInput;
    }
    engine::HeadlessHost host(hostOptions);
    auto gl = engine::OffscreenRenderer::Create(hostOptions.width, hostOptions.height, &error);
    if (!gl) {
        std::fprintf(stderr, "zentrik: a session draws every frame, and cannot render offscreen: %s\n",
                     error.c_str());
        return SessionStuck;
    }
    engine::World::Current().SetRenderCallback([&gl] { gl->Render(); });
    const int code = PlayReplaySession(host, std::move(*list), repeat, level, PrintLine);
    // Quit runs while the renderer still exists: gl is declared after host and so is destroyed
    // before it.
    host.Quit();
    // The callback holds a reference to the local gl, so it has to be removed before this function
    // returns.
    engine::World::Current().SetRenderCallback({});
    return code;
}

// The windowed counterpart of PlayReplaySession: the scene is already loaded and the host runs the
// frames, so it only adds the component. Nothing is created when the list cannot be loaded.
bool AttachReplaySession(const std::string& replayPath, int repeat, int level, std::string* error) {
    auto list = LoadReplaySession(replayPath, error);
    if (!list) return false;
    auto* session = engine::GameObject::Create("Replay session")->AddComponent<ReplaySession>();
    session->Configure(std::move(*list), repeat, level, PrintLine);
    return true;
}

// A host failure takes precedence over whatever the session found. A window closed early gives the
// undecided code even if every replay so far matched, since the rest were not played.
int WindowedExitCode(int hostStatus) {
    SessionState& s = State();
    if (!s.attached || hostStatus != 0) return hostStatus;
    if (!s.finished) {
        std::fprintf(stderr, "zentrik: the window closed before the session ended\n");
        return SessionUndecided;
    }
    return s.worst;
}

}  // namespace game
