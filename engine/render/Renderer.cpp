/*
 * Drives a frame from clearing the target to the overlay, and owns the shader programs the passes
 * draw with. RenderFrame advances the frame counter that the streaming pools and garbage
 * collection rely on, gathers the overlay, then runs DrawCamera for each camera in depth order.
 * DrawCamera builds a CameraView on its stack and hands it to the passes; while litView_ points at
 * it, LitProgram can load its values into whichever lit variant is bound. Programs are compiled in
 * Build or on first use, and a failure in Build leaves the renderer refusing to draw. All of it,
 * destruction included, needs the owning GL context current.
 */
#include "engine/render/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RendererInternal.h"
#include "engine/render/Shaders.h"
#include "engine/scene/World.h"

namespace engine {

// Asks GL once per name and remembers the answer. A name the program does not use is stored as -1,
// which the glUniform calls silently ignore.
int Renderer::Program::U(const char* name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    int loc = glGetUniformLocation(id, name);
    uniforms[name] = loc;
    return loc;
}

namespace {
// Every renderer alive, for the process-wide count of what they hold. Renderers live on the
// thread that owns their context; the count is read there too.
std::vector<const Renderer*>& LiveRenderers() {
    // Created on first call, so it exists before the first renderer registers, whatever the order
    // of static initialisation.
    static std::vector<const Renderer*> live;
    return live;
}
}  // namespace

Renderer::Renderer() {
    LiveRenderers().push_back(this);
    ok_ = Build();
}

// A mesh or streaming set counts as three objects (vertex array, vertex and index buffer), a
// texture or layer as one: 10 meshes, 4 textures, 1 layer and pools of 2 and 3 sets give 30 + 4 +
// 1 + 15 = 50.
size_t Renderer::HeldGpuObjects() const {
    size_t n = meshes_.size() * 3 + textures_.size() + layers_.size();
    for (const auto& pool : dyn_) n += pool.size() * 3;
    return n;
}

size_t Renderer::LiveGpuObjects() {
    size_t n = 0;
    for (const Renderer* r : LiveRenderers()) n += r->HeldGpuObjects();
    return n;
}

Renderer::~Renderer() {
    // Unregistered first, so LiveGpuObjects can no longer reach this renderer.
    std::erase(LiveRenderers(), this);
    for (auto& [k, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [k, t] : textures_) glDeleteTextures(1, &t.tex);
    for (auto& pool : dyn_)
        for (DynSet& d : pool) {
            glDeleteVertexArrays(1, &d.vao);
            glDeleteBuffers(1, &d.vbo);
            glDeleteBuffers(1, &d.ibo);
        }
    for (auto& [c, l] : layers_) DeleteLayer(l);
    DeleteOverlayCache();
    for (Program& p : lit_)
        if (p.id) glDeleteProgram(p.id);
    for (Program* p : {&flat_, &sprite_, &shadow_, &layer_})
        if (p->id) glDeleteProgram(p->id);
}

// Returns 0 on failure with the reason in error_. After a failed link p.id is still set, so
// callers must test the return value, not p.id; CompileOnFirstUse deletes that program, and the
// destructor does so for the ones Build compiles directly.
unsigned Renderer::Compile(const char* vs, const char* fs, Program& p) {
    auto stage = [&](GLenum type, const char* src) -> unsigned {
        unsigned s = glCreateShader(type);
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        int ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024];
            glGetShaderInfoLog(s, sizeof log, nullptr, log);
            error_ = std::string("shader compile error: ") + log;
            glDeleteShader(s);
            return 0;
        }
        return s;
    };
    unsigned v = stage(GL_VERTEX_SHADER, vs), f = stage(GL_FRAGMENT_SHADER, fs);
    if (!v || !f) return 0;
    p.id = glCreateProgram();
    glAttachShader(p.id, v);
    glAttachShader(p.id, f);
    glLinkProgram(p.id);
    // Deleting an attached shader only marks it; GL frees it together with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    int ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
        error_ = std::string("shader link error: ") + log;
        return 0;
    }
    return p.id;
}

