/*
 * Names skins, counts what a group has available, and moves skins in and out of JSON. Counts and
 * ratios ask the skins anew on each call, so they follow unlocks with no stored total to update. A
 * skin that fails to read becomes null, which SkinManager::InitSkins later drops.
 */
#include "framework/skins/Skin.h"

#include "engine/core/Format.h"
#include "engine/core/Log.h"

namespace zk {

namespace {
// The last segment of a resource path: "Game/Materials/RopeGold" names RopeGold.
std::string AssetName(const engine::Asset* a) {
    if (!a) return "NULL";
    const std::string& p = a->resourcePath();
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}
}  // namespace

void Skin::SetFullName(const std::string& p) {
    part = p;
    // The name comes from obj, so obj must be set first; a later SetObj leaves name and fullName
    // unchanged.
    name = AssetName(obj);
    fullName = engine::Format("{0}/{1}", part, name);
}

std::string Skin::GetPart(const std::string& fullName) { return fullName.substr(0, fullName.find('/')); }

std::string Skin::GetAchievementText() const { return achievement ? achievement->GetDescription() : ""; }

bool SkinGroup::ContainsNew() const {
    for (auto& s : Skins)
        if (s->IsNew()) return true;
    return false;
}

int SkinGroup::AvailableCount() const {
    int n = 0;
    for (auto& s : Skins)
        if (s->IsAvailable()) ++n;
    return n;
}

float SkinGroup::GetAvailableRatio() const {
    if (Skins.empty()) return 0.0f;
    // The casts avoid integer division: 1 of 4 gives 0.25, not 0.
    return static_cast<float>(AvailableCount()) / static_cast<float>(Skins.size());
}

std::string SkinGroup::GetAvailableRatioText() const {
    return engine::Format("{0}/{1}", AvailableCount(), Skins.size());
}

}  // namespace zk

namespace engine {

void JsonTraits<std::shared_ptr<zk::Skin>>::Read(const Json& j, std::shared_ptr<zk::Skin>& v, ReadContext& c) {
    v.reset();
    if (j.is_null()) return;
    // The context may already hold errors from earlier entries, so only a rise in the count
    // rejects this skin.
    const int errorsBefore = c.errors;
    auto fresh = std::make_shared<zk::Skin>();
    ReadReflected(TypeOf<zk::Skin>(), fresh.get(), j, c);
    if (c.errors != errorsBefore) {
        if (!c.quiet) Log::Error(c.file + ": " + c.PathText() + ": skin left out");
        return;
    }
    v = std::move(fresh);
}

void JsonTraits<std::shared_ptr<zk::Skin>>::Write(const std::shared_ptr<zk::Skin>& v, Json& out) {
    if (v) WriteReflected(TypeOf<zk::Skin>(), v.get(), out);
    else out = Json();
}

}  // namespace engine
