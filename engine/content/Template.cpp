/*
 * Turns JSON object trees into live GameObjects for scenes, template instances and single trees.
 * BuildNode creates an object, or an instance of a named template through BuildTree, then applies
 * its header, components and children, which recurse back into BuildNode. References between
 * objects are left as fixups and run once the tree stands, so a component can name an object built
 * after it. The entry points wrap the build in BeginConstruction and EndConstruction and announce
 * activation afterwards. Bad content is counted as an error in the ReadContext and skipped, while
 * its siblings are still built.
 */
#include "engine/content/Template.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldInternal.h"

namespace engine {

namespace {

// Works in one of two modes: with root set, paths start below that object; without it, the first
// segment picks a scene root by name.
class TreeResolver : public ReferenceResolver {
public:
    // Stays null until BuildTree has its finished root, so a template's paths resolve correctly
    // only once the fixups run.
    GameObject* root = nullptr;            // template: the root
    std::vector<GameObject*> sceneRoots;   // scene: the roots, first path segment
    Object* ResolveObject(const std::string& path) override {
        if (root) {
            if (path.empty() || path == ".") return root;
            Transform* t = root->transform().Find(path);
            return t ? &t->gameObject() : nullptr;
        }
        // For "Rope Solver/End" head is "Rope Solver" and "End" is looked up below it. Without a
        // slash find gives npos, and substr then takes the whole path as head.
        auto slash = path.find('/');
        std::string head = path.substr(0, slash);
        for (GameObject* r : sceneRoots) {
            // Root names may repeat. A root with the right name but without the rest of the path
            // does not end the search; the next root of that name is tried.
            if (r->name() != head) continue;
            if (slash == std::string::npos) return r;
            Transform* t = r->transform().Find(path.substr(slash + 1));
            if (t) return &t->gameObject();
        }
        return nullptr;
    }
};

// Sets just the pose parts present in the JSON. For a template instance, a missing key therefore
// keeps the pose the template gave its root.
void ApplyPose(GameObject& go, const Json& j, ReadContext& ctx) {
    Transform& t = go.transform();
    if (auto it = j.find("position"); it != j.end()) {
        ReadContext::Scope s(ctx, "position");
        // The read starts from the current value, so whatever the reader does not fill in keeps
        // it.
        Vec3 p = t.localPosition();
        JsonTraits<Vec3>::Read(*it, p, ctx);
        t.SetLocalPosition(p);
    }
    if (auto it = j.find("rotation"); it != j.end()) {
        ReadContext::Scope s(ctx, "rotation");
        Quat q = t.localRotation();
        JsonTraits<Quat>::Read(*it, q, ctx);
        t.SetLocalRotation(q);
    }
    if (auto it = j.find("scale"); it != j.end()) {
        ReadContext::Scope s(ctx, "scale");
        Vec3 sc = t.localScale();
        // A plain number is uniform scale: 2 gives (2, 2, 2). A number that does not fit a float
        // goes to the vector reader instead of being narrowed.
        if (it->is_number() && FitsFloating<float>(it->get<double>())) sc = Vec3::One() * it->get<float>();
        else JsonTraits<Vec3>::Read(*it, sc, ctx);
        t.SetLocalScale(sc);
    }
}

// Runs on a new object and again on a template's root with the instance's JSON, so absent keys
// must change nothing. A value of the wrong type is an error and leaves the old value.
void ApplyHeader(GameObject& go, const Json& j, ReadContext& ctx) {
    if (auto it = j.find("name"); it != j.end()) {
        if (it->is_string()) go.SetName(it->get<std::string>());
        else ctx.Error("name: expected a text");
    }
    if (auto it = j.find("tag"); it != j.end()) {
        if (it->is_string()) go.SetTag(it->get<std::string>());
        else ctx.Error("tag: expected a text");
    }
    ApplyPose(go, j, ctx);
    if (auto it = j.find("active"); it != j.end()) {
        if (it->is_boolean()) go.SetActive(it->get<bool>());
        else ctx.Error("active: expected a boolean");
    }
}

// Declared early because BuildChildren and BuildNode call each other.
GameObject* BuildNode(const Json& j, Transform* parent, ReadContext& ctx);

// The templates being built on this thread, outermost first: a template that contains
// itself, directly or through others, would otherwise recurse until the stack runs out.
std::vector<const Template*>& TemplatesInProgress() {
    thread_local std::vector<const Template*> building;
    return building;
}
// Marks a template as being built for the length of a scope. The scopes nest, so pop_back removes
// the entry this guard pushed; a copy would pop a second time, hence no copying.
struct TemplateInProgress {
    explicit TemplateInProgress(const Template& t) { TemplatesInProgress().push_back(&t); }
    ~TemplateInProgress() { TemplatesInProgress().pop_back(); }
    TemplateInProgress(const TemplateInProgress&) = delete;
    TemplateInProgress& operator=(const TemplateInProgress&) = delete;
};
// Compares addresses, not paths, so it relies on Resources returning the same Template object for
// a template already being built.
bool IsInProgress(const Template& t) {
    auto& b = TemplatesInProgress();
    return std::find(b.begin(), b.end(), &t) != b.end();
}

// A broken or unknown entry is reported and passed over, and the components after it are still
// created.
void BuildComponents(GameObject& go, const Json& list, ReadContext& ctx) {
    if (!list.is_array()) {
        ctx.Error("components: expected an array");
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        ReadContext::Scope s(ctx, "components[" + std::to_string(i) + "]");
        const Json& c = list[i];
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
            ctx.Error("expected an object with a \"type\"");
            continue;
        }
        std::string type = c["type"].get<std::string>();
        const ComponentRegistry::Entry* e = ComponentRegistry::Find(type);
        if (!e) {
            ctx.Error("unknown component type \"" + type + "\"");
            continue;
        }
        // The component must exist on its object first, because the reflected fields are read
        // straight into it.
        Component* comp = e->create(go);
        ReadReflected(*e->type, comp, c, ctx);
        if (auto it = c.find("enabled"); it != c.end() && it->is_boolean()) comp->SetEnabled(it->get<bool>());
    }
}

// A child that cannot be built is left out; its error is already counted in ctx, so the null from
// BuildNode needs no handling here.
void BuildChildren(GameObject& go, const Json& list, ReadContext& ctx) {
    if (!list.is_array()) {
        ctx.Error("children: expected an array");
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        ReadContext::Scope s(ctx, "children[" + std::to_string(i) + "]");
        BuildNode(list[i], &go.transform(), ctx);
    }
}

// Declared early because BuildNode and BuildTree call each other for nested templates.
GameObject* BuildTree(const Json& tree, const std::string& file, Transform* parent, ReadContext* outer);

// Returns null when nothing was created for the node. Errors in the header, components or children
// of a created object are counted but still give the object back.
GameObject* BuildNode(const Json& j, Transform* parent, ReadContext& ctx) {
    if (!j.is_object()) {
        ctx.Error("expected an object");
        return nullptr;
    }
    if (auto it = j.find("template"); it != j.end()) {
        if (!it->is_string()) {
            ctx.Error("template: expected a resource path");
            return nullptr;
        }
        const Template* t = Resources::Load<Template>(it->get<std::string>());
        if (!t) {
            ctx.Error("template \"" + it->get<std::string>() + "\" not found");
            return nullptr;
        }
        // Tested before the guard adds t. If A holds B and B holds A, the list is A, B when A
        // comes up again, and that inner A is refused.
        if (IsInProgress(*t)) {
            ctx.Error("template \"" + it->get<std::string>() + "\" contains itself");
            return nullptr;
        }
        // The guard covers the template's own tree and ends before the instance's additions below.
        // An extra child may therefore use the same template again without being taken for a
        // cycle.
        GameObject* go = nullptr;
        {
            TemplateInProgress guard(*t);
            go = BuildTree(t->root, t->file, parent, &ctx);
        }
        if (!go) return nullptr;
        // Overrides come after the template's own values, so they win. Components and children
        // listed here are added to those of the template, and their references resolve in the
        // surrounding tree because they are read with ctx, not with the template's context.
        ApplyHeader(*go, j, ctx);
        if (auto c = j.find("components"); c != j.end()) BuildComponents(*go, *c, ctx);
        if (auto ch = j.find("children"); ch != j.end()) BuildChildren(*go, *ch, ctx);
        return go;
    }
    // The fallback also serves a name that is not a string; ApplyHeader reports that case.
    std::string name = "GameObject";
    if (auto it = j.find("name"); it != j.end() && it->is_string()) name = it->get<std::string>();
    ReadContext::Scope s(ctx, name);
    GameObject* go = GameObject::Create(name, parent);
    ApplyHeader(*go, j, ctx);
    if (auto c = j.find("components"); c != j.end()) BuildComponents(*go, *c, ctx);
    if (auto ch = j.find("children"); ch != j.end()) BuildChildren(*go, *ch, ctx);
    return go;
}

// Builds one template's tree with its own reference scope; errors count into outer.
GameObject* BuildTree(const Json& tree, const std::string& file, Transform* parent, ReadContext* outer) {
    ReadContext ctx;
    ctx.file = file;
    std::vector<std::function<void(ReadContext&)>> fixups;
    TreeResolver resolver;
    ctx.fixups = &fixups;
    ctx.resolver = &resolver;
    GameObject* root = BuildNode(tree, parent, ctx);
    // From here paths resolve relative to the new root. If the root failed, the fixups are
    // dropped, as there is nothing to resolve against.
    resolver.root = root;
    if (root)
        for (auto& f : fixups) f(ctx);
    // Nested counts add up: 2 errors in this tree and 1 already in outer make 3.
    if (outer) outer->errors += ctx.errors;
    return root;
}

}  // namespace