bool Renderer::Build() {
    // The version comes as ten times the major number plus the minor, so 3.2 gives 32 and is
    // refused.
    if (epoxy_gl_version() < 33) {
        error_ = "OpenGL 3.3 is needed";
        return false;
    }
    using namespace shaders;
    // Stops at the first failure, so error_ describes that one. No camera is set yet, so
    // LitProgram(0) compiles the plain variant without loading camera uniforms.
    if (!LitProgram(0) || !Compile(flat_vert, flat_frag, flat_) ||
        !Compile(sprite_vert, sprite_frag, sprite_) || !Compile(sprite_vert, shadow_frag, shadow_)) {
        Log::Error("Renderer: " + error_);
        return false;
    }
    glBindVertexArray(0);
    return true;
}

bool Renderer::CompileOnFirstUse(const char* vs, const char* fs, Program& p, const std::string& what) {
    if (p.id) return true;
    if (p.failed) return false;
    if (Compile(vs, fs, p)) return true;
    // A failed link leaves an id behind; clearing it keeps the p.id test above from taking the
    // program for a usable one.
    if (p.id) glDeleteProgram(p.id);
    p.id = 0;
    p.failed = true;
    Log::Error("Renderer: " + what + ": " + error_);
    return false;
}

Renderer::Program* Renderer::LitProgram(unsigned variant) {
    Program& p = lit_[variant % kLitVariants];
    if (!p.id) {
        if (p.failed) return nullptr;
        // The switches go right after the #version line, which must come first.
        std::string fs = shaders::lit_frag;
        // For variant 5 (textured and unlit) the inserted lines set TEXTURED 1, STRIPES 0 and
        // UNLIT 1.
        size_t line = fs.find('\n') + 1;
        fs.insert(line, "#define TEXTURED " + std::to_string((variant & kLitTextured) ? 1 : 0) +
                            "\n#define STRIPES " + std::to_string((variant & kLitStripes) ? 1 : 0) +
                            "\n#define UNLIT " + std::to_string((variant & kLitUnlit) ? 1 : 0) + "\n");
        if (!CompileOnFirstUse(shaders::lit_vert, fs.c_str(), p, "lit program " + std::to_string(variant)))
            return nullptr;
        // Uniforms are written to the program in use, and they persist in it, so the texture unit
        // is set just once.
        glUseProgram(p.id);
        glUniform1i(p.U("uTex"), 0);
    }
    glUseProgram(p.id);
    // Camera values also stay in the program, so they are loaded once per variant and camera, not
    // per draw. A variant first bound halfway through a camera still gets them here.
    if (litView_ && p.viewSerial != litViewSerial_) {
        const CameraView& v = *litView_;
        glUniformMatrix4fv(p.U("uViewProj"), 1, GL_FALSE, v.viewProj.m);
        glUniform3f(p.U("uLightDir"), v.lightDir.x, v.lightDir.y, v.lightDir.z);
        glUniform3f(p.U("uLightColor"), v.lightColor.r, v.lightColor.g, v.lightColor.b);
        glUniform3f(p.U("uSky"), v.sky.r, v.sky.g, v.sky.b);
        glUniform3f(p.U("uGround"), v.ground.r, v.ground.g, v.ground.b);
        glUniform3f(p.U("uCamPos"), v.position.x, v.position.y, v.position.z);
        glUniform3f(p.U("uFogColor"), v.fogColor.r, v.fogColor.g, v.fogColor.b);
        glUniform2f(p.U("uFogRange"), v.fogStart, v.fogEnd);
        p.viewSerial = litViewSerial_;
    }
    return &p;
}

void Renderer::RenderFrame(int width, int height, unsigned framebuffer) {
    if (!ok_) return;
    ++frame_;
    // Restarts this frame's pool; the other one keeps the buffers of the previous frame, which the
    // GPU may still be reading.
    dynNext_[frame_ % 2] = 0;
    stats_ = {};
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    framebuffer_ = framebuffer;
    // Reports the samples of the bound framebuffer, so the bind has to come first.
    glGetIntegerv(GL_SAMPLES, &targetSamples_);
    glViewport(0, 0, width, height);
    // glClear obeys the scissor, so one left on would limit the clear to its rectangle.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(clearColor.r, clearColor.g, clearColor.b, 1);
    glClearDepth(1);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    // The overlay is gathered first: a lone camera's cached layer may carry it already.
    overlay_.Clear();
    Overlays::FillAll(overlay_, width, height);
    overlayCached_ = !overlay_.commands.empty() && PrepareCachedOverlay(width, height);
    composedThisFrame_ = false;

    std::vector<Camera*> cams = World::Current().FindComponents<Camera>(false);
    // Lower depth draws first and later cameras draw over it; the stable sort keeps cameras of
    // equal depth in the order they were found.
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    Camera::SetTargetSize(width, height);
    loneCamera_ = cams.size() == 1;
    for (Camera* c : cams) {
        DrawCamera(*c, width, height);
        ++stats_.cameras;
    }
    Camera::SetTargetSize(0, 0);
    DrawOverlays(width, height);
    glBindVertexArray(0);
    // Runs after all drawing because the passes hold pointers to map entries, such as
    // DrawnMesh::gpu, that collection may erase.
    if (frame_ % 60 == 0) CollectGarbage();
}

