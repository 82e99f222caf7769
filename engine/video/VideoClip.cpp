#include "engine/video/VideoClip.h"

namespace engine {

std::string VideoClip::name() const {
    const std::string& path = resourcePath();
    auto slash = path.find_last_of('/');
    // "A/Meadow" has its slash at 1, so substr(2) gives "Meadow".
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Texture* VideoClip::poster() {
    if (!posterTried_ && !posterFile.empty()) {
        posterTried_ = true;
        poster_ = Texture::LoadFile(posterFile);  // logs why it could not
    }
    return poster_.get();
}

namespace {
// A file named by the asset, as a full path in the first content folder that has it; empty
// (reported) unless it lies inside the content folders.
std::string ContentFile(const Json& j, const char* key, bool required, ReadContext& ctx) {
    auto f = j.find(key);
    if (f == j.end() && !required) return {};
    if (f == j.end() || !f->is_string() || f->get<std::string>().empty()) {
        ctx.Error(std::string("a video clip needs a \"") + key + "\"" + (required ? "" : " that names a file"));
        return {};
    }
    const std::string rel = f->get<std::string>();
    if (rel.find("..") != std::string::npos || rel.front() == '/') {
        ctx.Error(std::string("video clip ") + key + " \"" + rel + "\" must be a path inside the content folder");
        return {};
    }
    return Resources::FileFor(rel, "").string();
}
}  // namespace

std::unique_ptr<VideoClip> LoadVideoClipAsset(const Json& j, ReadContext& ctx) {
    std::string file = ContentFile(j, "file", true, ctx);
    if (file.empty()) return nullptr;
    std::string poster;
    if (j.contains("poster")) {
        poster = ContentFile(j, "poster", false, ctx);
        if (poster.empty()) return nullptr;
    }
    auto clip = std::make_unique<VideoClip>();
    clip->file = std::move(file);
    clip->posterFile = std::move(poster);
    return clip;
}

}  // namespace engine
