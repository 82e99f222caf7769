#include "engine/render/Renderer.h"

#include <initializer_list>

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/GLContext.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/World.h"
#ifdef ZK_HAVE_ROPE
#include "engine/rope/ExtrudedRopeRenderer.h"
#endif

namespace engine {

namespace {

// Software renderers (Mesa's llvmpipe) pay for every fragment instruction, so the soft
// lighting is computed per vertex: wrapped diffuse, a sky-to-ground ambient and a faint
// rim. Only the broad highlight and the distance fog are per pixel. Meshes are smooth enough for
// this to look the same.
const char* kLitVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform vec4 uUVST;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uCamPos;
uniform float uRim;
out vec3 vNormal;
out vec3 vView;
out vec2 vUV;
out vec3 vLight;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vec3 n = normalize(uNormalMat * aNormal);
    vec3 v = uCamPos - w.xyz;
    float dist = length(v);
    v /= max(dist, 1e-5);
    vec3 l = -uLightDir;
    float diff = max((dot(n, l) + 0.35) / 1.35, 0.0);
    vec3 amb = mix(uGround, uSky, n.y * 0.5 + 0.5);
    float r = 1.0 - max(dot(n, v), 0.0);
    float rim = r * r * r * uRim;
    vLight = amb + uLightColor * diff + uSky * rim;
    vNormal = n;
    // Unnormalised: interpolates exactly, and its length is the fog distance.
    vView = uCamPos - w.xyz;
    vUV = aUV * uUVST.xy + uUVST.zw;
    gl_Position = uViewProj * w;
})";

const char* kLitFs = R"(#version 330 core
in vec3 vNormal;
in vec3 vView;
in vec2 vUV;
in vec3 vLight;
uniform vec4 uColor;
uniform vec2 uFogRange;
uniform sampler2D uTex;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uFogColor;
uniform float uSpec;
uniform int uUnlit;
uniform int uTextured;  // 0: plain colour, no texture fetch (a white texel changes nothing)
uniform int uStripes;  // the rope's twisted strands, drawn without a texture fetch
out vec4 oColor;
void main() {
    vec4 albedo = uColor;
    if (uTextured == 1) albedo = texture(uTex, vUV) * uColor;
    if (uStripes == 1) albedo.rgb *= 0.86 + 0.14 * smoothstep(-0.35, 0.35, sin((vUV.x + vUV.y * 2.0) * 12.566));
    vec3 c = albedo.rgb;
    // One inverse square root serves both the view direction and the fog distance.
    float d2 = max(dot(vView, vView), 1e-10);
    float inv = inversesqrt(d2);
    if (uUnlit == 0) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        vec3 h = normalize(vView * inv - uLightDir);
        float s = max(dot(n, h), 0.0);
        s *= s; s *= s; s *= s; s *= s;  // s^16
        c = c * vLight + uLightColor * (s * uSpec);
        // Bright pastel colours roll off towards white instead of clipping a channel.
        float m = max(c.r, max(c.g, c.b));
        if (m > 1.0) c *= (1.0 + (m - 1.0) * 0.3) / m;
    }
    // Fog per pixel: big ground quads span the whole fog range.
    float fog = uFogRange.y > uFogRange.x ? smoothstep(uFogRange.x, uFogRange.y, d2 * inv) : 0.0;
    oColor = vec4(mix(c, uFogColor, fog), albedo.a);
})";

const char* kFlatVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (uModel * vec4(aPos, 1.0)); })";

const char* kFlatFs = R"(#version 330 core
uniform vec4 uColor;
out vec4 oColor;
void main() { oColor = uColor; })";

const char* kSpriteVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUV;
out vec4 vColor;
void main() { vUV = aUV; vColor = aColor; gl_Position = uViewProj * vec4(aPos, 1.0); })";

// Kept to a bare texture times colour, which llvmpipe can draw on its fast 8-bit path
// when single-sampled without a depth test (the UI); the shadow passes have their own shader.
const char* kSpriteFs = R"(#version 330 core
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = texture(uTex, vUV) * vColor; })";

