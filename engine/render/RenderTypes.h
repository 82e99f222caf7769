#pragma once
namespace engine {
// Registers the rendering components (Camera, Light, MeshRenderer, SpriteRenderer,
// ParticleSystem, Animator) and assets (Mesh, Material, Texture, Sprite, Font,
// AnimatorController). Safe to call more than once.
void RegisterRenderTypes();
}  // namespace engine
