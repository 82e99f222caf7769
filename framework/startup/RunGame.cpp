/*
 * Takes a game from its command line to its exit status. RunGame checks the game's description,
 * lets the game and then Parse read the arguments, finds the content folders and claims the data
 * folder, and only after that starts services and registers types. It then hands over to a window
 * or to RunHeadless, which load the first scene and run the frames. The game joins in through the
 * optional functions of GameInfo, called in a fixed order: parseOptions, registerTypes,
 * beforeFirstScene, then afterSceneLoad once the scene is there. A problem found on the way ends
 * the run with a message on stderr and a nonzero status.
 */
#include "framework/startup/RunGame.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/audio/Audio.h"
#include "engine/content/Resources.h"
#include "engine/core/Application.h"
#include "engine/core/DataFolder.h"
#include "engine/core/Executable.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Shutdown.h"
#include "engine/desktop/DesktopHost.h"
#include "engine/render/RawVideoWriter.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Renderer.h"
#include "engine/scene/World.h"
#include "engine/ui/UITypes.h"
#include "framework/startup/FrameworkTypes.h"
#include "framework/startup/RuntimeInitializer.h"
#include "framework/storage/IOUtility.h"
#include "framework/storage/ObjectStorage.h"
#include "platform/ads/DesktopMaxSdk.h"
#include "platform/consent/ConsentPlugin.h"
#include "platform/http/HttpClient.h"
#include "platform/notifications/DesktopNotifications.h"
#include "platform/remoteconfig/DesktopRemoteConfig.h"
#include "platform/remoteconfig/RemoteConfig.h"
#include "platform/url/UrlOpener.h"
#include "platform/vibration/DesktopVibrator.h"
#include "platform/vibration/VibrationSdks.h"

namespace fs = std::filesystem;