const char* kShadowFs = R"(#version 330 core
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
// Blob shadow passes: 1 writes how much light is left into alpha, 2 restores opaque alpha.
uniform int uShadowMask;
out vec4 oColor;
void main() {
    vec4 c = texture(uTex, vUV) * vColor;
    oColor = uShadowMask == 1 ? vec4(0.0, 0.0, 0.0, 1.0 - c.a) : vec4(0.0, 0.0, 0.0, 1.0);
})";

struct DynVertex {
    Vec3 position;
    Vec2 uv;
    Color color;
};

struct Batch {
    const Texture* texture;
    Rect clip;
    uint32_t first, count;
};

void NormalMatrix(const Mat4& m, float out[9]) {
    // Inverse transpose of the upper 3x3, so non-uniform scales keep normals right.
    Mat4 inv = m.Inverse();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[c * 3 + r] = inv.At(c, r);
}

Mat4 ShadowMatrix(Vec3 L, float h) {
    Mat4 s;
    float ax = L.x / L.y, az = L.z / L.y;
    s.At(0, 1) = -ax;
    s.At(0, 3) = ax * h;
    s.At(1, 1) = 0;
    s.At(1, 3) = h + 0.003f;
    s.At(2, 1) = -az;
    s.At(2, 3) = az * h;
    return s;
}

}  // namespace

int Renderer::Program::U(const char* name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    int loc = glGetUniformLocation(id, name);
    uniforms[name] = loc;
    return loc;
}

Renderer::Renderer() { ok_ = Build(); }

Renderer::~Renderer() {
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
    for (Program* p : {&lit_, &flat_, &sprite_, &shadow_})
        if (p->id) glDeleteProgram(p->id);
}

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
    if (epoxy_gl_version() < 33) {
        error_ = "OpenGL 3.3 is needed";
        return false;
    }
    if (!Compile(kLitVs, kLitFs, lit_) || !Compile(kFlatVs, kFlatFs, flat_) || !Compile(kSpriteVs, kSpriteFs, sprite_) ||
        !Compile(kSpriteVs, kShadowFs, shadow_)) {
        Log::Error("Renderer: " + error_);
        return false;
    }
    glBindVertexArray(0);
    return true;
}

namespace {
// A vertex array with its vertex and index buffers, left bound; attributes are float
// vectors numbered in order.
struct FloatAttribute {
    GLint size;
    size_t offset;
};
void MakeVertexArray(GLuint& vao, GLuint& vbo, GLuint& ibo, size_t stride,
                     std::initializer_list<FloatAttribute> attributes) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    GLuint index = 0;
    for (const FloatAttribute& a : attributes) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, a.size, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<void*>(a.offset));
        ++index;
    }
}

}  // namespace

// Each streamed draw of a frame gets its own buffers, and frames alternate between two
// pools: re-specifying a buffer the GPU may still read would make the driver wait.
Renderer::DynSet& Renderer::NextDyn() {
    auto& pool = dyn_[frame_ % 2];
    size_t& next = dynNext_[frame_ % 2];
    if (next == pool.size()) {
        DynSet d;
        MakeVertexArray(d.vao, d.vbo, d.ibo, sizeof(DynVertex),
                        {{3, offsetof(DynVertex, position)}, {2, offsetof(DynVertex, uv)},
                         {4, offsetof(DynVertex, color)}});
        pool.push_back(d);
    }
    DynSet& d = pool[next++];
    glBindVertexArray(d.vao);
    glBindBuffer(GL_ARRAY_BUFFER, d.vbo);
    return d;
}

void Renderer::DrawLit(const Mat4& model, const Material* mat, const Color& c, const GpuMesh& g) {
    float nm[9];
    NormalMatrix(model, nm);
    glUniformMatrix4fv(lit_.U("uModel"), 1, GL_FALSE, model.m);
    glUniformMatrix3fv(lit_.U("uNormalMat"), 1, GL_FALSE, nm);
    Vec2 tiling = mat ? mat->tiling : Vec2{1, 1}, offset = mat ? mat->offset : Vec2{0, 0};
    glUniform4f(lit_.U("uUVST"), tiling.x, tiling.y, offset.x, offset.y);
    glUniform4f(lit_.U("uColor"), c.r, c.g, c.b, c.a);
    glUniform1f(lit_.U("uSpec"), mat ? mat->specular : 0.25f);
    glUniform1f(lit_.U("uRim"), mat ? mat->rim : 0.2f);
    glUniform1i(lit_.U("uUnlit"), mat && mat->unlit ? 1 : 0);
    glUniform1i(lit_.U("uTextured"), mat && mat->texture ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, TextureFor(mat ? mat->texture : nullptr));
    glBindVertexArray(g.vao);
    glDrawElements(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr);
}