// EndConstruction must be reached before ActivationChanged, so that activation meets a complete
// tree with its references set. A root that is inactive, itself or through its parent, is not
// announced.
GameObject* BuildObjectTree(const Json& tree, const std::string& file, Transform* parent) {
    WorldInternal::BeginConstruction();
    GameObject* root = BuildTree(tree, file, parent, nullptr);
    WorldInternal::EndConstruction();
    if (root && root->activeInHierarchy()) WorldInternal::ActivationChanged(*root);
    return root;
}

int BuildScene(const Json& scene, const std::string& file) {
    ReadContext ctx;
    ctx.file = file;
    const Json* objects = nullptr;
    if (scene.is_object()) {
        auto it = scene.find("objects");
        if (it != scene.end()) objects = &*it;
    }
    // Leaves before BeginConstruction, so the Begin and End calls stay paired.
    if (!objects || !objects->is_array()) {
        ctx.Error("a scene needs an \"objects\" array");
        return ctx.errors;
    }
    std::vector<std::function<void(ReadContext&)>> fixups;
    TreeResolver resolver;
    ctx.fixups = &fixups;
    ctx.resolver = &resolver;
    WorldInternal::BeginConstruction();
    for (size_t i = 0; i < objects->size(); ++i) {
        ReadContext::Scope s(ctx, "objects[" + std::to_string(i) + "]");
        // A root that failed is not listed, so no reference can resolve to it.
        if (GameObject* g = BuildNode((*objects)[i], nullptr, ctx)) resolver.sceneRoots.push_back(g);
    }
    // Runs after the last root is built, so the first root can refer to the last.
    for (auto& f : fixups) f(ctx);
    WorldInternal::EndConstruction();
    // Activating one root can run code that destroys another, so liveness is checked as each one's
    // turn comes.
    for (GameObject* g : resolver.sceneRoots)
        if (g->IsAlive() && g->activeInHierarchy()) WorldInternal::ActivationChanged(*g);
    return ctx.errors;
}

