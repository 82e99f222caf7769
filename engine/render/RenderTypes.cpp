/*
 * Announces the rendering component and asset types to ComponentRegistry and Resources, one call
 * per type, so a type added to either group needs its own line.
 */
#include "engine/render/RenderTypes.h"

#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RopeLook.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/World.h"

namespace engine {

void RegisterRenderTypes() {
    ComponentRegistry::Register<Camera>();
    ComponentRegistry::Register<Light>();
    ComponentRegistry::Register<MeshRenderer>();
    ComponentRegistry::Register<SpriteRenderer>();
    ComponentRegistry::Register<ParticleSystem>();
    ComponentRegistry::Register<Animator>();
    ComponentRegistry::Register<RopeLook>();
    // Mesh, Texture and Font pass a load function of their own; the asset types after them pass
    // none and use what RegisterAssetType does by default.
    Resources::RegisterAssetType<Mesh>(LoadMeshAsset);
    Resources::RegisterAssetType<Texture>(LoadTextureAsset);
    Resources::RegisterAssetType<Font>(LoadFontAsset);
    Resources::RegisterAssetType<Material>();
    Resources::RegisterAssetType<Sprite>();
    Resources::RegisterAssetType<AnimatorController>();
}

}  // namespace engine