Renderer::GpuMesh& Renderer::Upload(const Mesh& m) {
    GpuMesh& g = meshes_[m.id()];
    g.lastUsed = frame_;
    if (g.vao && g.version == m.version()) return g;
    if (!g.vao) {
        MakeVertexArray(g.vao, g.vbo, g.ibo, sizeof(MeshVertex),
                        {{3, offsetof(MeshVertex, position)}, {3, offsetof(MeshVertex, normal)},
                         {2, offsetof(MeshVertex, uv)}});
    } else {
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(MeshVertex)), m.vertices.data(), GL_DYNAMIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)), m.indices.data(), GL_DYNAMIC_DRAW);
    g.indexCount = static_cast<int>(m.indices.size());
    g.version = m.version();
    return g;
}

unsigned Renderer::TextureFor(const Texture* t) {
    if (!t) t = Texture::White();
    GpuTexture& g = textures_[t->id()];
    g.lastUsed = frame_;
    if (g.tex && g.version == t->version()) return g.tex;
    if (!g.tex) glGenTextures(1, &g.tex);
    glBindTexture(GL_TEXTURE_2D, g.tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 t->pixels.empty() ? nullptr : t->pixels.data());
    bool repeat = t->wrap == TextureWrap::Repeat;
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (repeat && t->linear) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t->linear ? GL_LINEAR : GL_NEAREST);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t->linear ? GL_LINEAR : GL_NEAREST);
    g.version = t->version();
    return g.tex;
}

void Renderer::CollectGarbage() {
    // Assets unloaded or meshes rebuilt under a new id stop being drawn; free them later.
    constexpr long long kKeepFrames = 120;
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            glDeleteTextures(1, &it->second.tex);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::RenderFrame(int width, int height, unsigned framebuffer) {
    if (!ok_) return;
    ++frame_;
    dynNext_[frame_ % 2] = 0;
    stats_ = {};
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(clearColor.r, clearColor.g, clearColor.b, 1);
    glClearDepth(1);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    std::vector<Camera*> cams = World::Current().FindComponents<Camera>(false);
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    Camera::SetTargetSize(width, height);
    for (Camera* c : cams) {
        DrawCamera(*c, width, height);
        ++stats_.cameras;
    }
    Camera::SetTargetSize(0, 0);
    DrawOverlays(width, height);
    glBindVertexArray(0);
    if (frame_ % 60 == 0) CollectGarbage();
}

void Renderer::DrawBackground(const Camera& cam) {
    Color top = cam.backgroundColor, bottom = cam.backgroundBottomColor.a > 0 ? cam.backgroundBottomColor : top;
    bottom.a = top.a = 1;
    // Just inside the far plane, drawn with the depth test and no depth writes.
    const float z = 0.99999f;
    DynVertex v[4] = {{{-1, -1, z}, {0, 0}, bottom}, {{-1, 1, z}, {0, 1}, top}, {{1, 1, z}, {1, 1}, top}, {{1, -1, z}, {1, 0}, bottom}};
    uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(sprite_.id);
    Mat4 id;
    glUniformMatrix4fv(sprite_.U("uViewProj"), 1, GL_FALSE, id.m);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, TextureFor(nullptr));
    glUniform1i(sprite_.U("uTex"), 0);
    NextDyn();
    glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof idx, idx, GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    glDepthMask(GL_TRUE);
    ++stats_.drawCalls;
}

