/*
 * Holds the process-wide facts about the running application in one state object that the static
 * methods read and write. Setters fill it at start-up, and getters return what was last set,
 * several by reference into that state. Only the data path is worked out on demand, from the
 * identity, and then kept. Identity or path therefore has to be set before the first request for
 * the data folder, and hooks registered before their single run.
 */
#include "engine/core/Application.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "engine/core/DataFolder.h"
#include "engine/core/Event.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Url.h"

namespace engine {

namespace {
struct State {
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
#ifdef ZK_DEVELOPMENT_BUILD
    bool development = true;
#else
    bool development = false;
#endif
    // No defaults: a game that forgot its identity would share another's data folder.
    std::string identifier;
    std::string productName;
    std::string version;
    std::string dataPath;
    NetworkReachability reach = NetworkReachability::ReachableViaLocalAreaNetwork;
    SystemLanguage language = SystemLanguage::English;
    std::function<void(const std::string&)> opener;
    std::vector<std::string> opened;
    std::vector<std::function<void()>> hooks;
    bool hooksRan = false;
    bool quit = false;
};
State& S() {
    // Built on first call, so a hook registered during another file's static initialization
    // already finds a live state.
    static State s;
    return s;
}
}  // namespace

RuntimePlatform Application::platform() { return S().platform; }
bool Application::isEditor() { return S().platform == RuntimePlatform::LinuxEditor; }
bool Application::isMobilePlatform() {
    return S().platform == RuntimePlatform::Android || S().platform == RuntimePlatform::IPhonePlayer;
}
bool Application::isDevelopmentBuild() { return S().development; }
const std::string& Application::identifier() { return S().identifier; }
const std::string& Application::productName() { return S().productName; }
const std::string& Application::version() { return S().version; }

const std::string& Application::persistentDataPath() {
    auto& s = S();
    // A path that is already set skips the identity check. Otherwise, with XDG_DATA_HOME=/data and
    // identifier "demo", the result is /data/demo; it is kept, so a later SetIdentity does not
    // move it.
    if (s.dataPath.empty()) {
        if (s.identifier.empty())
            throw std::logic_error("the application's identity is not set (Application::SetIdentity): "
                                   "there is no data folder to use");
        s.dataPath = (DefaultDataRoot() / s.identifier).string();
    }
    // Runs on every request, not just the first, so a folder removed meanwhile is asked for again.
    CreateFolders(s.dataPath);
    return s.dataPath;
}

NetworkReachability Application::internetReachability() { return S().reach; }
SystemLanguage Application::systemLanguage() { return S().language; }

void Application::OpenURL(const std::string& url) {
    // Recorded as given and before the opener runs, so the list has the address whatever the
    // opener does.
    S().opened.push_back(url);
    if (S().opener) {
        SafeCall("OpenURL", [&] { S().opener(url); });
    } else {
        Log::Info("OpenURL: " + UrlForLog(EscapeUrl(url)));
    }
}
const std::vector<std::string>& Application::openedUrls() { return S().opened; }
// Only raises a flag; the caller has to poll quitRequested and stop.
void Application::Quit() { S().quit = true; }
bool Application::quitRequested() { return S().quit; }

void Application::SetPlatform(RuntimePlatform p) { S().platform = p; }
void Application::SetDevelopmentBuild(bool on) { S().development = on; }
void Application::SetIdentity(std::string id, std::string name, std::string ver) {
    S().identifier = std::move(id);
    S().productName = std::move(name);
    S().version = std::move(ver);
}
void Application::SetPersistentDataPath(std::string path) { S().dataPath = std::move(path); }
void Application::SetInternetReachability(NetworkReachability r) { S().reach = r; }
void Application::SetSystemLanguage(SystemLanguage l) { S().language = l; }
void Application::SetUrlOpener(std::function<void(const std::string&)> o) { S().opener = std::move(o); }

void Application::RegisterBeforeSceneLoad(std::function<void()> hook) {
    // An empty function is dropped here, since calling it later would throw.
    if (hook) S().hooks.push_back(std::move(hook));
}
void Application::RunBeforeSceneLoadHooks() {
    if (S().hooksRan) return;
    // Set before the loop, so a hook that calls back into this method returns at once instead of
    // recursing.
    S().hooksRan = true;
    // Iterates a copy, because a hook may register another and reallocate the vector. Such a late
    // hook is stored but not run.
    auto hooks = S().hooks;
    for (auto& h : hooks) SafeCall("start-up hook", h);
}

// Also forgets the hooks and the ran flag, so hooks must be registered again before another run.
void Application::Reset() { S() = State{}; }

}  // namespace engine
