#pragma once
// Base of loadable assets (templates, materials, sprites, settings, ...). Reflection writes
// an asset reference as its resource path; engine/content's Resources loads and owns them.
#include <string>

namespace engine {

class Asset {
public:
    virtual ~Asset() = default;
    const std::string& resourcePath() const { return path_; }

private:
    friend class Resources;
    std::string path_;
};

}  // namespace engine
