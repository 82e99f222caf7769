#pragma once
// What the running application is: platform, build flags, identity, data folder,
// reachability, and the start-up hooks that run before the first scene loads.
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class RuntimePlatform { LinuxPlayer, LinuxEditor, Android, IPhonePlayer };
enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };
enum class SystemLanguage { English, Japanese, Other };

class Application {
public:
    static RuntimePlatform platform();
    static bool isEditor();            // LinuxEditor
    static bool isMobilePlatform();    // Android or iPhone
    static bool isDevelopmentBuild();
    static const std::string& identifier();
    static const std::string& productName();
    static const std::string& version();
    static const std::string& persistentDataPath();
    static NetworkReachability internetReachability();
    static SystemLanguage systemLanguage();
    // Opens an address through the host (desktop: logs it and hands it to the opener hook).
    static void OpenURL(const std::string& url);
    static const std::vector<std::string>& openedUrls();
    static void Quit();
    static bool quitRequested();

    static void SetPlatform(RuntimePlatform p);
    static void SetDevelopmentBuild(bool on);
    // Unset until the game sets it: there is no default identity.
    static void SetIdentity(std::string identifier, std::string productName, std::string version);
    // Default: $XDG_DATA_HOME (or ~/.local/share) / identifier. Created on demand. Asking for
    // it with neither a path nor an identity set throws std::logic_error.
    static void SetPersistentDataPath(std::string path);
    static void SetInternetReachability(NetworkReachability r);
    static void SetSystemLanguage(SystemLanguage l);
    static void SetUrlOpener(std::function<void(const std::string&)> opener);

    // Hooks registered here run once, in registration order, before the first scene loads.
    static void RegisterBeforeSceneLoad(std::function<void()> hook);
    static void RunBeforeSceneLoadHooks();  // each hook guarded; runs at most once
    static void Reset();
};

}  // namespace engine