void Renderer::DrawCamera(Camera& cam, int width, int height) {
    int vx = static_cast<int>(cam.rect.x * static_cast<float>(width)), vy = static_cast<int>(cam.rect.y * static_cast<float>(height));
    int vw = static_cast<int>(cam.rect.width * static_cast<float>(width)), vh = static_cast<int>(cam.rect.height * static_cast<float>(height));
    glViewport(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);
    if (cam.clearFlags == CameraClearFlags::SolidColor) {
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    } else if (cam.clearFlags == CameraClearFlags::Depth) {
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    Mat4 view = cam.worldToCameraMatrix();
    Mat4 viewProj = cam.projectionMatrix() * view;
    Vec3 camPos = cam.transform().position();

    // Light: the scene's first light, else a soft default from above-front-left.
    Vec3 lightDir = Vec3{0.35f, -0.8f, 0.45f}.Normalized();
    Color lightColor{0.75f, 0.73f, 0.7f, 1}, sky{0.58f, 0.62f, 0.72f, 1}, ground{0.4f, 0.36f, 0.34f, 1};
    float shadowStrength = 0, shadowY = 0;
    auto lights = World::Current().FindComponents<Light>(false);
    if (!lights.empty()) {
        Light& l = *lights.front();
        lightDir = l.transform().forward().Normalized();
        lightColor = l.color * l.intensity;
        sky = l.ambientSky;
        ground = l.ambientGround;
        shadowStrength = l.shadowStrength;
        shadowY = l.shadowPlaneY;
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Outward faces wind clockwise on screen in this left-handed space.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);

    glUseProgram(lit_.id);
    glUniformMatrix4fv(lit_.U("uViewProj"), 1, GL_FALSE, viewProj.m);
    glUniform3f(lit_.U("uLightDir"), lightDir.x, lightDir.y, lightDir.z);
    glUniform3f(lit_.U("uLightColor"), lightColor.r, lightColor.g, lightColor.b);
    glUniform3f(lit_.U("uSky"), sky.r, sky.g, sky.b);
    glUniform3f(lit_.U("uGround"), ground.r, ground.g, ground.b);
    glUniform3f(lit_.U("uCamPos"), camPos.x, camPos.y, camPos.z);
    glUniform1i(lit_.U("uTex"), 0);
    glUniform1i(lit_.U("uStripes"), 0);
    Color fogColor = cam.backgroundBottomColor.a > 0 ? cam.backgroundBottomColor : cam.backgroundColor;
    glUniform3f(lit_.U("uFogColor"), fogColor.r, fogColor.g, fogColor.b);
    glUniform2f(lit_.U("uFogRange"), cam.fogStart, cam.fogEnd);
    glActiveTexture(GL_TEXTURE0);

    ropeDrawn_.clear();
    auto renderers = World::Current().FindComponents<MeshRenderer>(false);
    struct Drawn {
        const MeshRenderer* r;
        Mat4 model;
        GpuMesh* gpu;
    };
    std::vector<Drawn> drawn;
    drawn.reserve(renderers.size());
    std::vector<Drawn> transparent;
    // Nearest first (by the far side of their bounds), so the depth test rejects hidden
    // fragments before they are shaded; a big ground plane goes last.
    Vec3 camFwd0 = cam.transform().forward();
    std::vector<std::pair<float, MeshRenderer*>> order;
    order.reserve(renderers.size());
    for (MeshRenderer* r : renderers) {
        Mesh* m = r->drawnMesh();
        if (!m) continue;
        Vec3 ext = Scale(m->boundsMax() - m->boundsMin(), r->transform().lossyScale());
        order.emplace_back(Dot(r->transform().position() - camPos, camFwd0) + ext.Magnitude() * 0.5f, r);
    }
    std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [key, r] : order) {
        Mesh* m = r->drawnMesh();
        if (!m || m->indices.empty()) continue;
        Material* mat = r->material;
        Color c = (mat ? mat->color : Color::White()) * r->color;
        Mat4 model = r->transform().localToWorldMatrix();
        GpuMesh& g = Upload(*m);
        if (c.a < 0.999f) {
            transparent.push_back({r, model, &g});
            continue;
        }
        DrawLit(model, mat, c, g);
        ++stats_.drawCalls;
        stats_.triangles += g.indexCount / 3;
        drawn.push_back({r, model, &g});
    }

#ifdef ZK_HAVE_ROPE
    // The rope tubes: their meshes are rebuilt by the rope module every frame.
    std::unordered_map<const void*, bool> seen;
    for (ExtrudedRopeRenderer* rr : World::Current().FindComponents<ExtrudedRopeRenderer>(false)) {
        const TubeMesh& tm = rr->mesh();
        if (tm.indices.empty() || tm.positions.size() != tm.normals.size()) continue;
        Mesh& m = ropeMeshes_[rr];
        seen[rr] = true;
        m.vertices.resize(tm.positions.size());
        for (size_t i = 0; i < tm.positions.size(); ++i)
            m.vertices[i] = {tm.positions[i], tm.normals[i], i < tm.uvs.size() ? tm.uvs[i] : Vec2{}};
        m.indices = tm.indices;
        m.MarkChanged();
        GpuMesh& g = Upload(m);
        Color c = rr->color();
        if (c.a <= 0) c = {1.0f, 0.78f, 0.32f, 1};
        Mat4 model;
        float nm[9];
        NormalMatrix(model, nm);
        glUseProgram(lit_.id);
        glUniformMatrix4fv(lit_.U("uModel"), 1, GL_FALSE, model.m);
        glUniformMatrix3fv(lit_.U("uNormalMat"), 1, GL_FALSE, nm);
        glUniform4f(lit_.U("uUVST"), 1, 1, 0, 0);
        glUniform4f(lit_.U("uColor"), c.r, c.g, c.b, 1);
        glUniform1f(lit_.U("uSpec"), 0.3f);
        glUniform1f(lit_.U("uRim"), 0.15f);
        glUniform1i(lit_.U("uUnlit"), 0);
        glUniform1i(lit_.U("uStripes"), 1);
        glUniform1i(lit_.U("uTextured"), 0);
        glBindTexture(GL_TEXTURE_2D, TextureFor(nullptr));
        glBindVertexArray(g.vao);
        glDrawElements(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr);
        glUniform1i(lit_.U("uStripes"), 0);
        ++stats_.drawCalls;
        stats_.triangles += g.indexCount / 3;
        ropeDrawn_.push_back(&g);
    }
    for (auto it = ropeMeshes_.begin(); it != ropeMeshes_.end();) {
        if (!seen.count(it->first)) it = ropeMeshes_.erase(it);
        else ++it;
    }
#endif

    // The background fills only what no mesh covered (it sits on the far plane).
    if (cam.clearFlags == CameraClearFlags::SolidColor) DrawBackground(cam);

    // Soft shadows. Meshes get a soft blob on the ground under them, shifted along the light
    // and fading with height: a handful of quads instead of every caster's triangles again,
    // the look casual games use. The rope, long and thin, is flattened onto the ground as it
    // is (each pixel darkened once).
    if (shadowStrength > 0 && lightDir.y < -0.1f) {
        static Texture* blob = Texture::Generate("softCircle", Json{{"size", 64}}).release();
        Vec2 lean{-lightDir.x / lightDir.y, -lightDir.z / lightDir.y};
        std::vector<DynVertex> verts;
        std::vector<uint32_t> idx;
        for (const Drawn& d : drawn) {
            if (!d.r->castShadows) continue;
            Mesh* m = d.r->drawnMesh();
            Vec3 lo = m->boundsMin(), hi = m->boundsMax(), wlo{1e30f, 1e30f, 1e30f}, whi{-1e30f, -1e30f, -1e30f};
            for (int k = 0; k < 8; ++k) {
                Vec3 c = d.model.MultiplyPoint({(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z});
                wlo = {std::min(wlo.x, c.x), std::min(wlo.y, c.y), std::min(wlo.z, c.z)};
                whi = {std::max(whi.x, c.x), std::max(whi.y, c.y), std::max(whi.z, c.z)};
            }
            float lift = wlo.y - shadowY;
            if (whi.y < shadowY || lift > 4) continue;
            float fade = Clamp01(1 - std::max(lift, 0.0f) / 4);
            float midY = (wlo.y + whi.y) * 0.5f - shadowY;
            Vec3 c{(wlo.x + whi.x) * 0.5f + lean.x * std::max(midY, 0.0f) * 0.3f, shadowY + 0.004f,
                   (wlo.z + whi.z) * 0.5f + lean.y * std::max(midY, 0.0f) * 0.3f};
            float rx = (whi.x - wlo.x) * 0.72f + 0.05f, rz = (whi.z - wlo.z) * 0.72f + 0.05f;
            Color col{1, 1, 1, Clamp01(shadowStrength * 3.2f * fade)};
            auto base = static_cast<uint32_t>(verts.size());
            verts.push_back({{c.x - rx, c.y, c.z - rz}, {0, 0}, col});
            verts.push_back({{c.x - rx, c.y, c.z + rz}, {0, 1}, col});
            verts.push_back({{c.x + rx, c.y, c.z + rz}, {1, 1}, col});
            verts.push_back({{c.x + rx, c.y, c.z - rz}, {1, 0}, col});
            idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        if (!idx.empty()) {
            // Overlapping blobs (a character's many parts) must not stack up: first keep,
            // per pixel, the darkest blob in the alpha channel (minimum blending), then
            // darken each pixel once by it (stencil) and put the alpha back to opaque.
            glUseProgram(shadow_.id);
            glUniformMatrix4fv(shadow_.U("uViewProj"), 1, GL_FALSE, viewProj.m);
            glUniform1i(shadow_.U("uTex"), 0);
            glUniform1i(shadow_.U("uShadowMask"), 1);
            glBindTexture(GL_TEXTURE_2D, TextureFor(blob));
            NextDyn();
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(DynVertex)), verts.data(), GL_STREAM_DRAW);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STREAM_DRAW);
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
            glBlendEquationSeparate(GL_FUNC_ADD, GL_MIN);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(idx.size()), GL_UNSIGNED_INT, nullptr);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glBlendEquation(GL_FUNC_ADD);
            glBlendFuncSeparate(GL_ZERO, GL_DST_ALPHA, GL_ONE, GL_ZERO);
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(GL_EQUAL, 0, 0xff);
            glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
            glUniform1i(shadow_.U("uShadowMask"), 2);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(idx.size()), GL_UNSIGNED_INT, nullptr);
            glDisable(GL_STENCIL_TEST);
            glClear(GL_STENCIL_BUFFER_BIT);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
            stats_.drawCalls += 2;
        }
        if (!ropeDrawn_.empty()) {
            glEnable(GL_CULL_FACE);
            glUseProgram(flat_.id);
            glUniformMatrix4fv(flat_.U("uViewProj"), 1, GL_FALSE, viewProj.m);
            glUniform4f(flat_.U("uColor"), 0.08f, 0.07f, 0.16f, shadowStrength);
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(GL_EQUAL, 0, 0xff);
            glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
            // Triangles facing away from the light flip when flattened and are culled: the
            // lit half of the tube already covers its whole shadow.
            Mat4 shadow = ShadowMatrix(lightDir, shadowY);
            glUniformMatrix4fv(flat_.U("uModel"), 1, GL_FALSE, shadow.m);
            for (GpuMesh* g : ropeDrawn_) {
                glBindVertexArray(g->vao);
                glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
                ++stats_.drawCalls;
            }
            glDisable(GL_STENCIL_TEST);
        }
        glEnable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
    }

    // Transparent: meshes with alpha, sprites and particles, far to near.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    if (!transparent.empty()) {
        std::sort(transparent.begin(), transparent.end(), [&](const Drawn& a, const Drawn& b) {
            return Dot(a.r->transform().position() - camPos, cam.transform().forward()) >
                   Dot(b.r->transform().position() - camPos, cam.transform().forward());
        });
        glUseProgram(lit_.id);
        for (const Drawn& d : transparent) {
            Material* mat = d.r->material;
            Color c = (mat ? mat->color : Color::White()) * d.r->color;
            DrawLit(d.model, mat, c, *d.gpu);
            ++stats_.drawCalls;
        }
    }

    struct Item {
        float depth;
        int order;
        const Texture* tex;
        std::vector<DynVertex> quad;  // multiples of 4
    };
    std::vector<Item> items;
    Vec3 camRight = cam.transform().right(), camUp = cam.transform().up(), camFwd = cam.transform().forward();
    for (SpriteRenderer* s : World::Current().FindComponents<SpriteRenderer>(false)) {
        if (!s->sprite || s->color.a <= 0) continue;
        const Sprite& sp = *s->sprite;
        Vec2 size = sp.worldSize();
        Vec4 uv = sp.uv();
        if (s->flipX) std::swap(uv.x, uv.z);
        if (s->flipY) std::swap(uv.y, uv.w);
        float x0 = -sp.pivot.x * size.x, y0 = -sp.pivot.y * size.y, x1 = x0 + size.x, y1 = y0 + size.y;
        Vec3 p[4];
        const Transform& t = s->transform();
        if (s->billboard) {
            Vec3 o = t.position(), sc = t.lossyScale();
            auto at = [&](float x, float y) { return o + camRight * (x * sc.x) + camUp * (y * sc.y); };
            p[0] = at(x0, y0); p[1] = at(x0, y1); p[2] = at(x1, y1); p[3] = at(x1, y0);
        } else {
            Mat4 m = t.localToWorldMatrix();
            p[0] = m.MultiplyPoint({x0, y0, 0}); p[1] = m.MultiplyPoint({x0, y1, 0});
            p[2] = m.MultiplyPoint({x1, y1, 0}); p[3] = m.MultiplyPoint({x1, y0, 0});
        }
        Item it{Dot(t.position() - camPos, camFwd), s->sortingOrder, sp.texture, {}};
        it.quad = {{p[0], {uv.x, uv.y}, s->color}, {p[1], {uv.x, uv.w}, s->color}, {p[2], {uv.z, uv.w}, s->color}, {p[3], {uv.z, uv.y}, s->color}};
        items.push_back(std::move(it));
    }
    static Texture* dot = Texture::Generate("softCircle", Json{{"size", 64}}).release();
    for (ParticleSystem* ps : World::Current().FindComponents<ParticleSystem>(false)) {
        if (ps->particles().empty()) continue;
        Item it{Dot(ps->transform().position() - camPos, camFwd), 0, ps->texture ? ps->texture : dot, {}};
        it.quad.reserve(ps->particles().size() * 4);
        for (const Particle& p : ps->particles()) {
            float u = p.age / p.lifetime;
            Color c = Lerp(ps->startColor, ps->endColor, u);
            float h = p.size * LerpF(1, ps->endSizeScale, u) * 0.5f;
            Vec3 r = camRight * h, up = camUp * h;
            it.quad.push_back({p.position - r - up, {0, 0}, c});
            it.quad.push_back({p.position - r + up, {0, 1}, c});
            it.quad.push_back({p.position + r + up, {1, 1}, c});
            it.quad.push_back({p.position + r - up, {1, 0}, c});
        }
        items.push_back(std::move(it));
    }
    if (!items.empty()) {
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            if (a.order != b.order) return a.order < b.order;
            return a.depth > b.depth;
        });
        std::vector<DynVertex> verts;
        std::vector<uint32_t> idx;
        std::vector<Batch> batches;
        for (const Item& it : items) {
            if (batches.empty() || batches.back().texture != it.tex)
                batches.push_back({it.tex, {}, static_cast<uint32_t>(idx.size()), 0});
            for (size_t q = 0; q + 3 < it.quad.size(); q += 4) {
                auto b = static_cast<uint32_t>(verts.size());
                verts.insert(verts.end(), it.quad.begin() + static_cast<long>(q), it.quad.begin() + static_cast<long>(q) + 4);
                idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
                batches.back().count += 6;
            }
        }
        glDisable(GL_CULL_FACE);
        glUseProgram(sprite_.id);
        glUniformMatrix4fv(sprite_.U("uViewProj"), 1, GL_FALSE, viewProj.m);
        glUniform1i(sprite_.U("uTex"), 0);
        NextDyn();
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(DynVertex)), verts.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STREAM_DRAW);
        for (const Batch& b : batches) {
            glBindTexture(GL_TEXTURE_2D, TextureFor(b.texture));
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.count), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(b.first) * sizeof(uint32_t)));
            ++stats_.drawCalls;
        }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
}

