// The game executable. With a window (the default) it runs the desktop host; with
// --headless it runs the headless host on its virtual clock, rendering offscreen only when
// a screenshot is asked for.
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Application.h"
#include "engine/core/DataFolder.h"
#include "engine/core/Executable.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Shutdown.h"
#include "engine/desktop/DesktopHost.h"
#include "engine/host/HeadlessHost.h"
#include "engine/content/Resources.h"
#include "engine/render/RawVideoWriter.h"
#include "engine/render/Renderer.h"
#include "engine/scene/World.h"
#include "framework/startup/RuntimeInitializer.h"
#include "framework/storage/IOUtility.h"
#include "framework/storage/ObjectStorage.h"
#include "game/app/GameApp.h"
#include "platform/ads/DesktopMaxSdk.h"
#include "platform/consent/ConsentPlugin.h"
#include "platform/http/HttpClient.h"
#include "platform/notifications/DesktopNotifications.h"
#include "platform/remoteconfig/DesktopRemoteConfig.h"
#include "platform/remoteconfig/RemoteConfig.h"
#include "platform/url/UrlOpener.h"
#include "platform/vibration/DesktopVibrator.h"
#include "platform/vibration/VibrationSdks.h"

namespace {

const char* kDefaultScene = game::GameScene;

// The data folder of the game's releases under its former name; moved once when found.
const char* kLegacyDataFolder = "com.zentrik.ropehero";

struct Options {
    std::string dataDir, screenshot, framesOut, scene = kDefaultScene, ads = "fill", region, remoteConfigUrl, caFile, audioOut;
    int width = 540, height = 960, frames = -1;
    bool headless = false, help = false, mute = false;
};

const char* kHelp =
    "Usage: zentrik [options]\n"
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

const char* kHelpFooter =
    "In a development build, remote-config-overrides.json in the data folder (a JSON object of\n"
    "key-value pairs) wins over the fetched remote configuration.\n";

bool ParseInt(const std::string& s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool Parse(std::vector<std::string>& args, Options& o, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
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
            if (!ParseInt(v, o.frames) || o.frames < 0) {
                error = "--frames " + v + ": expected a frame count (0 or more)";
                return false;
            }
        } else if (a == "--size") {
            if (!value(v)) return false;
            auto x = v.find('x');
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

void RegisterTypes() { game::RegisterGameTypes(); }

game::GameOptions gameOptions;

int RunHeadless(const Options& o) {
    engine::HeadlessHost::Options ho;
    ho.width = o.width;
    ho.height = o.height;
    ho.dataDir = o.dataDir;
    engine::HeadlessHost host(ho);
    std::unique_ptr<engine::OffscreenRenderer> gl;
    engine::RawVideoWriter video;
    std::string videoError;
    if (!o.screenshot.empty() || !o.framesOut.empty()) {
        std::string err;
        gl = engine::OffscreenRenderer::Create(o.width, o.height, &err);
        if (!gl) {
            std::fprintf(stderr, "zentrik: cannot render offscreen for %s: %s\n",
                         o.screenshot.empty() ? "--frames-out" : "--screenshot", err.c_str());
            return 1;
        }
        // An encoder that stops reading is reported as a failed write, not a silent end.
        if (!o.framesOut.empty()) std::signal(SIGPIPE, SIG_IGN);
        if (!o.framesOut.empty() && !video.Open(o.framesOut, o.width, o.height, &err)) {
            std::fprintf(stderr, "zentrik: --frames-out: %s\n", err.c_str());
            return 1;
        }
        engine::World::Current().SetRenderCallback([&] {
            gl->Render();
            // A failed write ends the run; the reason is given once, at the end.
            if (video.isOpen() && !video.Write(gl->ReadPixels(), &videoError)) engine::Application::Quit();
        });
    }
    if (!host.LoadScene(o.scene)) {
        std::fprintf(stderr, "zentrik: scene \"%s\" could not be loaded\n", o.scene.c_str());
        return 1;
    }
    // A replay with --screenshot plays for the frames asked for, then the screen is shot.
    std::string replayError;
    if (!game::AttachReplayComponents(gameOptions, &replayError)) {
        std::fprintf(stderr, "zentrik: %s\n", replayError.c_str());
        return 2;
    }
    int frames = o.frames >= 0 ? o.frames : (o.screenshot.empty() ? -1 : 1);
    for (int i = 0; frames < 0 || i < frames; ++i) {
        host.RunFrame();
        if (engine::Application::quitRequested()) break;
    }
    int status = 0;
    if (!o.framesOut.empty() && videoError.empty()) video.Close(&videoError);
    if (!videoError.empty()) {
        std::fprintf(stderr, "zentrik: --frames-out: %s\n", videoError.c_str());
        status = 1;
    }
    if (!o.screenshot.empty()) {
        if (frames == 0) gl->Render();
        std::string err;
        if (!gl->SavePng(o.screenshot, &err)) {
            std::fprintf(stderr, "zentrik: screenshot %s: %s\n", o.screenshot.c_str(), err.c_str());
            status = 1;
        }
    }
    host.Quit();
    engine::World::Current().SetRenderCallback({});
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Every way out of main stops and joins the threads started below, in the one order the
    // shutdown sequence keeps, before any static object is destroyed.
    engine::Shutdown::AtExit shutdown;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    if (!game::ParseGameOptions(args, gameOptions, &error)) {
        std::fprintf(stderr, "zentrik: %s\n", error.c_str());
        return 2;
    }
    Options o;
    if (!Parse(args, o, error)) {
        std::fprintf(stderr, "zentrik: %s\n", error.c_str());
        return 2;
    }
    if (o.help) {
        std::printf(kHelp, kDefaultScene);
        std::printf("%s", game::GameOptionsHelp().c_str());
        std::printf("%s", kHelpFooter);
        return 0;
    }
    if (!o.framesOut.empty() && !o.headless) {
        std::fprintf(stderr, "zentrik: --frames-out needs --headless\n");
        return 2;
    }
    engine::Log::SetStderr(true);
    engine::Application::SetIdentity("com.zentrik.cinchgarden", "Cinch Garden", ZK_GAME_VERSION);
    // The content: $ZK_CONTENT_DIR when set, else share/cinch-garden beside the executable's
    // bin/ (an installed or extracted tree; the build tree links it to the checkout's content).
    if (const char* env = std::getenv("ZK_CONTENT_DIR"); env && *env) {
        engine::Resources::SetContentRoot(env);
    } else {
        std::filesystem::path root = engine::ContentBesideExecutable("cinch-garden", &error);
        if (root.empty()) {
            std::fprintf(stderr, "zentrik: %s\n", error.c_str());
            return 1;
        }
        engine::Resources::SetContentRoot(root);
    }
    // Before anything is read or stored: a data folder that cannot be used ends the run.
    std::string note;
    if (!engine::PrepareDataFolder(o.dataDir, kLegacyDataFolder, &error, &note)) {
        std::fprintf(stderr, "zentrik: %s\n", error.c_str());
        return 1;
    }
    if (!note.empty()) engine::Log::Info(note);
    // One copy of the game per data folder: two would overwrite each other's records. The
    // lock goes with the process, also when it is killed.
    engine::DataFolderLock dataLock;
    {
        const std::string& dataDir = engine::Application::persistentDataPath();
        std::string why;
        switch (dataLock.Acquire(dataDir, &why)) {
            case engine::DataFolderLock::Result::Locked:
                break;
            case engine::DataFolderLock::Result::InUse:
                std::fprintf(stderr,
                             "zentrik: the data folder %s is in use by another copy of the game; "
                             "close it or start this one with another --data-dir\n",
                             dataDir.c_str());
                return 1;
            case engine::DataFolderLock::Result::Failed:
                std::fprintf(stderr, "zentrik: cannot use the data folder %s: %s\n", dataDir.c_str(),
                             why.c_str());
                return 1;
        }
        // Only this process writes here now: temporary files of ours are from a killed save.
        // Only the game's own files are looked at: --data-dir may name a folder that holds
        // the player's other files too.
        engine::RemoveStaleTempFiles(
            dataDir, {{engine::PlayerPrefs::FileName, platform::DesktopRemoteConfig::CacheFileName,
                       platform::DesktopInstanceId::FileName, platform::DesktopNotifications::FileName},
                      {zk::ObjectStorage::DefaultDirName, zk::IOUtility::EncryptedPrefs::RecoveredFolderName}});
    }
    // Saves go to the writer thread, off the frame; it is drained at suspend and quit, and
    // last of all in the shutdown sequence.
    engine::SaveQueue::Start();
    RegisterTypes();
    // Addresses (the privacy policy, store pages) open in the desktop's browser.
    engine::Application::SetUrlOpener(platform::DesktopUrlOpener::Opener());
    platform::DesktopMaxSdk::Install(platform::DesktopMaxSdk::ModeFromName(o.ads));
    if (o.headless)
        platform::VibrationSdks::SetSystem(
            std::make_shared<platform::DesktopVibrator>(platform::DesktopVibrator::Controllers::None));
    if (!o.region.empty()) platform::DeviceRegion::SetOverride(o.region);
    if (!o.remoteConfigUrl.empty()) platform::RemoteConfigSdks::SetAddressOverride(o.remoteConfigUrl);
    if (!o.caFile.empty()) platform::HttpClient::SetCaFile(o.caFile);
    zk::RuntimeInitializer::Register();
    game::ApplyGameOptions(gameOptions);
    // Sound is mixed on the game's step clock: a window plays it through the sound device,
    // a headless run only when it is written to a file.
    if (!engine::Audio::Instance().Start({.device = !o.headless, .wavPath = o.audioOut, .muted = o.mute}, error)) {
        std::fprintf(stderr, "zentrik: --audio-out %s\n", error.c_str());
        return 1;
    }
    if (o.headless && !gameOptions.replayFile.empty() && o.screenshot.empty() && o.framesOut.empty()) {
        engine::HeadlessHost::Options ho;
        ho.width = o.width;
        ho.height = o.height;
        ho.dataDir = o.dataDir;
        return game::RunHeadlessReplay(gameOptions, ho);
    }
    if (o.headless) return RunHeadless(o);

    engine::DesktopHost::Options d;
    d.width = o.width;
    d.height = o.height;
    d.screenshot = o.screenshot;
    d.frames = o.frames;
    engine::DesktopHost host(d);
    if (!host.Open(&error)) {
        std::fprintf(stderr, "zentrik: %s\n", error.c_str());
        return 1;
    }
    // A session of replays ends the run when it is done and decides the exit code.
    return game::WindowedExitCode(host.Run([&] {
        if (!engine::World::Current().LoadScene(o.scene)) return false;
        std::string err;
        if (!game::AttachReplayComponents(gameOptions, &err)) {
            std::fprintf(stderr, "zentrik: %s\n", err.c_str());
            return false;
        }
        return true;
    }));
}
