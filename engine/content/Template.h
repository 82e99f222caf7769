#pragma once
// Templates (prefabs) and scenes are JSON object trees:
//   { "name": "Enemy", "tag": "Enemy", "active": true,
//     "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//     "components": [ { "type": "CapsuleCollider", "radius": 0.3 }, ... ],
//     "children": [ ... ] }
// A child may instead be { "template": "Templates/Enemy", "name": ..., "position": ... }: an
// instance of another template with its name, tag, active flag and pose overridden.
// A scene file is { "type": "Scene", "objects": [ ... ] }.
// Scene references inside component fields are paths of object names relative to the
// template root ("Rope Solver/End"; "." is the root itself); in a scene, relative to the
// scene, whose first segment is a root object's name.
#include <string>

#include "engine/content/Resources.h"
#include "engine/scene/GameObject.h"

namespace engine {

class Template : public Asset {
public:
    Json root;         // the object tree
    std::string file;  // where it came from, for error messages
};

// Builds a copy of the template (active as authored), under parent at the given local pose.
// Errors in the content are logged with file and path; what can be built is built.
GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
GameObject* Instantiate(const Template& t, const Vec3& position, const Quat& rotation,
                        Transform* parent = nullptr);

// Builds objects from a JSON tree, as a scene or template load does. Returns the root.
GameObject* BuildObjectTree(const Json& tree, const std::string& file, Transform* parent);
// Builds every object of a scene JSON ({"objects": [...]}); returns how many errors occurred.
int BuildScene(const Json& scene, const std::string& file);

// How Resources builds a template from its JSON ({"root": tree} or the tree itself).
Resources::Loader TemplateLoader();

}  // namespace engine
