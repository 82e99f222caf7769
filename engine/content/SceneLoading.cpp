// Scene loading lives with the content that builds scenes, so the scene module never
// includes content.
#include "engine/content/Resources.h"
#include "engine/content/Template.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"

namespace engine {

bool World::LoadScene(const std::string& path) {
    auto j = Resources::LoadJson(path);
    if (!j) {
        Log::Error("Scene \"" + path + "\" not found");
        return false;
    }
    for (auto& [t, s] : systems_) s->OnSceneUnload();
    auto roots = roots_;
    for (GameObject* r : roots)
        if (!r->survivesSceneLoad()) DestroyNow(r);
    sceneName_ = path;
    BuildScene(*j, Resources::FileFor(path).string());
    return true;
}

}  // namespace engine
