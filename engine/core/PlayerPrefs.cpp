#include "engine/core/PlayerPrefs.h"

#include <charconv>
#include <filesystem>
#include <map>
#include <mutex>

#include "engine/core/Application.h"
#include "engine/core/Files.h"
#include "engine/core/Format.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
struct Store {
    std::recursive_mutex m;
    bool loaded = false;
    std::map<std::string, std::string> values;
};
Store& S() {
    static Store s;
    return s;
}

std::filesystem::path PrefsFile() {
    return std::filesystem::path(Application::persistentDataPath()) / "prefs.json";
}

void EnsureLoaded() {
    auto& s = S();
    if (s.loaded) return;
    s.loaded = true;
    s.values.clear();
    auto path = PrefsFile();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    auto text = ReadFile(path);
    std::string err;
    std::optional<Json> j;
    if (text) j = ParseJson(*text, &err);
    bool ok = j && j->is_object();
    if (ok) {
        for (auto it = j->begin(); it != j->end(); ++it) {
            if (!it.value().is_string()) {
                ok = false;
                err = "value of \"" + it.key() + "\" is not a text";
                break;
            }
            s.values[it.key()] = it.value().get<std::string>();
        }
    } else if (text && j) {
        err = "not a JSON object";
    } else if (!text) {
        err = "cannot read the file";
    }
    if (!ok) {
        s.values.clear();
        auto aside = MoveAside(path);
        Log::Error("Preferences file " + path.string() + " is unreadable (" + err +
                   "); starting empty. The file was kept as " +
                   (aside ? aside->string() : std::string("(could not move it)")));
    }
}
}  // namespace

bool PlayerPrefs::HasKey(const std::string& key) {
    std::lock_guard<std::recursive_mutex> l(S().m);
    EnsureLoaded();
    return S().values.count(key) > 0;
}
void PlayerPrefs::DeleteKey(const std::string& key) {
    std::lock_guard<std::recursive_mutex> l(S().m);
    EnsureLoaded();
    S().values.erase(key);
}
void PlayerPrefs::DeleteAll() {
    std::lock_guard<std::recursive_mutex> l(S().m);
    EnsureLoaded();
    S().values.clear();
}
void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    std::lock_guard<std::recursive_mutex> l(S().m);
    EnsureLoaded();
    S().values[key] = value;
}
std::string PlayerPrefs::GetString(const std::string& key, const std::string& def) {
    std::lock_guard<std::recursive_mutex> l(S().m);
    EnsureLoaded();
    auto it = S().values.find(key);
    return it == S().values.end() ? def : it->second;
}
void PlayerPrefs::SetInt(const std::string& key, int value) { SetString(key, std::to_string(value)); }
int PlayerPrefs::GetInt(const std::string& key, int def) {
    std::string s = GetString(key, "");
    if (s.empty()) return def;
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return (ec == std::errc() && p == s.data() + s.size()) ? v : def;
}
void PlayerPrefs::SetFloat(const std::string& key, float value) { SetString(key, ToText(value)); }
float PlayerPrefs::GetFloat(const std::string& key, float def) {
    std::string s = GetString(key, "");
    if (s.empty()) return def;
    float v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return (ec == std::errc() && p == s.data() + s.size()) ? v : def;
}
bool PlayerPrefs::Save() {
    std::lock_guard<std::recursive_mutex> l(S().m);
    EnsureLoaded();
    Json j = Json::object();
    for (auto& [k, v] : S().values) j[k] = v;
    return WriteFileAtomic(PrefsFile(), DumpJson(j, 1));
}
std::vector<std::string> PlayerPrefs::Keys() {
    std::lock_guard<std::recursive_mutex> l(S().m);
    EnsureLoaded();
    std::vector<std::string> k;
    for (auto& e : S().values) k.push_back(e.first);
    return k;
}
std::string PlayerPrefs::FilePath() { return PrefsFile().string(); }
void PlayerPrefs::Reset() {
    std::lock_guard<std::recursive_mutex> l(S().m);
    S().loaded = false;
    S().values.clear();
}

}  // namespace engine
