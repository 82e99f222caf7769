#pragma once
// A video clip asset: a media file inside the content folder, named by a small JSON asset
//   { "type": "VideoClip", "file": "CrossPromotion/Clips/Meadow.mp4" }
// The clip only names the file; a VideoPlayer opens and decodes it.
#include <memory>
#include <string>

#include "engine/content/Resources.h"

namespace engine {

class VideoClip : public Asset {
public:
    std::string file;  // full path of the media file

    // The asset's own name: the last part of its resource path ("Meadow").
    std::string name() const;
};

std::unique_ptr<VideoClip> LoadVideoClipAsset(const Json& j, ReadContext& ctx);

}  // namespace engine
