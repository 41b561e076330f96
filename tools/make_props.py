#!/usr/bin/env python3
"""Writes the arena props' effect templates and the props arena: "sparks" (a police car's
damaging contact), "explosion" (an explosion trigger's), and the scene "propsArena", a derby
arena with a catapult, push pads, explosive barrels and a skittle lane. Run from anywhere after
make_derby.py (it builds on its arena pieces and play scene); the output is committed and
depends only on this file and make_derby.py.

Both effects remove themselves: a short burst of particles, then the object goes when its life
is over (the skid mark's self-removal, destroySkidmark, unpooled).
"""
import math

import make_derby as derby
from scenedata import look, mat, obj, solid, unlit, write


def sparks():
    burst = {"type": "ParticleEffect", "preset": 0, "rate": 600, "duration": 0.06, "maxParticles": 48,
             "lifetime": 0.35, "startSize": 0.12, "endSize": 0.03, "startSpeed": 3.5, "spread": 4.5,
             "buoyancy": -9, "drag": 1.5, "startColor": [1, 0.9, 0.45, 1], "endColor": [1, 0.35, 0.05, 0],
             "additive": True}
    return {"objects": [obj("sparks", comps=[burst, {"type": "destroySkidmark", "lifeTime": 0.6}])]}


def explosion():
    fireball = {"type": "ParticleEffect", "preset": 0, "rate": 500, "duration": 0.2, "maxParticles": 120,
                "lifetime": 0.9, "startSize": 1.6, "endSize": 3.2, "startSpeed": 4, "spread": 7,
                "buoyancy": 3, "drag": 2.5, "startColor": [1, 0.75, 0.25, 1], "endColor": [0.8, 0.15, 0.02, 0],
                "additive": True}
    smoke = {"type": "ParticleEffect", "preset": 1, "rate": 60, "duration": 0.8, "maxParticles": 80}
    bang = {"type": "AudioSource", "clip": "sounds/explosion.wav", "volume": 1, "spatialBlend": 1,
            "minDistance": 10, "maxDistance": 300}
    return {"objects": [obj("explosion", comps=[fireball, bang, {"type": "explosionSound"},
                                                {"type": "destroySkidmark", "lifeTime": 3}],
                            children=[obj("smoke", pos=[0, 1, 0], comps=[smoke])])]}


# ---- the arena -------------------------------------------------------------------------------

H = 50  # m, the walls' half size
STEEL = mat([0.45, 0.47, 0.5], gloss=0.5)
RED = mat([0.8, 0.1, 0.06], gloss=0.4)


def catapult(x0, z0):
    """An 8 m arm lying along +x from its hinge at (x0, z0), with a ramp up onto its free end,
    where its trigger area lies; the "zatvorEnd" stop stands where that end is once the arm has
    turned 100 degrees up (and back over the hinge), so the swing ends there."""
    length, thick, y = 8.0, 0.3, 0.3
    arm = obj("catapultArm", pos=[x0 + length / 2, y, z0], comps=[
        {"type": "Rigidbody", "mass": 20000, "angularDrag": 0.5},
        {"type": "BoxCollider", "size": [length, thick, 3]},
        {"type": "HingeJoint", "anchor": [-length / 2, 0, 0], "axis": [0, 0, 1], "useLimits": True,
         "lowerLimit": -2, "upperLimit": 115},
        {"type": "catapultScript"}], children=[
        obj("beam", scale=[length, thick, 3], comps=look("cube", STEEL)),
        obj("cup", pos=[length / 2 - 1.5, thick / 2 + 0.05, 0], scale=[3, 0.1, 3], comps=look("cube", RED)),
        obj("area", pos=[length / 2 - 1.5, 1.2, 0], comps=[{"type": "BoxCollider", "isTrigger": True, "size": [3, 2, 3]}]),
    ])
    a = math.radians(100)
    stop = obj("zatvorEnd", tag="zatvorEnd", pos=[x0 + (length - 1.5) * math.cos(a), y + (length - 1.5) * math.sin(a), z0],
               comps=[{"type": "BoxCollider", "isTrigger": True, "size": [1, 1, 1]}])
    top = y + thick / 2
    ramp = derby.slab("catapultRamp", (x0 + length + 6, 0, z0), (x0 + length + 0.2, top, z0), 3, STEEL)
    hinge = solid("catapultHinge", [x0 - 0.3, 0.35, z0], [0.6, 0.7, 3.4], mat([0.2, 0.2, 0.22]))
    return [arm, stop, ramp, hinge]


