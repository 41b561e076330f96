"""Scene-data objects shared by the generators in this folder: an object with its optional
fields in the order the loader documents them, and the mesh-and-renderer pair that draws it."""

def obj(name, pos=None, rot=None, scale=None, comps=None, children=None, tag=None, active=None, layer=None):
    o = {"name": name}
    if tag is not None:
        o["tag"] = tag
    if layer is not None:
        o["layer"] = layer
    if active is not None:
        o["active"] = active
    if pos is not None:
        o["position"] = list(pos)
    if rot is not None:
        o["rotation"] = list(rot)
    if scale is not None:
        o["scale"] = list(scale)
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def look(mesh, material, shadows=True):
    r = {"type": "MeshRenderer", "materials": [material]}
    if not shadows:
        r["castShadows"] = False
    return [{"type": "MeshFilter", "mesh": mesh}, r]