// One camera: its viewport, then each pass in turn (see Renderer.h for the order).
void Renderer::DrawCamera(Camera& cam, int width, int height) {
    // The rect holds fractions of the target, truncated to whole pixels: a width of 0.5 on 1281
    // pixels gives 640.
    int vx = static_cast<int>(cam.rect.x * static_cast<float>(width)), vy = static_cast<int>(cam.rect.y * static_cast<float>(height));
    int vw = static_cast<int>(cam.rect.width * static_cast<float>(width)), vh = static_cast<int>(cam.rect.height * static_cast<float>(height));
    glViewport(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);
    // Colour is not cleared here; DrawBackground or the static layer supplies it later.
    if (cam.clearFlags == CameraClearFlags::SolidColor) {
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    } else if (cam.clearFlags == CameraClearFlags::Depth) {
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    CameraView v;
    v.viewProj = cam.projectionMatrix() * cam.worldToCameraMatrix();
    v.position = cam.transform().position();
    v.forward = cam.transform().forward();
    v.right = cam.transform().right();
    v.up = cam.transform().up();
    // Fog takes the gradient's bottom colour when it has one (alpha above 0), so distant meshes
    // fade towards the background.
    v.fogColor = cam.backgroundBottomColor.a > 0 ? cam.backgroundBottomColor : cam.backgroundColor;
    v.fogStart = cam.fogStart;
    v.fogEnd = cam.fogEnd;
    // Light: the scene's first light, else a soft default from above-front-left.
    v.lightDir = Vec3{0.35f, -0.8f, 0.45f}.Normalized();
    v.lightColor = {0.75f, 0.73f, 0.7f, 1};
    v.sky = {0.58f, 0.62f, 0.72f, 1};
    v.ground = {0.4f, 0.36f, 0.34f, 1};
    auto lights = World::Current().FindComponents<Light>(false);
    // Without a light shadowStrength stays 0, which turns the shadows off below.
    if (!lights.empty()) {
        Light& l = *lights.front();
        v.lightDir = l.transform().forward().Normalized();
        v.lightColor = l.color * l.intensity;
        v.sky = l.ambientSky;
        v.ground = l.ambientGround;
        v.shadowStrength = l.shadowStrength;
        v.shadowY = l.shadowPlaneY;
    }
    // ShadowMatrix divides by lightDir.y, so near-level light would stretch shadows without bound.
    // At the -0.1 limit a point 1 unit above the plane already lands about 10 units away.
    v.shadows = v.shadowStrength > 0 && v.lightDir.y < -0.1f;

    BeginLit(v);
    // Has to precede the static layer, which takes over some of the collected meshes and leaves
    // the rest to DrawOpaque.
    CollectOpaque(v);
    bool clears = cam.clearFlags == CameraClearFlags::SolidColor;
    bool layered = clears && DrawStaticLayer(cam, v, width, height);
    DrawOpaque();
    DrawRopes(v);
    // The background fills only what no mesh covered (it sits on the far plane).
    if (clears && !layered) DrawBackground(cam);
    // Blob shadows already in the copied layer are skipped, or they would darken the ground twice;
    // rope shadows are drawn every frame.
    if (v.shadows) DrawShadows(v, !(layered && blobsInLayer_), true);
    DrawTransparent(v);
    DrawSprites(v);
    // Depth writes must be back on before the next camera, since glClear leaves the depth buffer
    // untouched while they are masked.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    // v is about to go out of scope, and LitProgram would otherwise read through a dangling
    // pointer.
    litView_ = nullptr;
}

}  // namespace engine