void Renderer::DrawOverlays(int width, int height) {
    overlay_.Clear();
    Overlays::FillAll(overlay_, width, height);
    if (!overlay_.commands.empty()) DrawList(overlay_, width, height);
}

void Renderer::DrawList(const DrawList2D& list, int width, int height) {
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    std::vector<DynVertex> verts;
    verts.reserve(list.vertices.size());
    for (const Vertex2D& v : list.vertices) verts.push_back({{v.position.x, v.position.y, 0}, v.uv, v.color});
    glUseProgram(sprite_.id);
    Mat4 proj = Mat4::Orthographic(0, static_cast<float>(width), 0, static_cast<float>(height), -1, 1);
    glUniformMatrix4fv(sprite_.U("uViewProj"), 1, GL_FALSE, proj.m);
    glUniform1i(sprite_.U("uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    NextDyn();
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(DynVertex)), verts.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(uint32_t)), list.indices.data(), GL_STREAM_DRAW);
    for (const DrawCommand2D& c : list.commands) {
        if (c.indexCount == 0) continue;
        if (c.clip.width >= 0) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(static_cast<int>(std::floor(c.clip.x)), static_cast<int>(std::floor(c.clip.y)),
                      static_cast<int>(std::ceil(std::max(c.clip.width, 0.0f))), static_cast<int>(std::ceil(std::max(c.clip.height, 0.0f))));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, TextureFor(c.texture));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(c.firstIndex) * sizeof(uint32_t)));
        ++stats_.drawCalls;
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
}

