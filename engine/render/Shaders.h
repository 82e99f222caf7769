#pragma once
// The renderer's GLSL sources. Each lives in engine/render/shaders/<name>.<stage> and is
// compiled into the binary as engine::shaders::<name>_<stage>.
namespace engine::shaders {

extern const char* const lit_vert;     // lit meshes and rope tubes: per-vertex light
extern const char* const lit_frag;     // highlight, fog, texture and rope stripes per pixel (one
                                       // program per material combination, see LitProgram)
extern const char* const flat_vert;    // positions only
extern const char* const flat_frag;    // one colour
extern const char* const sprite_vert;  // position, uv, colour
extern const char* const sprite_frag;  // texture times colour: sprites, particles, UI, sky
extern const char* const shadow_frag;  // the two blob shadow passes
extern const char* const layer_frag;   // a cached layer's texels as they are (with sprite_vert)

}  // namespace engine::shaders
