#!/usr/bin/env python3
"""Writes the cargo trailer (data/templates/cargoTrailer.json) and the depot where trailers
wait for a cargo truck (data/scenes/trailerDepot.json; the city's depot takes its layout once
the city exists). Run from anywhere; the output is committed and depends only on this file.

Trailer space: x right, y up, z forward (towards the truck), the origin on the ground under the
middle of the box. The drawbar's coupling (a trigger) sits at the height of a cargo truck's
hitch, the collider named "head" that tools/make_derby.py puts behind the truck's rear bumper.
"""
import json
import os

from scenedata import look, obj

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")

BOX_LEN, BOX_W, BOX_H, FLOOR = 6.0, 2.3, 2.2, 1.05
WHEEL_R = 0.45
AXLES = (1.7, -1.9)  # z of the front and rear axles
TRACK = 1.9
COUPLING = [0, 0.75, BOX_LEN / 2 + 1.6]  # the drawbar's end
HITCH_HEIGHT = COUPLING[1]
HITCH_Z = -3.62  # the box truck's hitch, behind its rear bumper (tools/make_derby.py)


def std(color, gloss=0.3):
    return {"shader": "standard", "_Color": color + [1], "_Glossiness": gloss}


def box(name, pos, size, material):
    return obj(name, pos=pos, scale=size, comps=look("cube", material))


def wheel(name, pos):
    friction = {"extremumSlip": 1, "extremumValue": 300, "asymptoteSlip": 2, "asymptoteValue": 150, "stiffness": 1}
    return obj(name, pos=pos, comps=[{"type": "WheelCollider", "radius": WHEEL_R, "mass": 40, "suspensionDistance": 0.25,
                                      "suspensionSpring": {"spring": 90000, "damper": 9000, "targetPosition": 0.5},
                                      "forwardFriction": friction, "sidewaysFriction": friction}])


def trailer():
    red = std([0.65, 0.12, 0.1], 0.4)
    steel = std([0.25, 0.26, 0.28], 0.5)
    tyre = std([0.05, 0.05, 0.05], 0.1)
    cover = std([0.85, 0.85, 0.8], 0.2)
    children = [
        box("bed", [0, FLOOR, 0], [BOX_W, 0.2, BOX_LEN], steel),
        box("box", [0, FLOOR + 0.1 + BOX_H / 2, 0], [BOX_W, BOX_H, BOX_LEN], cover),
        box("stripe", [0, FLOOR + 0.35, 0], [BOX_W + 0.02, 0.18, BOX_LEN * 0.98], red),
        box("drawbar", [0, (FLOOR + HITCH_HEIGHT) / 2, BOX_LEN / 2 + 0.8], [0.16, 0.14, 1.8], steel),
        obj("coupling", pos=COUPLING, comps=[{"type": "SphereCollider", "radius": 0.45, "isTrigger": True}]),
        obj("COM", pos=[0, 1.0, 0.1]),
        # The support leg, a stand under the drawbar: down while it waits, up while towed.
        box("support", [0, 0.3, BOX_LEN / 2 + 0.5], [0.12, 0.6, 0.12], steel),
    ]
    wheels = []
    for i, z in enumerate(AXLES):
        for side, x in (("L", -TRACK / 2), ("R", TRACK / 2)):
            n = "wheel%d%s" % (i, side)
            children.append(wheel(n, [x, WHEEL_R + 0.1, z]))
            children.append(obj(n + "Tyre", pos=[x, WHEEL_R, z], rot=[0, 0, 90], scale=[WHEEL_R * 2, 0.15, WHEEL_R * 2],
                                comps=look({"primitive": "cylinder", "segments": 20}, tyre)))
            wheels.append("./" + n)
    comps = [
        {"type": "Rigidbody", "mass": 8000, "angularDrag": 0.1},
        {"type": "BoxCollider", "center": [0, FLOOR + BOX_H / 2, 0], "size": [BOX_W, BOX_H + 0.2, BOX_LEN]},
        {"type": "TrailerControl", "support": "./support", "supportUpY": 0.55, "supportLength": 0.25, "wColAll": wheels,
         "COM": "./COM", "trailerMass": 3000, "connectSound": "sounds/hitch_clunk.wav"},
    ]
    return {"objects": [obj("cargoTrailer", comps=comps, children=children)]}


def depot():
    """A depot yard: the box truck, and two trailers, the first one's coupling right at the
    truck's hitch (it couples as the scene starts), the second waiting to be backed onto."""
    ground = std([0.36, 0.36, 0.35], 0.05)
    ground["_MainTex"] = "textures/grid.png"
    ground["_MainTex_ST"] = [20, 20, 0, 0]
    objects = [
        obj("Camera", tag="MainCamera", pos=[-14, 7, -12], rot=[22, 50, 0], comps=[
            {"type": "Camera", "fieldOfView": 55, "nearClipPlane": 0.3, "farClipPlane": 400,
             "backgroundColor": [0.55, 0.68, 0.8, 1]},
            {"type": "AudioListener"}]),
        obj("Sun", rot=[45, 30, 0], comps=[
            {"type": "Light", "color": [1, 0.96, 0.9, 1], "intensity": 1.0},
            {"type": "RenderSettings", "ambientLight": [0.45, 0.46, 0.5, 1]}]),
        obj("ground", pos=[0, 0, 0], scale=[40, 1, 40], comps=look("plane", ground) + [
            {"type": "BoxCollider", "center": [0, -0.5, 0], "size": [10, 1, 10]}]),
        {"template": "carJeep2Prefab", "name": "truck", "position": [0, 0.05, 0]},
        {"template": "cargoTrailer", "name": "trailer1", "position": [0, 0.05, HITCH_Z - COUPLING[2]]},
        {"template": "cargoTrailer", "name": "trailer2", "position": [8, 0.05, -12], "rotation": [0, 20, 0]},
        obj("interfaceSounds", comps=[{"type": "InterfaceSounds", "click": "sounds/ui_click.wav"}]),
    ]
    return {"objects": objects}


def write(path, doc):
    full = os.path.join(ROOT, path)
    with open(full, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def main():
    write("templates/cargoTrailer.json", trailer())
    write("scenes/trailerDepot.json", depot())


if __name__ == "__main__":
    main()