namespace {
// Only the build itself counts as the template in progress: components woken afterwards
// may instantiate their own template again.
GameObject* InstantiateTemplate(const Template& t, const Vec3& position, const Quat& rotation,
                                Transform* parent, bool placed) {
    WorldInternal::BeginConstruction();
    GameObject* root = nullptr;
    {
        TemplateInProgress guard(t);
        root = BuildTree(t.root, t.file, parent, nullptr);
    }
    // Done before EndConstruction and activation, so woken components see the final pose. Without
    // placed, the default zero and identity would overwrite the pose written in the template.
    if (root && placed) {
        root->transform().SetLocalPosition(position);
        root->transform().SetLocalRotation(rotation);
    }
    WorldInternal::EndConstruction();
    if (root && root->activeInHierarchy()) WorldInternal::ActivationChanged(*root);
    return root;
}
}  // namespace

GameObject* Instantiate(const Template& t, Transform* parent) {
    return InstantiateTemplate(t, Vec3{}, Quat::Identity(), parent, false);
}

GameObject* Instantiate(const Template& t, const Vec3& position, const Quat& rotation, Transform* parent) {
    return InstantiateTemplate(t, position, rotation, parent, true);
}

Resources::Loader TemplateLoader() {
    return [](const Json& j, ReadContext& c) -> std::unique_ptr<Asset> {
        auto t = std::make_unique<Template>();
        auto it = j.find("root");
        // The tree is copied, because the template is instantiated long after this JSON has been
        // read. A file with a "root" key gives that subtree, any other file is the tree itself.
        t->root = it != j.end() ? *it : j;
        t->file = c.file;
        return t;
    };
}

}  // namespace engine
