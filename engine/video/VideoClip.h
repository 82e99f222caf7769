#pragma once
// A video clip asset: a media file inside the content folder, named by a small JSON asset,
// and optionally a poster, a still of the clip's first frame shown while it prepares:
//   { "type": "VideoClip", "file": "CrossPromotion/Clips/Meadow.mp4",
//     "poster": "CrossPromotion/Clips/Meadow.png" }
// The clip only names the files; a VideoPlayer opens and decodes the video.
#include <memory>
#include <string>

#include "engine/content/Resources.h"
#include "engine/render/Texture.h"

namespace engine {

class VideoClip : public Asset {
public:
    std::string file;        // full path of the media file
    std::string posterFile;  // full path of the poster image; empty: the clip has none

    // The asset's own name: the last part of its resource path ("Meadow").
    std::string name() const;
    // The poster, read on first use. Null when the clip has none or it cannot be read (the
    // reason is logged once); the clip itself still plays.
    Texture* poster();

private:
    std::unique_ptr<Texture> poster_;
    bool posterTried_ = false;
};

std::unique_ptr<VideoClip> LoadVideoClipAsset(const Json& j, ReadContext& ctx);

}  // namespace engine
