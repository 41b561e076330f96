#pragma once
// The box round the meshes of an object and its children, in the object's own axes. Only the
// meshes on the object's own layer count: what rides along on another layer (a minimap marker
// high above a car) is not part of its body.
#include <optional>

#include "platform/render/Mesh.h"

namespace dw {

class GameObject;

// Nothing when no mesh counts (a body built on start has none yet).
std::optional<Bounds> LocalMeshBounds(GameObject& root);

}  // namespace dw
