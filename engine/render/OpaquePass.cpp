// The opaque passes: lit meshes nearest first, then the rope tubes, all writing depth.
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererInternal.h"
#include "engine/render/RopeLook.h"
#include "engine/render/TubeRenderer.h"
#include "engine/scene/World.h"

namespace engine {

// The camera's state for every lit draw: depth test and culling; each lit program takes
// the camera and light uniforms when it is first bound for this camera (LitProgram).
void Renderer::BeginLit(const CameraView& v) {
    glEnable(GL_DEPTH_TEST);
    // A fragment at equal depth passes, so of two coinciding surfaces the one drawn later shows.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Outward faces wind clockwise on screen in this left-handed space.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    // Views are told apart by address. The serial rises only when the view changes, so calling
    // this again for the same camera does not make the programs take their uniforms anew.
    if (litView_ != &v) {
        litView_ = &v;
        ++litViewSerial_;
    }
    // The draws below bind their textures without choosing a unit, so unit 0 must be the active
    // one.
    glActiveTexture(GL_TEXTURE0);
}

// Expects the state from BeginLit. The colour passed in is already the material's times the
// renderer's, so the material's own colour is not read here.
void Renderer::DrawLit(const Mat4& model, const Material* mat, const Color& c, const GpuMesh& g) {
    unsigned variant = (mat && mat->texture ? kLitTextured : 0u) | (mat && mat->unlit ? kLitUnlit : 0u);
    // Comes before the uniforms, which go to the program in use. Without a program the mesh is not
    // drawn.
    Program* p = LitProgram(variant);
    if (!p) return;
    float nm[9];
    NormalMatrix(model, nm);
    glUniformMatrix4fv(p->U("uModel"), 1, GL_FALSE, model.m);
    glUniformMatrix3fv(p->U("uNormalMat"), 1, GL_FALSE, nm);
    Vec2 tiling = mat ? mat->tiling : Vec2{1, 1}, offset = mat ? mat->offset : Vec2{0, 0};
    glUniform4f(p->U("uUVST"), tiling.x, tiling.y, offset.x, offset.y);
    glUniform4f(p->U("uColor"), c.r, c.g, c.b, c.a);
    // Without a material, these fall back to the same values a new Material has.
    glUniform1f(p->U("uSpec"), mat ? mat->specular : 0.25f);
    glUniform1f(p->U("uRim"), mat ? mat->rim : 0.2f);
    if (variant & kLitTextured) glBindTexture(GL_TEXTURE_2D, TextureFor(mat->texture));
    glBindVertexArray(g.vao);
    glDrawElements(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr);
}

// Fills both lists for one camera: drawn_ for DrawOpaque and transparent_ for the meshes that need
// blending.
void Renderer::CollectOpaque(const CameraView& v) {
    drawn_.clear();
    transparent_.clear();
    auto renderers = World::Current().FindComponents<MeshRenderer>(false);
    // Nearest first (by the far side of their bounds), so the depth test rejects hidden
    // fragments before they are shaded; a big ground plane goes last.
    std::vector<std::pair<float, MeshRenderer*>> order;
    order.reserve(renderers.size());
    for (MeshRenderer* r : renderers) {
        Mesh* m = r->drawnMesh();
        if (!m) continue;
        Vec3 ext = Scale(m->boundsMax() - m->boundsMin(), r->transform().lossyScale());
        // Depth of the object's origin along the view plus half the diagonal of its scaled bounds.
        // A 10 x 10 plane 5 ahead gets 5 + 7.07 = 12.07 and a unit cube 8 ahead gets 8.87, so the
        // cube is drawn first and hides part of the plane.
        order.emplace_back(Dot(r->transform().position() - v.position, v.forward) + ext.Magnitude() * 0.5f, r);
    }
    // Stable, so renderers with equal keys stay in the order they were found.
    std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [key, r] : order) {
        Mesh* m = r->drawnMesh();
        if (!m || m->indices.empty()) continue;
        Material* mat = r->material;
        Color c = (mat ? mat->color : Color::White()) * r->color;
        GpuMesh& g = Upload(*m);
        // The list keeps the address of the GPU mesh, which must stay valid until the passes have
        // drawn it.
        DrawnMesh d{r, r->transform().localToWorldMatrix(), &g, mat, c};
        // Judged by the combined colour, not by the texture's alpha. An alpha of 254/255, about
        // 0.996, already counts as transparent.
        if (c.a < 0.999f) transparent_.push_back(d);
        else drawn_.push_back(d);
    }
}

void Renderer::DrawOpaque() {
    for (const DrawnMesh& d : drawn_) {
        if (d.inLayer) continue;
        DrawLit(d.model, d.material, d.color, *d.gpu);
        ++stats_.drawCalls;
        stats_.triangles += d.gpu->indexCount / 3;
    }
}

// The tubes (the rope's): their meshes are rebuilt by their components every frame.
void Renderer::DrawRopes(const CameraView&) {
    ropeDrawn_.clear();
    std::unordered_map<const void*, bool> seen;
    for (TubeRenderer* rr : World::Current().FindComponents<TubeRenderer>(false)) {
        const TubeMesh& tm = rr->mesh();
        if (tm.indices.empty() || tm.positions.size() != tm.normals.size()) continue;
        Mesh& m = ropeMeshes_[rr];
        seen[rr] = true;
        // A rope at rest gives the same tube frame after frame: its buffers stay as uploaded.
        bool same = m.vertices.size() == tm.positions.size() && m.indices == tm.indices;
        m.vertices.resize(tm.positions.size());
        for (size_t i = 0; i < tm.positions.size(); ++i) {
            const MeshVertex mv{tm.positions[i], tm.normals[i], i < tm.uvs.size() ? tm.uvs[i] : Vec2{}};
            same = same && std::memcmp(&m.vertices[i], &mv, sizeof mv) == 0;
            m.vertices[i] = mv;
        }
        if (!same) {
            m.indices = tm.indices;
            m.MarkChanged();
        }
        GpuMesh& g = Upload(m);
        Color c = rr->color();
        if (c.a <= 0) c = {1.0f, 0.78f, 0.32f, 1};
        const RopeLook* look = rr->GetComponent<RopeLook>();
        const Material* mat = look ? look->material : nullptr;
        if (mat) c = mat->color;
        const Texture* tex = mat ? mat->texture : nullptr;
        Program* p = LitProgram(tex ? kLitTextured : kLitStripes);
        if (!p) continue;
        Mat4 model;
        float nm[9];
        NormalMatrix(model, nm);
        glUniformMatrix4fv(p->U("uModel"), 1, GL_FALSE, model.m);
        glUniformMatrix3fv(p->U("uNormalMat"), 1, GL_FALSE, nm);
        if (mat)
            glUniform4f(p->U("uUVST"), mat->tiling.x, mat->tiling.y, mat->offset.x, mat->offset.y);
        else
            glUniform4f(p->U("uUVST"), 1, 1, 0, 0);
        glUniform4f(p->U("uColor"), c.r, c.g, c.b, 1);
        glUniform1f(p->U("uSpec"), 0.3f);
        glUniform1f(p->U("uRim"), 0.15f);
        if (tex) glBindTexture(GL_TEXTURE_2D, TextureFor(tex));
        glBindVertexArray(g.vao);
        glDrawElements(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats_.drawCalls;
        stats_.triangles += g.indexCount / 3;
        ropeDrawn_.push_back(&g);
    }
    for (auto it = ropeMeshes_.begin(); it != ropeMeshes_.end();) {
        if (!seen.count(it->first)) it = ropeMeshes_.erase(it);
        else ++it;
    }
}

}  // namespace engine
