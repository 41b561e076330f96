#!/usr/bin/env python3
"""Writes the pedestrian templates that pedestrian waypoints load by name (pedestrian1Prefab ...).

Run from anywhere; the output is committed and depends only on this file.

Figure space: x right, y up, z forward (the way a pedestrian walks), the origin on the ground
between the feet. A pedestrian is moved by its transform alone, 1 m/s; its "walk" state swings
the legs and arms from the hips and shoulders in time with that speed, its "idle1" state stands
it up straight and lets it breathe.
"""
import math

from scenedata import look, mat, obj, write

WALK_SPEED = 1.0  # m/s: pedestrianScript's 0.02 m per 0.02 s step


SKIN = [[0.96, 0.8, 0.67], [0.78, 0.57, 0.42], [0.55, 0.37, 0.25], [0.9, 0.72, 0.58]]
SHOE = [0.1, 0.09, 0.08]

# One row per model: height in m, shirt, trousers, hair (None: bald), skin row, long hair,
# and a skirt instead of trousers over the thighs.
PEOPLE = [
    dict(height=1.80, shirt=[0.16, 0.32, 0.72], legs=[0.13, 0.15, 0.22], hair=[0.28, 0.18, 0.1], skin=0),
    dict(height=1.68, shirt=[0.78, 0.12, 0.14], legs=[0.32, 0.32, 0.35], hair=[0.08, 0.06, 0.05], skin=1, long=True),
    dict(height=1.75, shirt=[0.2, 0.45, 0.22], legs=[0.55, 0.5, 0.36], hair=None, skin=2),
    dict(height=1.63, shirt=[0.95, 0.72, 0.12], legs=[0.12, 0.12, 0.14], hair=[0.55, 0.32, 0.12], skin=3, long=True,
         skirt=[0.18, 0.2, 0.42]),
    dict(height=1.85, shirt=[0.92, 0.92, 0.9], legs=[0.2, 0.24, 0.3], hair=[0.45, 0.45, 0.45], skin=0),
]


def part(name, pos, scale, mesh, color, children=None):
    return obj(name, pos=pos, scale=scale, comps=look(mesh, mat(color, gloss=0.15), shadows=False), children=children)


def keys(times_values):
    return [{"time": t, "value": list(v)} for t, v in times_values]


def swing(path, amplitude, period, phase=0.0, axis=0, rest=None):
    """A joint swinging about its local x axis: amplitude degrees either side, sampled in
    eighths of the period (linear in between reads as a smooth swing at walking pace)."""
    out = []
    for i in range(9):
        t = period * i / 8
        a = amplitude * math.sin(2 * math.pi * (i / 8 + phase))
        v = list(rest or [0, 0, 0])
        v[axis] += a
        out.append((t, v))
    return {"path": path, "property": "rotation", "keys": keys(out)}


