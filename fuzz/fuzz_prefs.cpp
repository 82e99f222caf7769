// The preferences file: prefs.json in the data folder holds the input. Loading must not
// crash; a readable file survives a save and a reload unchanged, and an unreadable one is
// kept aside byte for byte (nothing stored is lost).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "engine/core/PlayerPrefs.h"
#include "fuzz/FuzzSupport.h"

using namespace engine;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    fprintf(stderr, "fuzz_prefs: %s: %s\n", what, detail.c_str());
    abort();
}

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> m;
    for (auto& k : PlayerPrefs::Keys()) m[k] = PlayerPrefs::GetString(k);
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FreshInput();
    std::string text = fuzz::Text(data, size);
    auto file = fuzz::DataDir() / "prefs.json";
    {
        std::ofstream out(file, std::ios::binary);
        out << text;
    }
    auto before = Snapshot();
    for (auto& [k, v] : before) {
        (void)PlayerPrefs::GetInt(k, 7);
        (void)PlayerPrefs::GetFloat(k, 7.5f);
    }
    if (before.empty()) {
        // Either an empty object or an unreadable file; the latter must be kept aside.
        bool keptAside = false;
        for (auto& e : std::filesystem::directory_iterator(fuzz::DataDir())) {
            if (e.path().filename().string().rfind("prefs.json.corrupt", 0) == 0) {
                if (ReadAll(e.path()) != text) Fail("set-aside file differs", e.path().string());
                keptAside = true;
            }
        }
        if (!keptAside && std::filesystem::exists(file) && ReadAll(file) != text)
            Fail("preferences file changed without being kept aside", text);
    }
    PlayerPrefs::SetInt("fuzz.int", 42);
    PlayerPrefs::SetFloat("fuzz.float", 0.25f);
    if (!PlayerPrefs::Save()) return 0;
    auto saved = Snapshot();
    PlayerPrefs::Reset();
    auto reloaded = Snapshot();
    if (reloaded != saved) Fail("preferences changed on save and reload", text);
    if (PlayerPrefs::GetInt("fuzz.int") != 42 || PlayerPrefs::GetFloat("fuzz.float") != 0.25f)
        Fail("typed values changed on save and reload", text);
    return 0;
}
