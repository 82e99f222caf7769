#include "engine/core/PlayerPrefs.h"

#include <charconv>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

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
    // The bytes of the last successful save, so an unchanged store is not written again.
    std::optional<std::string> lastSaved;
};
Store& S() {
    static Store s;
    return s;
}

std::filesystem::path PrefsFile() {
    return std::filesystem::path(Application::persistentDataPath()) / PlayerPrefs::FileName;
}

// Stands in for a byte that is not valid UTF-8 or a raw control character inside the text,
// so the rest of the file still parses and the entries holding one can be named. A Unicode
// noncharacter: reserved for exactly this kind of internal use.
constexpr const char* kBadByte = "\xEF\xB7\x90";

// The text with every invalid UTF-8 sequence and every raw control byte other than the
// JSON white space replaced by kBadByte; nothing when there was none.
std::optional<std::string> MarkBadBytes(const std::string& t) {
    std::string out;
    bool changed = false;
    out.reserve(t.size());
    size_t i = 0;
    auto cont = [&](size_t k) { return k < t.size() && (static_cast<unsigned char>(t[k]) & 0xC0) == 0x80; };
    while (i < t.size()) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        size_t len = 0;
        if (c < 0x80) {
            len = (c < 0x20 && c != '\t' && c != '\n' && c != '\r') ? 0 : 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = cont(i + 1) ? 2 : 0;
        } else if (c >= 0xE0 && c <= 0xEF) {
            unsigned char d = i + 1 < t.size() ? static_cast<unsigned char>(t[i + 1]) : 0;
            bool ok = cont(i + 1) && cont(i + 2) && !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d > 0x9F);
            len = ok ? 3 : 0;
        } else if (c >= 0xF0 && c <= 0xF4) {
            unsigned char d = i + 1 < t.size() ? static_cast<unsigned char>(t[i + 1]) : 0;
            bool ok = cont(i + 1) && cont(i + 2) && cont(i + 3) && !(c == 0xF0 && d < 0x90) &&
                      !(c == 0xF4 && d > 0x8F);
            len = ok ? 4 : 0;
        }
        if (len == 0) {
            out += kBadByte;
            changed = true;
            ++i;
        } else {
            out.append(t, i, len);
            i += len;
        }
    }
    if (!changed) return std::nullopt;
    return out;
}

void EnsureLoaded() {
    auto& s = S();
    if (s.loaded) return;
    s.loaded = true;
    s.values.clear();
    s.lastSaved.reset();
    auto path = PrefsFile();
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return;
    std::string err;
    auto text = ReadStoredFile(path, kRecordFileLimit, &err);
    std::optional<Json> j;
    bool marked = false;
    if (text) {
        j = ParseJson(*text, &err);
        if (!j) {
            // Bytes no JSON text may hold: mark them and try again, so only the entries
            // that hold them are lost.
            if (auto fixed = MarkBadBytes(*text)) {
                std::string err2;
                j = ParseJson(*fixed, &err2);
                marked = j.has_value();
            }
        }
    }
    if (!j || !j->is_object()) {
        if (text && j) err = "not a JSON object";
        s.values.clear();
        auto aside = MoveAside(path);
        Log::Error("Preferences file " + path.string() + " is unreadable (" + err +
                   "); starting empty. The file was kept as " +
                   (aside ? aside->string() : std::string("(could not move it)")));
        return;
    }
    std::vector<std::string> bad;
    for (auto it = j->begin(); it != j->end(); ++it) {
        const std::string& key = it.key();
        std::string why;
        if (!it.value().is_string())
            why = "its value is not a text";
        else if (marked && (key.find(kBadByte) != std::string::npos ||
                            it.value().get_ref<const std::string&>().find(kBadByte) != std::string::npos))
            why = "it holds bytes that are not valid text";
        if (!why.empty()) {
            bad.push_back(DumpJson(Json(key)) + " (" + why + ")");
            continue;
        }
        // The parse has already merged repeated keys, and a saved file lists them in order:
        // appending at the end is then constant time per entry.
        s.values.emplace_hint(s.values.end(), key, it.value().get<std::string>());
    }
    if (!bad.empty()) {
        // The file as it was read stays beside the store: the next save drops these entries.
        auto aside = CopyAside(path, *text);
        std::string list;
        for (auto& b : bad) list += (list.empty() ? "" : ", ") + b;
        Log::Error("Preferences file " + path.string() + ": " + std::to_string(bad.size()) +
                   " unreadable entr" + (bad.size() == 1 ? "y" : "ies") + " set aside (" + list +
                   "); the other entries are kept. The file as read was kept as " +
                   (aside ? aside->string() : std::string("(could not copy it)")));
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
    for (auto& [k, v] : S().values) AppendMember(j, k, v);
    std::string text = DumpJson(j, 1);
    // The writer thread skips unchanged files itself (and knows when one failed).
    if (SaveQueue::Running()) return SaveFile(PrefsFile(), text);
    if (S().lastSaved && *S().lastSaved == text) return true;
    if (!WriteFileAtomic(PrefsFile(), text)) return false;
    S().lastSaved = std::move(text);
    return true;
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
    S().lastSaved.reset();
}

}  // namespace engine
