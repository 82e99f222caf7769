/*
 * Reads a clip asset from JSON, checks its file path and resolves it under the content folder's
 * Resources directory without touching the file.
 */
#include "engine/video/VideoClip.h"

namespace engine {

std::string VideoClip::name() const {
    const std::string& path = resourcePath();
    auto slash = path.find_last_of('/');
    // "A/Meadow" has its slash at 1, so substr(2) gives "Meadow".
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::unique_ptr<VideoClip> LoadVideoClipAsset(const Json& j, ReadContext& ctx) {
    auto f = j.find("file");
    if (f == j.end() || !f->is_string() || f->get<std::string>().empty()) {
        ctx.Error("a video clip needs a \"file\"");
        return nullptr;
    }
    const std::string rel = f->get<std::string>();
    // The check above ruled out an empty string, so front() is valid.
    if (rel.find("..") != std::string::npos || rel.front() == '/') {
        ctx.Error("video file \"" + rel + "\" must be a path inside the content folder");
        return nullptr;
    }
    auto clip = std::make_unique<VideoClip>();
    clip->file = (Resources::ContentRoot() / "Resources" / rel).string();
    return clip;
}

}  // namespace engine