def pedestrian(n, p):
    h = p["height"]
    k = h / 1.8                       # everything scales with height
    hip = 0.94 * k                    # hip joint above the ground
    leg = hip - 0.04 * k              # hip to sole
    shoulder = 1.47 * k
    arm = 0.62 * k
    skin = SKIN[p["skin"]]

    def limb(name, x, top, length, width, color, end):
        # The joint sits at `top`; the limb hangs from it, so rotating the joint swings it. `end`
        # is the hand or foot: (position, scale, mesh, colour).
        return obj(name, pos=[x, top, 0], children=[
            part("limb", [0, -length / 2, 0], [width, length / 2, width], "cylinder", color),
            part("end", *end),
        ])

    hand = ([0, -arm - 0.03 * k, 0], [0.09 * k] * 3, "sphere", skin)
    shoe = ([0, -leg + 0.03 * k, 0.05 * k], [0.12 * k, 0.07 * k, 0.27 * k], "cube", SHOE)
    body_children = [
        part("torso", [0, (shoulder - hip) / 2 + 0.02 * k, 0], [0.4 * k, shoulder - hip + 0.08 * k, 0.22 * k], "cube",
             p["shirt"]),
        part("neck", [0, shoulder - hip + 0.05 * k, 0], [0.1 * k, 0.06 * k, 0.1 * k], "cylinder", skin),
        part("head", [0, shoulder - hip + 0.2 * k, 0], [0.22 * k, 0.25 * k, 0.23 * k], "sphere", skin),
        part("nose", [0, shoulder - hip + 0.19 * k, 0.115 * k], [0.04 * k, 0.05 * k, 0.05 * k], "cube", skin),
        limb("armL", -0.25 * k, shoulder - hip - 0.02 * k, arm, 0.1 * k, p["shirt"], hand),
        limb("armR", 0.25 * k, shoulder - hip - 0.02 * k, arm, 0.1 * k, p["shirt"], hand),
    ]
    if p["hair"] is not None:
        body_children.append(part("hair", [0, shoulder - hip + 0.25 * k, -0.015 * k], [0.235 * k, 0.18 * k, 0.24 * k],
                                  "sphere", p["hair"]))
        if p.get("long"):
            body_children.append(part("hairBack", [0, shoulder - hip + 0.1 * k, -0.08 * k],
                                      [0.2 * k, 0.22 * k, 0.06 * k], "cube", p["hair"]))
    if p.get("skirt"):
        body_children.append(part("skirt", [0, -0.14 * k, 0], [0.44 * k, 0.3 * k, 0.3 * k], "cube", p["skirt"]))

    children = [
        obj("body", pos=[0, hip, 0], children=body_children),
        limb("legL", -0.1 * k, hip, leg - 0.06 * k, 0.15 * k, p["legs"], shoe),
        limb("legR", 0.1 * k, hip, leg - 0.06 * k, 0.15 * k, p["legs"], shoe),
    ]

    # Two steps a cycle; a step is about 0.75 of the leg's length at walking pace.
    stride = 0.75 * leg
    period = 2 * stride / WALK_SPEED
    legs_deg = math.degrees(math.asin(min(0.9, stride / 2 / leg)))
    bob = [(period * i / 8, [0, hip + 0.02 * k * abs(math.cos(2 * math.pi * i / 8)), 0]) for i in range(9)]
    walk = {"name": "walk", "duration": period, "loop": True, "tracks": [
        swing("legL", legs_deg, period),
        swing("legR", legs_deg, period, 0.5),
        swing("body/armL", 0.8 * legs_deg, period, 0.5, rest=[0, 0, -4]),
        swing("body/armR", 0.8 * legs_deg, period, rest=[0, 0, 4]),
        {"path": "body", "property": "position", "keys": keys(bob)},
    ]}
    breathe = 3.0
    idle = {"name": "idle1", "duration": breathe, "loop": True, "tracks": [
        {"path": "legL", "property": "rotation", "keys": keys([(0, [0, 0, 0])])},
        {"path": "legR", "property": "rotation", "keys": keys([(0, [0, 0, 0])])},
        swing("body/armL", 2, breathe, rest=[0, 0, -5]),
        swing("body/armR", 2, breathe, rest=[0, 0, 5]),
        {"path": "body", "property": "position",
         "keys": keys([(0, [0, hip, 0]), (breathe / 2, [0, hip + 0.008 * k, 0]), (breathe, [0, hip, 0])])},
    ]}
    return obj("pedestrian%dPrefab" % n, comps=[
        {"type": "pedestrianScript"},
        # Out of every camera's view the limbs stay as they are; the clock runs on.
        {"type": "Animator", "defaultState": "walk", "states": [walk, idle], "cullingMode": "CullUpdateTransforms"},
    ], children=children)


def main():
    for n, p in enumerate(PEOPLE, start=1):
        write("templates/pedestrian%dPrefab.json" % n, {"objects": [pedestrian(n, p)]})


if __name__ == "__main__":
    main()
