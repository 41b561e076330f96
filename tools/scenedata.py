"""Scene-data pieces shared by the generators in this folder: an object with its optional fields
in the order the loader documents them, the mesh-and-renderer pair that draws it, materials,
solid boxes, wheel colliders, and the number tidying every written file goes through."""
import json
import math
import os

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")

G = 9.81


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


def rnd(x):
    """Tidy numbers in the output: 4 decimals, integers stay integers."""
    if isinstance(x, float):
        v = round(x, 4)
        return 0 if v == 0 else (int(v) if v == int(v) and abs(v) < 1e6 else v)
    if isinstance(x, list):
        return [rnd(v) for v in x]
    if isinstance(x, dict):
        return {k: rnd(v) for k, v in x.items()}
    return x


def write(path, doc):
    """Writes `doc` tidied to data/`path`, one space an indent and a newline at the end."""
    full = os.path.join(DATA, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(rnd(doc), f, indent=1)
        f.write("\n")


def mat(color, gloss=0.3, reflect=None, shader="standard", **extra):
    m = {"shader": shader, "_Color": list(color)}
    if shader == "standard":
        m["_Glossiness"] = gloss
        if reflect is not None:
            m["_Reflect"] = reflect
    m.update(extra)
    return m


def unlit(color):
    return {"shader": "unlit", "_Color": list(color)}


def solid(name, pos, size, material, rot=None, collider=True):
    comps = look("cube", material)
    if collider:
        comps.append({"type": "BoxCollider"})
    return obj(name, pos=pos, rot=rot, scale=size, comps=comps)


def friction():
    # Grip 300 is a friction coefficient of 1: about 1 g of grip, half of it once sliding.
    return {"extremumSlip": 1, "extremumValue": 300, "asymptoteSlip": 2, "asymptoteValue": 150, "stiffness": 1}


def wheel_collider(name, pos, radius, mass):
    # Travel 0.3 m; the spring holds the car at 70 % compression (0.2 m of it below the target
    # point), so the body origin rests on the ground just where the spawn point puts it, and the
    # damper is half of critical for the quarter of the car it carries.
    travel = 0.3
    quarter = mass / 4.0
    k = quarter * G / (0.2 * travel)
    damper = 0.5 * 2.0 * math.sqrt(k * quarter)
    y = radius + travel - 0.7 * travel
    return obj(name, pos=[pos[0], y, pos[2]], comps=[{
        "type": "WheelCollider", "radius": radius, "mass": 20 + radius * 40, "suspensionDistance": travel,
        "suspensionSpring": {"spring": round(k), "damper": round(damper), "targetPosition": 0.5},
        "forwardFriction": friction(), "sidewaysFriction": friction()}])


def siren_effects(children):
    """A siren bar (the object CarControl's `siren` names) flashes its lamps and wails while it
    is switched on."""
    for c in children:
        if c["name"] != "siren":
            continue
        c["components"] = [{"type": "sirenScript"},
                           {"type": "AudioSource", "clip": "sounds/siren.wav", "loop": True, "volume": 0.7,
                            "spatialBlend": 1, "minDistance": 8, "maxDistance": 250}]
        for lamp, times in (("lampRed", (0.1, 0.1)), ("lampBlue", (0.14, 0.14))):
            for l in c["children"]:
                if l["name"] == lamp:
                    l["components"].append({"type": "sirenLightScript", "lightTime": times[0], "stopTime": times[1]})
