// GPU copies of meshes and textures, the streaming buffers, and the small matrix helpers
// the passes share.
#include <epoxy/gl.h>

#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererInternal.h"
#include "engine/render/Texture.h"

namespace engine {

// Transposes while copying: out is column-major, so row r of column c sits at out[c * 3 + r] and
// receives element (c, r) of the inverse.
void NormalMatrix(const Mat4& m, float out[9]) {
    Mat4 inv = m.Inverse();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[c * 3 + r] = inv.At(c, r);
}

// Slides a point along L until its height is h: x becomes x - ax * (y - h), and z likewise with
// az. With L = (0.5, -1, 0) and h = 0, ax is -0.5, so (0, 2, 0) lands at x = 1. L.y must not be
// zero, as both slopes divide by it.
Mat4 ShadowMatrix(Vec3 L, float h) {
    Mat4 s;
    float ax = L.x / L.y, az = L.z / L.y;
    s.At(0, 1) = -ax;
    s.At(0, 3) = ax * h;
    s.At(1, 1) = 0;
    // With the y factor zeroed, every point gets this same height, lifted slightly so the
    // flattened geometry does not fight a ground at h for depth.
    s.At(1, 3) = h + 0.003f;
    s.At(2, 1) = -az;
    s.At(2, 3) = az * h;
    return s;
}

unsigned MakeTargetTexture(int width, int height) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Only level 0 exists, and GL's default minifying filter expects mipmaps, without which the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

void MakeVertexArray(unsigned& vao, unsigned& vbo, unsigned& ibo, size_t stride,
                     std::initializer_list<FloatAttribute> attributes) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    // Bound before the buffers because the vertex array records the index buffer binding, while
    // each glVertexAttribPointer call captures whatever GL_ARRAY_BUFFER holds at that moment.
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

// Each streamed draw of a frame gets its own buffers, and frames alternate between two
// pools: re-specifying a buffer the GPU may still read would make the driver wait.
Renderer::DynSet& Renderer::NextDyn() {
    auto& pool = dyn_[frame_ % 2];
    size_t& next = dynNext_[frame_ % 2];
    // RenderFrame resets the index each frame, so the pool only grows when a frame streams more
    // draws than before: with two sets in it, the third draw adds one.
    if (next == pool.size()) {
        DynSet d;
        MakeVertexArray(d.vao, d.vbo, d.ibo, sizeof(DynVertex),
                        {{3, offsetof(DynVertex, position)}, {2, offsetof(DynVertex, uv)},
                         {4, offsetof(DynVertex, color)}});
        pool.push_back(d);
    }
    // The reference points into the vector, so a later call that grows the pool invalidates it.
    DynSet& d = pool[next++];
    glBindVertexArray(d.vao);
    // The GL_ARRAY_BUFFER binding is not part of the vertex array, so it has to be restored
    // separately before the caller fills the buffer.
    glBindBuffer(GL_ARRAY_BUFFER, d.vbo);
    return d;
}

// Looks the mesh up by id and sends its data again only when the version differs. An up-to-date
// mesh returns early with nothing bound, so callers must bind g.vao themselves before drawing. The
// reference survives later insertions into the map, but not the entry's removal by CollectGarbage.
Renderer::GpuMesh& Renderer::Upload(const Mesh& m) {
    GpuMesh& g = meshes_[m.id()];
    // Stamped before the early return, so a mesh that never changes still counts as in use.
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

// Null selects the shared white texture, which leaves a multiplied colour unchanged. The name is
// returned without a promise that it is bound: only the upload path binds it, replacing what the
// active unit held.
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
    // Mipmaps are built from level 0, so this must follow the upload. Other textures get a
    // minifying filter that reads level 0 alone, since no mipmaps are made for them.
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

// RenderFrame calls this every 60 frames, so an entry goes between 121 and 180 frames after its
// last use: one last used in frame 59 is freed in frame 180, one from frame 60 only in frame 240.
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
    // These entries own no GL objects, so erasing them is enough.
    for (auto it = stability_.begin(); it != stability_.end();) {
        if (frame_ - it->second.lastFrame > kKeepFrames) it = stability_.erase(it);
        else ++it;
    }
    for (auto it = layers_.begin(); it != layers_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            DeleteLayer(it->second);
            it = layers_.erase(it);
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

}  // namespace engine
