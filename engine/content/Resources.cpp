#include "engine/content/Resources.h"

#include "engine/content/Template.h"

#include <sys/stat.h>

#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessInstance.h"

namespace fs = std::filesystem;

namespace engine {

namespace {
// Which file and which version of it. Size and modification time alone miss a rewrite
// within one tick of the file system's clock, or one whose time was set back (a copy that
// keeps times): a rewrite through the atomic writer (a new file renamed over the old) gets
// a new file number, and any write moves the status time, which cannot be set.
struct FileStamp {
    dev_t device;
    ino_t number;
    off_t size;
    long long mtimeSeconds, mtimeNanoseconds, ctimeSeconds, ctimeNanoseconds;
    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}
struct State {
    std::recursive_mutex m;
    std::optional<std::vector<fs::path>> roots;  // searched in order; unset: from $ZK_CONTENT_DIR
    bool warnedNoRoot = false;
    std::unordered_map<std::string, std::unique_ptr<Asset>> cache;  // key: path + "|" + kind
    std::unordered_map<std::string, bool> missing;
    std::unordered_map<std::type_index, std::pair<std::string, Resources::Loader>> loaders;
    // What was made from each content file (see FromFile), by file and kind of result,
    // with the file's stamp at the time.
    struct Made {
        FileStamp stamp;
        std::shared_ptr<const void> value;
    };
    std::map<std::pair<std::string, std::type_index>, Made> made;
};
State& S() {
    static State s;
    // Templates are content's own asset type: known from the start.
    static const bool withTemplates = [] {
        s.loaders[std::type_index(typeid(Template))] = {"Template", TemplateLoader()};
        return true;
    }();
    (void)withTemplates;
    return s;
}
// Texts standing in for content files; a reset forgets them.
struct Overrides {
    std::unordered_map<std::string, std::optional<std::string>> byPath;
    // Assets loaded while the overrides stood may hold their texts: they go with them.
    ~Overrides() {
        std::lock_guard<std::recursive_mutex> l(S().m);
        S().cache.clear();
    }
};
using OverrideSlot = ProcessInstance<Overrides, Resources>;
// The override of path, or nothing when it has none. Call with S().m held.
const std::optional<std::string>* OverrideOf(const std::string& path) {
    Overrides* o = OverrideSlot::Find();
    if (!o) return nullptr;
    auto it = o->byPath.find(path);
    return it == o->byPath.end() ? nullptr : &it->second;
}
}  // namespace

std::vector<fs::path> Resources::ContentRoots() {
    auto& s = S();
    std::lock_guard<std::recursive_mutex> l(s.m);
    if (!s.roots) {
        std::vector<fs::path> roots;
        if (const char* env = std::getenv("ZK_CONTENT_DIR")) {
            std::string list = env;
            for (size_t i = 0; i <= list.size();) {
                size_t j = list.find(':', i);
                if (j == std::string::npos) j = list.size();
                if (j > i) roots.emplace_back(list.substr(i, j - i));
                i = j + 1;
            }
        }
        s.roots = std::move(roots);
    }
    if (s.roots->empty() && !s.warnedNoRoot) {
        s.warnedNoRoot = true;
        Log::Error("No content folder is set: the program sets one (Resources::SetContentRoots), or "
                   "ZK_CONTENT_DIR names it; no content can be read");
    }
    return *s.roots;
}

fs::path Resources::ContentRoot() {
    std::vector<fs::path> roots = ContentRoots();
    return roots.empty() ? fs::path() : roots.front();
}

void Resources::SetContentRoots(std::vector<fs::path> roots) {
    std::lock_guard<std::recursive_mutex> l(S().m);
    S().roots = std::move(roots);
    S().warnedNoRoot = false;
    UnloadAll();
}

void Resources::SetContentRoot(fs::path root) { SetContentRoots({std::move(root)}); }

void Resources::SetOverride(const std::string& path, std::optional<std::string> text) {
    std::lock_guard<std::recursive_mutex> l(S().m);
    OverrideSlot::Get().byPath[path] = std::move(text);
    // Drop cached assets of that path so the override is seen.
    for (auto it = S().cache.begin(); it != S().cache.end();) {
        if (it->first.rfind(path + "|", 0) == 0) it = S().cache.erase(it);
        else ++it;
    }
}

static bool SafePath(const std::string& path) {
    // Resource paths are authored, but a path from data must not leave the content folder.
    if (path.empty() || path.front() == '/') return false;
    for (size_t i = 0; i < path.size();) {
        size_t j = path.find('/', i);
        std::string seg = path.substr(i, j == std::string::npos ? std::string::npos : j - i);
        if (seg == "..") return false;
        if (j == std::string::npos) break;
        i = j + 1;
    }
    return true;
}

fs::path Resources::FileFor(const std::string& path, const std::string& ext) {
    std::vector<fs::path> roots = ContentRoots();
    if (roots.empty()) return {};
    // The first folder that has the file: a game's content lies over the framework's.
    if (roots.size() > 1) {
        std::error_code ec;
        for (const fs::path& r : roots) {
            fs::path f = r / "Resources" / (path + ext);
            if (fs::exists(f, ec)) return f;
        }
    }
    return roots.front() / "Resources" / (path + ext);
}

bool Resources::Exists(const std::string& path, const std::string& ext) {
    std::lock_guard<std::recursive_mutex> l(S().m);
    if (ext == ".json") {
        if (auto* text = OverrideOf(path)) return text->has_value();
    }
    if (!SafePath(path)) return false;
    std::error_code ec;
    return fs::is_regular_file(FileFor(path, ext), ec);
}

std::optional<std::string> Resources::LoadText(const std::string& path, const std::string& ext) {
    {
        std::lock_guard<std::recursive_mutex> l(S().m);
        if (ext == ".json") {
            if (auto* text = OverrideOf(path)) return *text;
        }
    }
    if (!SafePath(path)) {
        Log::Error("Resource path \"" + path + "\" is not allowed");
        return std::nullopt;
    }
    return ReadFile(FileFor(path, ext));
}

std::optional<Json> Resources::LoadJson(const std::string& path) {
    bool overridden = false;
    {
        std::lock_guard<std::recursive_mutex> l(S().m);
        overridden = OverrideOf(path) != nullptr;
    }
    auto parse = [&]() -> std::shared_ptr<const Json> {
        auto text = LoadText(path, ".json");
        if (!text) return nullptr;
        std::string err;
        auto j = ParseJson(*text, &err);
        if (!j) {
            Log::Error(FileFor(path).string() + ": JSON syntax error at " + err);
            return nullptr;
        }
        return std::make_shared<const Json>(std::move(*j));
    };
    std::shared_ptr<const Json> j = overridden || !SafePath(path) ? parse() : FromFile<Json>(FileFor(path).string(), parse);
    if (!j) return std::nullopt;
    return *j;
}

std::shared_ptr<const void> Resources::FromFileErased(const std::string& file, std::type_index t,
                                                      const std::function<std::shared_ptr<const void>()>& make) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return make();
    auto key = std::make_pair(file, t);
    {
        std::lock_guard<std::recursive_mutex> l(S().m);
        auto it = S().made.find(key);
        if (it != S().made.end() && it->second.stamp == StampOf(st)) return it->second.value;
    }
    std::shared_ptr<const void> v = make();
    if (v) {
        std::lock_guard<std::recursive_mutex> l(S().m);
        S().made[key] = {StampOf(st), v};
    }
    return v;
}

