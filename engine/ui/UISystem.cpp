/*
 * Lays out and draws the canvas trees in two walks over the same root list. UpdateLayout places
 * each root and settles rectangles from parent to child; CollectGraphics then lists the graphics
 * in draw order with their clips, and Draw turns them into triangles in one shared vertex list.
 * Draw runs the layout itself, but CollectGraphics does not, so a caller that wants current
 * positions calls UpdateLayout first.
 */
#include "engine/ui/UISystem.h"

#include <algorithm>

#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"

namespace engine {

namespace {

std::vector<Canvas*> RootCanvases() {
    std::vector<Canvas*> roots;
    for (Canvas* c : World::Current().FindComponents<Canvas>(false))
        if (c->isRootCanvas()) roots.push_back(c);
    // Stable, so canvases with equal sortingOrder keep the order in which they were found.
    std::stable_sort(roots.begin(), roots.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return roots;
}

// The object's own rectangle is applied before its groups run and before the walk enters its
// children, so each level builds on a settled parent.
void LayoutNode(Transform& t) {
    GameObject& go = t.gameObject();
    if (!go.activeInHierarchy()) return;
    if (auto* rt = go.GetComponent<RectTransform>()) rt->ApplyLocal();
    // By index, without a copy of the list for every object of every pass: a group's layout
    // may add components.
    const auto& components = go.components();
    for (size_t i = 0; i < components.size(); ++i)
        if (auto* g = ComponentCast<LayoutGroup>(components[i].get()); g && g->isActiveAndEnabled()) g->LayoutNow();
    for (Transform* c : t.children()) LayoutNode(*c);
}

// A negative width means no clip, so the other rectangle wins. Disjoint inputs give width 0, which
// still clips: x ranges 0..10 and 20..30 give x0 = 20, x1 = 10, width 0.
Rect Intersect(Rect a, Rect b) {
    if (a.width < 0) return b;
    if (b.width < 0) return a;
    float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

void CollectNode(Transform& t, Canvas* root, Rect clip, std::vector<UIGraphicEntry>& out) {
    GameObject& go = t.gameObject();
    if (!go.activeInHierarchy()) return;
    for (auto& c : go.components())
        if (auto* g = ComponentCast<Graphic>(c.get()); g && g->enabled()) out.push_back({g, root, clip});
    // The object's own graphics were listed above with the outer clip; a mask narrows only what
    // the children get.
    if (auto* mask = go.GetComponent<RectMask2D>(); mask && mask->enabled()) {
        if (auto* rt = go.GetComponent<RectTransform>()) {
            Vec3 w[4];
            rt->GetWorldCorners(w);
            // Smallest upright box around the corners, so a rotated mask clips to its bounds.
            float x0 = std::min({w[0].x, w[1].x, w[2].x, w[3].x}), x1 = std::max({w[0].x, w[1].x, w[2].x, w[3].x});
            float y0 = std::min({w[0].y, w[1].y, w[2].y, w[3].y}), y1 = std::max({w[0].y, w[1].y, w[2].y, w[3].y});
            clip = Intersect(clip, {x0, y0, x1 - x0, y1 - y0});
        }
    }
    for (Transform* c : t.children()) CollectNode(*c, root, clip, out);
}

}  // namespace

void UISystem::UpdateLayout() {
    for (Canvas* c : RootCanvases()) {
        c->PlaceRoot();
        LayoutNode(c->transform());
    }
}

std::vector<UIGraphicEntry> UISystem::CollectGraphics() {
    std::vector<UIGraphicEntry> out;
    for (Canvas* c : RootCanvases()) CollectNode(c->transform(), c, {0, 0, -1, -1}, out);
    return out;
}

void UISystem::Draw(DrawList2D& out) {
    UpdateLayout();
    UIMesh mesh;
    for (const UIGraphicEntry& e : CollectGraphics()) {
        Graphic& g = *e.graphic;
        float alpha = CanvasGroup::For(g.gameObject()).alpha;
        if (alpha <= 0) continue;
        Color tint = g.tint();
        tint.a *= alpha;
        mesh.Clear();
        mesh.pixelScale = std::fabs(g.transform().lossyScale().x);
        g.PopulateMesh(mesh);
        if (mesh.indices.empty()) continue;
        Mat4 m = g.transform().localToWorldMatrix();
        out.SetState(g.mainTexture(), e.clip);
        // Mesh indices count from 0 for each graphic: with 8 vertices already in the list, index 2
        // becomes 10.
        auto base = static_cast<uint32_t>(out.vertices.size());
        for (Vertex2D v : mesh.vertices) {
            Vec3 p = m.MultiplyPoint({v.position.x, v.position.y, 0});
            v.position = {p.x, p.y};
            v.color = v.color * tint;
            out.vertices.push_back(v);
        }
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
            out.AddTriangle(base + mesh.indices[i], base + mesh.indices[i + 1], base + mesh.indices[i + 2]);
    }
}

void UISystem::InstallOverlay() {
    Overlays::Register("ui", [](DrawList2D& out, int, int) { Draw(out); });
}

}  // namespace engine
