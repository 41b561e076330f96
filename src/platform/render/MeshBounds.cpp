/*
 * Grows one box, in the root's axes, round the transformed bounds corners of each mesh that
 * counts.
 */
#include "platform/render/MeshBounds.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/MeshRenderer.h"

namespace dw {

std::optional<Bounds> LocalMeshBounds(GameObject& root) {
  const Transform& own = root.transform();
  std::optional<Bounds> box;
  for (MeshFilter* f : root.GetComponentsInChildren<MeshFilter>()) {
    const Mesh* m = f->sharedMesh().get();
    if (!m || f->gameObject().layer() != root.layer()) continue;
    const Bounds& b = m->bounds();
    const Transform& t = f->transform();
    // A turned child can make any corner the extreme one, so all eight are tried; the box may be
    // looser than the vertices themselves.
    for (int corner = 0; corner < 8; ++corner) {
      const Vec3 p{corner & 1 ? b.max().x : b.min().x, corner & 2 ? b.max().y : b.min().y,
                   corner & 4 ? b.max().z : b.min().z};
      const Vec3 local = own.InverseTransformPoint(t.TransformPoint(p));
      if (box)
        box->Encapsulate(local);
      else
        box = Bounds{local, {}};
    }
  }
  return box;
}

}  // namespace dw