// ---- RenderTarget ----

RenderTarget::RenderTarget(int width, int height, int samples)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), samples_(samples > 1 ? samples : 0) {
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width_, height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH24_STENCIL8, width_, height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    ok_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (samples_ > 0) {
        glGenFramebuffers(1, &resolveFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
        glGenRenderbuffers(1, &resolveColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
        ok_ = ok_ && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

RenderTarget::~RenderTarget() {
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &color_);
    glDeleteRenderbuffers(1, &depth_);
    if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
    if (resolveColor_) glDeleteRenderbuffers(1, &resolveColor_);
}

std::vector<uint8_t> RenderTarget::ReadPixels() {
    std::vector<uint8_t> px(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    unsigned from = fbo_;
    if (samples_ > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        from = resolveFbo_;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return px;
}

bool WritePng(const std::string& file, int width, int height, const std::vector<uint8_t>& rgba, std::string* error) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        if (error) *error = "no pixels to write";
        return false;
    }
    std::string png;
    auto sink = [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<size_t>(size)); };
    // PNG rows run top to bottom: start at the last row and step backwards.
    const uint8_t* last = rgba.data() + static_cast<size_t>(height - 1) * static_cast<size_t>(width) * 4;
    if (!stbi_write_png_to_func(sink, &png, width, height, 4, last, -width * 4)) {
        if (error) *error = "PNG encoding failed";
        return false;
    }
    if (!WriteFileAtomic(file, png, false)) {
        if (error) *error = "cannot write \"" + file + "\"";
        return false;
    }
    return true;
}

// ---- OffscreenRenderer ----

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::Create(int width, int height, std::string* error, int samples) {
    std::unique_ptr<OffscreenRenderer> o(new OffscreenRenderer());
    o->context_ = GLContext::CreateOffscreen(error);
    if (!o->context_) return nullptr;
    o->renderer_ = std::make_unique<Renderer>();
    if (!o->renderer_->ok()) {
        if (error) *error = o->renderer_->error();
        return nullptr;
    }
    o->target_ = std::make_unique<RenderTarget>(width, height, samples);
    if (!o->target_->ok()) {
        if (error) *error = "offscreen framebuffer incomplete";
        return nullptr;
    }
    return o;
}

OffscreenRenderer::~OffscreenRenderer() {
    // GL objects go before their context.
    if (context_) context_->MakeCurrent();
    target_.reset();
    renderer_.reset();
}

void OffscreenRenderer::Render() {
    context_->MakeCurrent();
    renderer_->RenderFrame(target_->width(), target_->height(), target_->framebuffer());
}

bool OffscreenRenderer::SavePng(const std::string& file, std::string* error) {
    context_->MakeCurrent();
    return WritePng(file, target_->width(), target_->height(), target_->ReadPixels(), error);
}

}  // namespace engine