namespace zk {

namespace {

// An empty string means the option was not given; ads starts as a real mode, and RunGame fills in
// scene before parsing. Frames uses -1 for "not given" because 0 is a valid count.
struct Options {
    std::string dataDir, screenshot, framesOut, scene, ads = "fill", region, remoteConfigUrl, caFile, audioOut;
    int width = 540, height = 960, frames = -1;
    bool headless = false, help = false, mute = false;
};

// This is a printf format: its one %s takes the first scene's path, so a literal percent sign
// added here must be doubled. Parse does not read this text, so a new option has to be added in
// both places.
const char* kHelp =
    "  --data-dir DIR      keep all player data in DIR instead of the default data folder\n"
    "  --size WxH          window (or headless screen) size in pixels, default 540x960\n"
    "  --headless          no window: run the headless host (virtual clock, fixed frame delta)\n"
    "  --frames N          run N frames, then exit\n"
    "  --screenshot FILE   after --frames N frames (default 1), write a PNG of the screen and exit\n"
    "  --frames-out FILE   with --headless: draw every frame offscreen and write it to FILE (or a\n"
    "                      named pipe) as raw video: RGB, 8 bits a channel, top row first, one\n"
    "                      WxH frame after another at 60 frames a second of the virtual clock\n"
    "                      (ffmpeg -f rawvideo -pix_fmt rgb24 -s WxH -framerate 60 -i FILE)\n"
    "  --audio-out FILE    also write the sound as played to FILE (WAV, 16-bit PCM, 48 kHz stereo)\n"
    "  --mute              play no sound (a file given with --audio-out holds the silence)\n"
    "  --scene PATH        start in another scene (resource path, default %s)\n"
    "  --ads MODE          the desktop ad stand-in fills, fails, is slow (8 s) or\n"
    "                      never answers loads: fill|fail|slow|never (default fill)\n"
    "  --region XX         the device's country code (default: from LC_ALL, LC_MESSAGES or LANG)\n"
    "  --remote-config-url URL  fetch remote configuration from URL (https only; default: the\n"
    "                      address in Settings/RemoteConfigManager, empty there: defaults only)\n"
    "  --ca-file FILE      trust the CA certificates in FILE (PEM) for HTTPS instead of the\n"
    "                      system's; peers are always verified\n"
    "  --help              list the options\n";

// Kept apart from kHelp because the game's own options are printed between the two.
const char* kHelpFooter =
    "In a development build, remote-config-overrides.json in the data folder (a JSON object of\n"
    "key-value pairs) wins over the fetched remote configuration.\n";

// Accepts only a string that is a number from end to end: "12" passes, while "12px", "+12", " 12",
// an empty string and a number too large for int fail. On "12px" the 12 has already been written
// to out, so callers must not use out after a false return.
bool ParseInt(const std::string& s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Reads the arguments from left to right, so an option given twice keeps its last value. The first
// bad argument stops the parse with its reason in error, leaving o partly filled. Rules that
// involve two options are left to RunGame, since the options may come in either order.
bool Parse(std::vector<std::string>& args, Options& o, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the option and moves i onto it, so the loop does not read it as
        // an option itself. Whatever follows is taken, even if it starts with dashes: "--scene
        // --mute" asks for a scene called "--mute".
        auto value = [&](std::string& dst) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            dst = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return false;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return false;
        } else if (a == "--frames-out") {
            if (!value(o.framesOut)) return false;
        } else if (a == "--audio-out") {
            if (!value(o.audioOut)) return false;
        } else if (a == "--mute") {
            o.mute = true;
        } else if (a == "--scene") {
            if (!value(o.scene)) return false;
        } else if (a == "--ads") {
            if (!value(o.ads)) return false;
            if (o.ads != "fill" && o.ads != "fail" && o.ads != "slow" && o.ads != "never") {
                error = "--ads " + o.ads + ": expected fill, fail, slow or never";
                return false;
            }
        } else if (a == "--region") {
            if (!value(o.region)) return false;
            // Compares against ASCII ranges, so the result does not depend on the locale. The case
            // is kept as typed: both "DE" and "de" pass.
            auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
            if (o.region.size() != 2 || !letter(o.region[0]) || !letter(o.region[1])) {
                error = "--region " + o.region + ": expected a two-letter country code such as DE";
                return false;
            }
        } else if (a == "--remote-config-url") {
            if (!value(o.remoteConfigUrl)) return false;
            if (o.remoteConfigUrl.rfind("https://", 0) != 0) {
                error = "--remote-config-url " + o.remoteConfigUrl + ": expected an https:// address";
                return false;
            }
        } else if (a == "--ca-file") {
            if (!value(o.caFile)) return false;
        } else if (a == "--frames") {
            if (!value(v)) return false;
            // ParseInt accepts a minus sign, so the range check is what keeps "-1" from being
            // mistaken for the "not given" value.
            if (!ParseInt(v, o.frames) || o.frames < 0) {
                error = "--frames " + v + ": expected a frame count (0 or more)";
                return false;
            }
        } else if (a == "--size") {
            if (!value(v)) return false;
            auto x = v.find('x');
            // Splits at the first x: "540x960" gives 540 and 960, while "540x960x2" fails because
            // "960x2" is not a whole number. Both sides must lie between 16 and 8192, ends
            // included.
            if (x == std::string::npos || !ParseInt(v.substr(0, x), o.width) || !ParseInt(v.substr(x + 1), o.height) ||
                o.width < 16 || o.height < 16 || o.width > 8192 || o.height > 8192) {
                error = "--size " + v + ": expected WIDTHxHEIGHT in pixels, such as 540x960";
                return false;
            }
        } else {
            error = "unknown option " + a + " (see --help)";
            return false;
        }
    }
    return true;
}

// An empty path is refused first, because joining it with "Resources" would test a folder in the
// current directory. The error code keeps is_directory from throwing, so a path that cannot be
// examined counts as having no resources.
bool HasResources(const fs::path& dir) {
    std::error_code ec;
    return !dir.empty() && fs::is_directory(dir / "Resources", ec);
}

// The content folders, the game's first. False, with the reason, when one is missing.
bool ContentRoots(const GameInfo& g, std::vector<fs::path>& roots, std::string& error) {
    // The variable wins over what the game names, and an empty value counts as unset. After it
    // come the game's fixed folder and then a folder looked up by name near the executable.
    if (const char* env = std::getenv("ZK_CONTENT_DIR"); env && *env) {
        roots = engine::Resources::ContentRoots();  // read from the variable
    } else if (!g.contentRoot.empty()) {
        roots = {g.contentRoot};
    } else if (!g.contentName.empty()) {
        fs::path root = engine::ContentBesideExecutable(g.contentName, &error);
        if (root.empty()) return false;
        roots = {root};
    } else {
        error = "the game's content is not set (GameInfo::contentRoot or contentName)";
        return false;
    }
    // Only the first folder is checked, as the one that must hold the game's own content.
    if (roots.empty() || !HasResources(roots.front())) {
        error = "no content folder at " + (roots.empty() ? std::string("(none)") : roots.front().string()) +
                " (it must hold Resources/)";
        return false;
    }
    if (roots.size() > 1) return true;  // the list names the framework's content too
    std::vector<fs::path> candidates;
    if (!g.frameworkContentRoot.empty()) {
        // A folder named by the game is the only candidate; the usual places are not tried as a
        // fallback if it turns out to be missing.
        candidates = {g.frameworkContentRoot};
    } else {
        candidates.push_back(roots.front() / "Zentrik");
        // Going up two levels assumes the program sits in a bin folder: for /opt/game/bin/game the
        // place tried is under /opt/game/share.
        fs::path exe = engine::ExecutablePath();
        if (!exe.empty()) candidates.push_back(exe.parent_path().parent_path() / "share" / "zentrik");
    }
    // The first candidate with resources is appended after the game's folder, which keeps the
    // game's content in front.
    for (const fs::path& c : candidates) {
        if (HasResources(c)) {
            roots.push_back(c);
            return true;
        }
    }
    error = "the framework's content was not found (looked in";
    for (const fs::path& c : candidates) error += " " + c.string();
    error += ")";
    return false;
}

// Runs the scene without a window and returns the exit status: 1 when the scene, the renderer or
// an output file fails, 2 when the game's afterSceneLoad refuses, otherwise 0.
int RunHeadless(const GameInfo& g, const Options& o, const std::string& program) {
    engine::HeadlessHost::Options ho;
    ho.width = o.width;
    ho.height = o.height;
    ho.dataDir = o.dataDir;
    engine::HeadlessHost host(ho);
    std::unique_ptr<engine::OffscreenRenderer> gl;
    engine::RawVideoWriter video;
    std::string videoError;
    // Drawing is set up only when a picture or video was asked for; other headless runs never
    // create a renderer.
    if (!o.screenshot.empty() || !o.framesOut.empty()) {
        std::string err;
        gl = engine::OffscreenRenderer::Create(o.width, o.height, &err);
        if (!gl) {
            std::fprintf(stderr, "%s: cannot render offscreen for %s: %s\n", program.c_str(),
                         o.screenshot.empty() ? "--frames-out" : "--screenshot", err.c_str());
            return 1;
        }
        // An encoder that stops reading is reported as a failed write, not a silent end.
        if (!o.framesOut.empty()) std::signal(SIGPIPE, SIG_IGN);
        if (!o.framesOut.empty() && !video.Open(o.framesOut, o.width, o.height, &err)) {
            std::fprintf(stderr, "%s: --frames-out: %s\n", program.c_str(), err.c_str());
            return 1;
        }
        // Runs as part of the world's frame. With only --screenshot the video was never opened, so
        // the callback draws and writes nothing.
        engine::World::Current().SetRenderCallback([&] {
            gl->Render();
            // A failed write ends the run; the reason is given once, at the end.
            if (video.isOpen() && !video.Write(gl->ReadPixels(), &videoError)) engine::Application::Quit();
        });
    }
    if (!host.LoadScene(o.scene)) {
        std::fprintf(stderr, "%s: scene \"%s\" could not be loaded\n", program.c_str(), o.scene.c_str());
        return 1;
    }
    // A replay with --screenshot plays for the frames asked for, then the screen is shot.
    std::string error;
    if (g.afterSceneLoad && !g.afterSceneLoad(&error)) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return 2;
    }
    // An explicit count wins, even 0. Without one, --screenshot alone means 1 frame, and otherwise
    // -1 lets the loop run until something asks to quit.
    int frames = o.frames >= 0 ? o.frames : (o.screenshot.empty() ? -1 : 1);
    for (int i = 0; frames < 0 || i < frames; ++i) {
        host.RunFrame();
        // Checked after the frame, so the frame that asks to quit, for example through a failed
        // video write, is the last one run.
        if (engine::Application::quitRequested()) break;
    }
    int status = 0;
    // Closing can fail too and reports into the same string, so it is skipped after a failed write
    // to keep the first reason.
    if (!o.framesOut.empty() && videoError.empty()) video.Close(&videoError);
    if (!videoError.empty()) {
        std::fprintf(stderr, "%s: --frames-out: %s\n", program.c_str(), videoError.c_str());
        status = 1;
    }
    // Still attempted when the video failed; either failure makes the status 1.
    if (!o.screenshot.empty()) {
        // With --frames 0 the loop never ran and the callback never drew, so the picture is drawn
        // here before it is saved.
        if (frames == 0) gl->Render();
        std::string err;
        if (!gl->SavePng(o.screenshot, &err)) {
            std::fprintf(stderr, "%s: screenshot %s: %s\n", program.c_str(), o.screenshot.c_str(), err.c_str());
            status = 1;
        }
    }
    host.Quit();
    // The callback refers to the renderer, the writer and the error text of this function, so it
    // is removed before they are destroyed.
    engine::World::Current().SetRenderCallback({});
    return status;
}

}  // namespace