def push_pads():
    """Three pads in a row along the east wall, each throwing what enters up and to the north."""
    out = []
    for i, z in enumerate((-20, 0, 20)):
        out.append(obj("pushPad%d" % i, pos=[38, 0, z], children=[
            obj("plate", pos=[0, 0.03, 0], scale=[6, 0.06, 6], comps=look("cube", unlit([0.1, 0.75, 0.95]), shadows=False)),
            obj("arrow", pos=[0, 0.07, 1], rot=[0, 45, 0], scale=[2.5, 0.02, 2.5],
                comps=look("cube", unlit([0.95, 0.95, 0.95]), shadows=False)),
        ], comps=[{"type": "BoxCollider", "isTrigger": True, "center": [0, 1, 0], "size": [6, 2, 6]},
                  {"type": "gunScript", "direction": [0, 350000, 500000]}]))
    return out


def barrels():
    """Red barrels that knock about; each carries the explosion trigger round it."""
    out = []
    for i, (x, z) in enumerate(((-20, -8), (-12, 10), (6, -22), (14, 18), (-30, 28))):
        out.append(obj("barrel%d" % i, pos=[x, 0.6, z], comps=[
            {"type": "Rigidbody", "mass": 80},
            {"type": "CapsuleCollider", "radius": 0.45, "height": 1.2, "direction": 1}], children=[
            obj("drum", scale=[0.9, 0.6, 0.9], comps=look({"primitive": "cylinder", "segments": 16}, RED)),
            obj("band", pos=[0, 0.25, 0], scale=[0.92, 0.04, 0.92],
                comps=look({"primitive": "cylinder", "segments": 16}, mat([0.95, 0.8, 0.1]))),
            obj("blastArea", comps=[{"type": "SphereCollider", "isTrigger": True, "radius": 2.0},
                                    {"type": "explosionScript", "explosionTemplate": "explosion"}]),
        ]))
    return out


def skittle_lane():
    """Ten skittles in a triangle at the south end of a painted lane; knocked ones land in the
    fall areas round the pin deck and notice it."""
    white = mat([0.95, 0.95, 0.92], gloss=0.6)
    out = [obj("lane", pos=[-25, 0.02, -26], scale=[6, 0.04, 30], comps=look("cube", mat([0.75, 0.6, 0.38], gloss=0.5), shadows=False))]
    k = 0
    for row in range(4):
        for j in range(row + 1):
            x = -25 + (j - row / 2) * 1.2
            z = -36 - row * 1.1
            out.append(obj("skittle%d" % k, pos=[x, 0.8, z], comps=[
                {"type": "Rigidbody", "mass": 30},
                {"type": "CapsuleCollider", "radius": 0.28, "height": 1.6, "direction": 1},
                {"type": "skittleScript"}], children=[
                obj("pin", scale=[0.56, 0.8, 0.56], comps=look({"primitive": "sphere", "segments": 14}, white)),
                obj("stripe", pos=[0, 0.35, 0], scale=[0.5, 0.05, 0.5], comps=look({"primitive": "cylinder", "segments": 14}, RED)),
                obj("head", pos=[0, 0.7, 0], comps=[{"type": "SphereCollider", "isTrigger": True, "radius": 0.25}]),
            ]))
            k += 1
    # Fall areas behind and beside the pin deck, no higher than a fallen skittle.
    for name, pos, size in (("fallBack", [-25, 0.25, -45.5], [14, 0.5, 5]), ("fallLeft", [-33, 0.25, -38], [4, 0.5, 12]),
                            ("fallRight", [-17, 0.25, -38], [4, 0.5, 12])):
        out.append(obj(name, tag="fallTrigger", pos=pos, comps=[{"type": "BoxCollider", "isTrigger": True, "size": size}]))
    return out


def props_arena():
    ground, wall, accent = derby.materials([0.5, 0.52, 0.46], [0.6, 0.5, 0.35], [0.9, 0.7, 0.1])
    arena = derby.floor_tiles("floor", -120, -120, 120, 120, [], ground, 4)
    arena += derby.wall_ring([(-H, -H), (-H, H), (H, H), (H, -H)], 2.4, 1.0, wall)
    arena += catapult(-8, 34) + push_pads() + barrels() + skittle_lane()
    return derby.play_scene(arena, derby.spawn_ring(10, 22, phase=math.pi / 10),
                            dict(rotation=[50, 20, 0], color=[1, 0.95, 0.85], ambient=[0.42, 0.42, 0.4]),
                            [0.66, 0.74, 0.82], minimap_size=55, half_extent=H)


def main():
    write("templates/sparks.json", sparks())
    write("templates/explosion.json", explosion())
    write("scenes/propsArena.json", props_arena())


if __name__ == "__main__":
    main()