void Resources::ForgetFile(const std::string& file) {
    std::lock_guard<std::recursive_mutex> l(S().m);
    std::erase_if(S().made, [&](const auto& e) { return e.first.first == file; });
}

void Resources::AddLoader(std::type_index t, std::string kind, Loader l) {
    std::lock_guard<std::recursive_mutex> lk(S().m);
    S().loaders[t] = {std::move(kind), std::move(l)};
}

Asset* Resources::LoadAsset(const std::string& path, std::type_index t, const std::string& kind) {
    auto& s = S();
    std::lock_guard<std::recursive_mutex> lk(s.m);
    std::string key = path + "|" + kind;
    auto it = s.cache.find(key);
    if (it != s.cache.end()) return it->second.get();
    auto lit = s.loaders.find(t);
    if (lit == s.loaders.end()) {
        Log::Error("No loader for asset type " + kind + " (resource \"" + path + "\")");
        return nullptr;
    }
    auto j = LoadJson(path);
    if (!j) return nullptr;
    // An asset file may name its type; one of another type is not this asset.
    if (j->is_object()) {
        auto ty = j->find("type");
        if (ty != j->end() && ty->is_string() && ty->get<std::string>() != kind) return nullptr;
    }
    ReadContext ctx;
    ctx.file = FileFor(path).string();
    std::unique_ptr<Asset> a;
    try {
        a = lit->second.second(*j, ctx);
    } catch (const std::exception& e) {
        ctx.Error(std::string("cannot load: ") + e.what());
    }
    if (!a) return nullptr;
    a->path_ = path;
    Asset* raw = a.get();
    s.cache[key] = std::move(a);
    return raw;
}

void Resources::AddAsset(const std::string& path, const std::string& kind, std::unique_ptr<Asset> a) {
    std::lock_guard<std::recursive_mutex> lk(S().m);
    a->path_ = path;
    S().cache[path + "|" + kind] = std::move(a);
}

void Resources::UnloadAll() {
    std::lock_guard<std::recursive_mutex> lk(S().m);
    S().cache.clear();
}

}  // namespace engine