// The first snprintf only measures. It leaves the terminating zero out of its count, so one
// character is added for the second call to write it, and pop_back then drops it from the string.
std::string StandardOptionsHelp(const std::string& firstScene) {
    std::string out(std::snprintf(nullptr, 0, kHelp, firstScene.c_str()) + 1, '\0');
    std::snprintf(out.data(), out.size(), kHelp, firstScene.c_str());
    out.pop_back();
    return out;
}

// Returns 2 for a wrong game description or command line and 1 when the content, data folder,
// sound output or window cannot be had. Past those checks the status comes from the host or from
// the game's own functions.
int RunGame(int argc, char** argv, const GameInfo& g) {
    // Every way out of here stops and joins the threads started below, in the one order the
    // shutdown sequence keeps, before any static object is destroyed.
    engine::Shutdown::AtExit shutdown;
    // The name only starts the messages. It falls back to "game" when there is no first argument
    // or when that argument has no file name part, as in a path ending in a slash.
    std::string program = argc > 0 && argv[0] ? fs::path(argv[0]).filename().string() : "game";
    if (program.empty()) program = "game";
    auto fail = [&](int status, const std::string& message) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
        return status;
    };
    // An incomplete description is the game's bug: said before anything else happens.
    if (g.identifier.empty() || g.productName.empty() || g.version.empty())
        return fail(2, "the game's identity is not set (GameInfo::identifier, productName, version)");
    if (g.firstScene.empty()) return fail(2, "the game's first scene is not set (GameInfo::firstScene)");

    // With argc at 0 there is no program name to skip, and the list is simply empty.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string error;
    // The game goes first because Parse refuses whatever it does not know: a game option still in
    // the list by then ends the run with status 2.
    if (g.parseOptions && !g.parseOptions(args, &error)) return fail(2, error);
    Options o;
    // Set before parsing so that --scene replaces it.
    o.scene = g.firstScene;
    if (!Parse(args, o, error)) return fail(2, error);
    // Answered before the content and data folders are touched, so help works without either. A
    // bad argument elsewhere on the line is reported instead.
    if (o.help) {
        std::printf("Usage: %s [options]\n%s%s%s", program.c_str(), StandardOptionsHelp(g.firstScene).c_str(),
                    g.optionsHelp.c_str(), kHelpFooter);
        return 0;
    }
    if (!o.framesOut.empty() && !o.headless) return fail(2, "--frames-out needs --headless");
    engine::Log::SetStderr(true);
    engine::Application::SetIdentity(g.identifier, g.productName, g.version);
    std::vector<fs::path> roots;
    if (!ContentRoots(g, roots, error)) return fail(1, error);
    engine::Resources::SetContentRoots(roots);

    // Before anything is read or stored: a data folder that cannot be used ends the run.
    std::string note;
    if (!engine::PrepareDataFolder(o.dataDir, g.legacyDataFolder, &error, &note)) return fail(1, error);
    if (!note.empty()) engine::Log::Info(note);
    // One copy of the game per data folder: two would overwrite each other's records. The
    // lock goes with the process, also when it is killed.
    engine::DataFolderLock dataLock;
    {
        // Read back from the engine because o.dataDir is empty when the default folder is used.
        const std::string& dataDir = engine::Application::persistentDataPath();
        std::string why;
        switch (dataLock.Acquire(dataDir, &why)) {
            case engine::DataFolderLock::Result::Locked:
                break;
            case engine::DataFolderLock::Result::InUse:
                return fail(1, "the data folder " + dataDir +
                                   " is in use by another copy of the game; close it or start this one with "
                                   "another --data-dir");
            case engine::DataFolderLock::Result::Failed:
                return fail(1, "cannot use the data folder " + dataDir + ": " + why);
        }
        // Only this process writes here now: temporary files of ours are from a killed save.
        // Only the game's own files are looked at: --data-dir may name a folder that holds
        // the player's other files too.
        engine::RemoveStaleTempFiles(
            dataDir, {{engine::PlayerPrefs::FileName, platform::DesktopRemoteConfig::CacheFileName,
                       platform::DesktopInstanceId::FileName, platform::DesktopNotifications::FileName},
                      {ObjectStorage::DefaultDirName, IOUtility::EncryptedPrefs::RecoveredFolderName}});
    }
    // Saves go to the writer thread, off the frame; it is drained at suspend and quit, and
    // last of all in the shutdown sequence.
    engine::SaveQueue::Start();
    // What the framework's own screens are made of, then the framework's types; the game
    // registers its own (and any optional engine module it uses, such as the rope's).
    engine::RegisterRenderTypes();
    engine::RegisterUITypes();
    RegisterFrameworkTypes();
    if (g.registerTypes) g.registerTypes();
    // Addresses (the privacy policy, store pages) open in the desktop's browser.
    engine::Application::SetUrlOpener(platform::DesktopUrlOpener::Opener());
    // Parse has already limited the name to the four modes.
    platform::DesktopMaxSdk::Install(platform::DesktopMaxSdk::ModeFromName(o.ads));
    if (o.headless)
        platform::VibrationSdks::SetSystem(
            std::make_shared<platform::DesktopVibrator>(platform::DesktopVibrator::Controllers::None));
    // These three replace a default only when given; an empty string leaves the platform's own
    // choice in place.
    if (!o.region.empty()) platform::DeviceRegion::SetOverride(o.region);
    if (!o.remoteConfigUrl.empty()) platform::RemoteConfigSdks::SetAddressOverride(o.remoteConfigUrl);
    if (!o.caFile.empty()) platform::HttpClient::SetCaFile(o.caFile);
    RuntimeInitializer::Register();
    if (g.beforeFirstScene) g.beforeFirstScene();
    // Sound is mixed on the game's step clock: a window plays it through the sound device,
    // a headless run only when it is written to a file.
    if (!engine::Audio::Instance().Start({.device = !o.headless, .wavPath = o.audioOut, .muted = o.mute}, error))
        return fail(1, "--audio-out " + error);
    // The game may take over a headless run that produces no picture or video. A status from it
    // ends the run here; an empty optional falls through to RunHeadless.
    if (o.headless && o.screenshot.empty() && o.framesOut.empty() && g.headlessRun) {
        engine::HeadlessHost::Options ho;
        ho.width = o.width;
        ho.height = o.height;
        ho.dataDir = o.dataDir;
        if (std::optional<int> status = g.headlessRun(ho)) return *status;
    }
    if (o.headless) return RunHeadless(g, o, program);

    engine::DesktopHost::Options d;
    d.width = o.width;
    d.height = o.height;
    d.screenshot = o.screenshot;
    d.frames = o.frames;
    engine::DesktopHost host(d);
    if (!host.Open(&error)) return fail(1, error);
    // The scene is loaded inside the callback, so the window is already open by then. Returning
    // false reports that the start failed, and Run's result becomes the status.
    const int status = host.Run([&] {
        if (!engine::World::Current().LoadScene(o.scene)) return false;
        std::string err;
        if (g.afterSceneLoad && !g.afterSceneLoad(&err)) {
            std::fprintf(stderr, "%s: %s\n", program.c_str(), err.c_str());
            return false;
        }
        return true;
    });
    // Only a windowed run gets here, so the game can change this status but not that of a headless
    // run or an earlier failure.
    return g.windowedExit ? g.windowedExit(status) : status;
}

}  // namespace zk
