#!/usr/bin/env python3
"""Writes the derby's content: the template of every car in data/cars.json (carJeep1Prefab ...), the
minimap's car marker, the seven arenas (derbytrack, derbytrack1 ... derbytrack6) and the play
scene's captions (data/texts/play.json).

Run from anywhere; the output is committed. The output depends only on this file and the car
catalogue (data/cars.json), so running it twice gives the same bytes. A new car is one entry
in the catalogue and one build row in CARS below.

Car space (as the car-body generator uses it): x right, y up, z forward, the origin on the
ground under the middle of the car. A car's derby hit-point loss depends on where along z it is
hit (CarControl), so long vehicles lose more per hit at their ends: that is how the game plays.
"""
import json
import math
import os

import city_police
import make_city
import make_missions
from scenedata import look, mat, obj, siren_effects, solid, unlit, wheel_collider, write

# The missions are one of the city's features (their groups, places and dialogs).
make_city.FEATURES.append(make_missions.mission_places)

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")


# ---- cars ------------------------------------------------------------------------------------

GLASS = mat([0.06, 0.08, 0.11], gloss=0.9, reflect=0.5)
TYRE = mat([0.05, 0.05, 0.05], gloss=0.1)
TRIM = mat([0.12, 0.12, 0.13], gloss=0.3)
CHROME = mat([0.7, 0.72, 0.75], gloss=0.8, reflect=0.6)

# Every generated size the generator takes; the rest come from the car's own table.
BASE_SPEC = dict(length=4.2, width=1.8, bodyHeight=0.65, groundClearance=0.3, cornerRadius=0.18,
                 cabinLength=2.0, cabinHeight=0.55, cabinOffset=-0.25, cabinTaper=0.3,
                 wheelRadius=0.36, wheelWidth=0.26, wheelBase=2.6, track=1.55, cellSize=0.1)

# How each car of the catalogue (data/cars.json) is built, by its template name: the catalogue
# says which cars exist and in what order, this table what they are made of. mass in kg, torque
# in N m at the curve's peak, topSpeed in km/h.
CARS = {
    "carJeep1Prefab": dict(kind="jeep", mass=1300, torque=420, topSpeed=95, comY=0.45, paint=[0.33, 0.42, 0.18],
         sizes=dict(length=3.9, width=1.85, bodyHeight=0.6, groundClearance=0.42, cornerRadius=0.1,
                   cabinLength=0.9, cabinHeight=0.32, cabinOffset=-0.85, cabinTaper=0.15,
                   wheelRadius=0.42, wheelWidth=0.32, wheelBase=2.35, track=1.6),
         fourWheelDrive=True),
    "carJeep2Prefab": dict(kind="boxTruck", mass=3600, torque=1100, topSpeed=80, comY=0.7, paint=[0.85, 0.42, 0.08],
         cargo=[0.9, 0.9, 0.86],
         sizes=dict(length=6.6, width=2.25, bodyHeight=0.55, groundClearance=0.55, cornerRadius=0.12,
                   cabinLength=1.7, cabinHeight=1.15, cabinOffset=2.25, cabinTaper=0.12,
                   wheelRadius=0.5, wheelWidth=0.36, wheelBase=4.1, track=1.95, cellSize=0.12)),
    "carJeep3Prefab": dict(kind="tankTruck", mass=3900, torque=1150, topSpeed=78, comY=0.7, paint=[0.1, 0.38, 0.62],
         cargo=[0.78, 0.8, 0.82],
         sizes=dict(length=6.8, width=2.3, bodyHeight=0.5, groundClearance=0.55, cornerRadius=0.12,
                   cabinLength=1.8, cabinHeight=1.2, cabinOffset=2.3, cabinTaper=0.1,
                   wheelRadius=0.5, wheelWidth=0.38, wheelBase=4.3, track=2.0, cellSize=0.12)),
    "carJeep4Prefab": dict(kind="bus", mass=4000, torque=1250, topSpeed=75, comY=0.75, paint=[0.95, 0.72, 0.05],
         roof=[0.95, 0.72, 0.05],
         sizes=dict(length=9.6, width=2.45, bodyHeight=1.25, groundClearance=0.42, cornerRadius=0.2,
                   cabinLength=9.0, cabinHeight=1.0, cabinOffset=-0.1, cabinTaper=0.03,
                   wheelRadius=0.5, wheelWidth=0.34, wheelBase=5.6, track=2.0, cellSize=0.14)),
    "carJeep5Prefab": dict(kind="bus", mass=4000, torque=1250, topSpeed=75, comY=0.7, paint=[0.72, 0.1, 0.1],
         roof=[0.92, 0.92, 0.9],
         sizes=dict(length=11.0, width=2.5, bodyHeight=1.05, groundClearance=0.35, cornerRadius=0.25,
                   cabinLength=10.6, cabinHeight=1.25, cabinOffset=0.0, cabinTaper=0.02,
                   wheelRadius=0.48, wheelWidth=0.34, wheelBase=6.4, track=2.05, cellSize=0.14)),
    "carJeep6Prefab": dict(kind="ambulance", mass=2600, torque=700, topSpeed=90, comY=0.55, paint=[0.95, 0.95, 0.93],
         sizes=dict(length=5.4, width=2.05, bodyHeight=0.9, groundClearance=0.38, cornerRadius=0.15,
                   cabinLength=1.5, cabinHeight=0.75, cabinOffset=1.55, cabinTaper=0.25,
                   wheelRadius=0.4, wheelWidth=0.28, wheelBase=3.4, track=1.75, cellSize=0.11)),
    "carJeep7Prefab": dict(kind="derby", mass=1400, torque=460, topSpeed=105, comY=0.4, paint=[0.85, 0.25, 0.05],
         stripe=[0.95, 0.95, 0.95], number=True,
         sizes=dict(length=4.5, width=1.85, bodyHeight=0.62, groundClearance=0.32, cornerRadius=0.16,
                   cabinLength=2.1, cabinHeight=0.55, cabinOffset=-0.25, cabinTaper=0.32,
                   wheelRadius=0.37, wheelWidth=0.28, wheelBase=2.7, track=1.58)),
    "carJeep8Prefab": dict(kind="derby", mass=1500, torque=520, topSpeed=110, comY=0.38, paint=[0.08, 0.2, 0.7],
         stripe=[0.95, 0.95, 0.95], twinStripes=True,
         sizes=dict(length=4.7, width=1.95, bodyHeight=0.56, groundClearance=0.28, cornerRadius=0.2,
                   cabinLength=1.7, cabinHeight=0.46, cabinOffset=-0.55, cabinTaper=0.42,
                   wheelRadius=0.38, wheelWidth=0.32, wheelBase=2.8, track=1.66)),
}


# Every car starts the derby with full hit points (CarState::kFullHitPoints).
FULL_HIT_POINTS = 1000
# The owner's name over a networked copy: white on a dark strip, readable against sky or sand.
NAME_TAG_STYLE = {"normal": {"color": [0, 0, 0, 0.45], "textColor": [1, 1, 1]}, "fontSize": 14,
                  "alignment": "MiddleCenter"}


def catalogue():
    """The template names of data/cars.json in car-index order, each with its build row."""
    with open(os.path.join(ROOT, "cars.json"), encoding="utf-8") as f:
        names = [c["template"] for c in json.load(f)["cars"]]
    unbuilt = [n for n in names if n not in CARS]
    unlisted = [n for n in CARS if n not in names]
    if unbuilt or unlisted:
        raise SystemExit("make_derby.py: cars without a build row: %s; build rows without a car in data/cars.json: %s"
                         % (unbuilt or "none", unlisted or "none"))
    return [(n, CARS[n]) for n in names]






def box(name, pos, size, material, rot=None):
    return obj(name, pos=pos, rot=rot, scale=size, comps=look("cube", material))


def car(index, name, c):
    s = dict(BASE_SPEC)
    s.update(c["sizes"])
    L, W, bh, gc = s["length"], s["width"], s["bodyHeight"], s["groundClearance"]
    ch, cl, co = s["cabinHeight"], s["cabinLength"], s["cabinOffset"]
    r, wb, tr = s["wheelRadius"], s["wheelBase"], s["track"]
    top = gc + bh
    kind = c["kind"]
    gen = dict(s)
    gen["generator"] = "carBody"

    def part(p):
        g = dict(gen)
        g["part"] = p
        return g

    paint = paint_material(index, c)
    children = [obj("body", comps=look(part("body"), paint))]
    deform_meshes = ["./body"]
    has_cabin = kind != "jeep"
    if has_cabin:
        # Cars and buses: a glasshouse. Trucks and the ambulance: a painted cab with windows.
        painted_cab = kind in ("boxTruck", "tankTruck", "ambulance")
        cab_mat = mat(c.get("cab", c["paint"]), gloss=0.5) if painted_cab else GLASS
        children.append(obj("cabin", comps=look(part("cabin"), cab_mat)))
        deform_meshes.append("./cabin")
        if painted_cab:
            taper = s["cabinTaper"]
            z0, z1 = co + cl / 2, co + cl / 2 * (1 - taper)  # the front face, foot and roof
            lean = math.degrees(math.atan2(z0 - z1, ch))
            f = 0.62  # the glass covers the top of the face
            zc = z0 - (z0 - z1) * (1 - f / 2) + 0.025
            children.append(box("windscreen", [0, top + ch * (1 - f / 2), zc], [W * 0.8, ch * f * 1.02, 0.04], GLASS,
                                rot=[-lean, 0, 0]))
            for side, x in (("L", -1), ("R", 1)):
                children.append(box("window" + side, [x * (W * 0.46 * (1 - taper * 0.3) + 0.012), top + ch * 0.68, co + cl * 0.05],
                                    [0.03, ch * 0.42, cl * 0.55], GLASS))

    # Collision: the body as a low-detail copy of its shell (cells of about 0.8 m, some seventy
    # points, square-cornered and as long as the bumpers: undented it is the box the body
    # collided as before), a convex hull that dents with the body, and boxes for what stands on
    # it. Every dent rebuilds the hull (bench/DerbyBench.cpp: about 0.1-0.3 ms an impact on a
    # busy machine, most of it Bullet building the hull and its faces); the drawn shell keeps
    # its 10 cm cells.
    shell = part("body")
    shell.update(length=L + 0.1, cellSize=0.8, cornerRadius=0.0)
    colliders = [{"type": "MeshCollider", "convex": True, "sharedMesh": shell}]

    if kind == "jeep":
        # Open top: two seats, a windscreen frame and a roll bar instead of a cabin.
        seat = mat([0.15, 0.1, 0.07], gloss=0.2)
        for x in (-0.42, 0.42):
            children.append(box("seat" + ("L" if x < 0 else "R"), [x, top + 0.22, -0.3], [0.55, 0.45, 0.5], seat))
        children.append(box("windscreen", [0, top + 0.3, 0.55], [W * 0.9, 0.6, 0.05], GLASS, rot=[-15, 0, 0]))
        for x in (-W * 0.44, W * 0.44):
            children.append(box("rollBar" + ("L" if x < 0 else "R"), [x, top + 0.45, -0.9], [0.08, 0.9, 0.08], TRIM))
        children.append(box("rollBarTop", [0, top + 0.9, -0.9], [W * 0.96, 0.08, 0.08], TRIM))
        children.append(obj("spareWheel", pos=[0, gc + bh * 0.55, -L / 2 - 0.2], rot=[0, 90, 0], comps=look(part("wheel"), TYRE)))
        colliders.append({"type": "BoxCollider", "center": [0, top + 0.45, -0.3], "size": [W * 0.9, 0.9, 1.6]})
    else:
        colliders.append({"type": "BoxCollider", "center": [0, top + ch / 2, co],
                          "size": [W * 0.92, ch, cl]})

    if kind == "boxTruck":
        cargo_len = L - cl - 0.35
        cargo = dict(gen)
        cargo.update(part("body"))
        cargo.update(length=cargo_len, width=W + 0.05, bodyHeight=2.0, groundClearance=0.0, cellSize=0.15)
        cz = -L / 2 + cargo_len / 2
        children.append(obj("cargo", pos=[0, top, cz],
                            comps=look(cargo, mat(c["cargo"], gloss=0.3))))
        deform_meshes.append("./cargo")
        colliders.append({"type": "BoxCollider", "center": [0, top + 1.0, cz], "size": [W + 0.05, 2.0, cargo_len]})
    elif kind == "tankTruck":
        tank_len = L - cl - 0.5
        tz = -L / 2 + tank_len / 2 + 0.1
        # The cylinder stands 2 m tall on y with radius 0.5: laid along z it is the tank.
        children.append(obj("tank", pos=[0, top + 0.95, tz], rot=[90, 0, 0], scale=[2.0, tank_len / 2, 1.9],
                            comps=look({"primitive": "cylinder", "segments": 24}, mat(c["cargo"], gloss=0.85, reflect=0.5))))
        for z in (tz - tank_len / 2 + 0.4, tz + tank_len / 2 - 0.4):
            children.append(obj("tankBand", pos=[0, top + 0.95, z], rot=[90, 0, 0], scale=[2.06, 0.06, 1.96],
                                comps=look({"primitive": "cylinder", "segments": 24}, TRIM)))
        colliders.append({"type": "BoxCollider", "center": [0, top + 0.95, tz], "size": [1.95, 1.9, tank_len]})
    elif kind == "bus":
        roof = mat(c["roof"], gloss=0.5)
        children.append(box("roof", [0, top + ch + 0.06, co], [W * 0.9, 0.12, cl * 0.98], roof))
        children.append(box("beltLine", [0, top - 0.05, 0], [W + 0.03, 0.14, L - 0.3], TRIM))
        children.append(box("destination", [0, top + ch - 0.18, co + cl / 2 - 0.02], [W * 0.7, 0.22, 0.05],
                            unlit([1.0, 0.75, 0.1])))
    elif kind == "ambulance":
        # A box body behind the cab, a red band round it and the siren on the cab roof.
        box_len = L - cl - 0.55
        cargo = dict(gen)
        cargo.update(part("body"))
        cargo.update(length=box_len, width=W, bodyHeight=1.25, groundClearance=0.0, cellSize=0.12)
        bz = -L / 2 + box_len / 2
        children.append(obj("box", pos=[0, top, bz], comps=look(cargo, paint)))
        deform_meshes.append("./box")
        red = mat([0.8, 0.05, 0.05], gloss=0.5)
        children.append(box("bandL", [-W / 2 - 0.01, top + 0.5, bz], [0.03, 0.22, box_len * 0.98], red))
        children.append(box("bandR", [W / 2 + 0.01, top + 0.5, bz], [0.03, 0.22, box_len * 0.98], red))
        children.append(box("crossRear", [0, top + 0.7, bz - box_len / 2 - 0.02], [0.5, 0.16, 0.03], red))
        children.append(box("crossRear2", [0, top + 0.7, bz - box_len / 2 - 0.02], [0.16, 0.5, 0.03], red))
        colliders.append({"type": "BoxCollider", "center": [0, top + 0.62, bz], "size": [W, 1.25, box_len]})
        siren_y = top + ch + 0.08
        children.append(obj("siren", pos=[0, siren_y, co - 0.1], children=[
            box("sirenBar", [0, 0, 0], [1.2, 0.1, 0.3], TRIM),
            obj("lampRed", pos=[-0.35, 0.1, 0], scale=[0.3, 0.2, 0.3],
                comps=look({"primitive": "sphere", "segments": 12}, unlit([1.0, 0.08, 0.05]))),
            obj("lampBlue", pos=[0.35, 0.1, 0], scale=[0.3, 0.2, 0.3],
                comps=look({"primitive": "sphere", "segments": 12}, unlit([0.1, 0.3, 1.0]))),
        ]))
    elif kind == "derby":
        stripe = mat(c["stripe"], gloss=0.5)
        if c.get("twinStripes"):
            for x in (-0.22, 0.22):
                children.append(box("stripe", [x, top + 0.005, 0], [0.18, 0.02, L * 0.96], stripe))
        else:
            children.append(box("stripe", [0, top + 0.005, 0], [0.35, 0.02, L * 0.96], stripe))
        if c.get("number"):
            disc = {"primitive": "cylinder", "segments": 20}
            for x in (-W / 2 - 0.01, W / 2 + 0.01):
                children.append(obj("numberDisc", pos=[x, gc + bh * 0.55, 0], rot=[0, 0, 90], scale=[0.6, 0.01, 0.6],
                                    comps=look(disc, mat([0.95, 0.95, 0.95], gloss=0.3))))
        # A cage bar across the roof: the cars that sell as derby cars carry one.
        children.append(box("cageBar", [0, top + ch + 0.03, co], [W * 0.7, 0.06, 0.08], TRIM))

    # Body parts that dent as nodes: bumpers, bonnet, doors (buses: the front door).
    bumper = TRIM if kind != "bus" else mat([0.2, 0.2, 0.2], gloss=0.4)
    nodes = [
        box("frontBumper", [0, gc + 0.12, L / 2 + 0.06], [W * 0.98, 0.22, 0.16], bumper),
        box("rearBumper", [0, gc + 0.12, -L / 2 - 0.06], [W * 0.98, 0.22, 0.16], bumper),
    ]
    if kind in ("jeep", "derby", "ambulance"):
        hood_len = min(1.2, L / 2 - (co + cl / 2) - 0.05) if has_cabin else 1.1
        hood_z = L / 2 - hood_len / 2 - 0.08
        nodes.append(box("bonnet", [0, top + 0.015, hood_z], [W * 0.86, 0.03, hood_len], paint))
    if kind in ("boxTruck", "tankTruck"):
        nodes.append(box("bonnet", [0, top + 0.015, L / 2 - 0.35], [W * 0.86, 0.03, 0.5], paint))
    if kind == "bus":
        nodes.append(box("doorFront", [W / 2 + 0.015, gc + bh * 0.5 + 0.5, L / 2 - 1.1], [0.03, bh + ch * 0.8, 0.9], GLASS))
    else:
        dz = co if has_cabin else -0.2
        dl = min(1.1, cl * 0.6) if has_cabin else 0.9
        for side, x in (("L", -W / 2 - 0.012), ("R", W / 2 + 0.012)):
            nodes.append(box("door" + side, [x, gc + bh * 0.55, dz], [0.03, bh * 0.7, dl], paint))
    children += nodes

    wheel_pos = [(-tr / 2, r, wb / 2), (tr / 2, r, wb / 2), (-tr / 2, r, -wb / 2), (tr / 2, r, -wb / 2)]
    names = ["FL", "FR", "RL", "RR"]
    for n, p in zip(names, wheel_pos):
        children.append(obj("wheel" + n, pos=list(p), comps=look(part("wheel"), TYRE)))
        children.append(wheel_collider("wheelCollider" + n, p, r, c["mass"]))

    collider_name = {"bus": "bus", "ambulance": "ambulance"}.get(kind, "carCollider")
    children.append(obj(collider_name, tag="Player", comps=colliders))

    fx_pos = [0, top + 0.25, L / 2 - 0.9] if kind not in ("bus",) else [0, top + ch * 0.5, L / 2 - 1.5]
    children.append(obj("smoke", pos=fx_pos, comps=[{"type": "ParticleEffect", "preset": 1}]))
    children.append(obj("fire", pos=fx_pos, comps=[{"type": "ParticleEffect", "preset": 2}]))
    # Camera marks the camera-switch key uses: driver's eye, beside the rear-left wheel, low
    # front right.
    eye_z = co + cl * 0.15 if has_cabin else -0.3
    # The driver's eye sits 0.3 m ahead of and above the seat's middle, clear of the seat back.
    children.append(obj("Main_Camera_OnBoard", pos=[-W * 0.2, top + min(ch, 0.9) * 0.75 + 0.5, eye_z + 0.3]))
    # The wheel views stand far enough out that the tyre takes a corner of the picture and the
    # car's flank and the arena show past it; closer, a tyre filled half the screen.
    children.append(obj("Main_Camera_WheelRL", pos=[-W / 2 - 0.9, r + 0.45, -wb / 2 + 2.4], rot=[6, 168, 0]))
    children.append(obj("Main_Camera_Bottom_Right", pos=[W / 2 + 1.0, 0.6, L / 2 + 0.9], rot=[4, 205, 0]))

    wheels = []
    for n in names:
        front = n[0] == "F"
        w = {"collider": "./wheelCollider" + n, "model": "./wheel" + n, "steer": front,
             "power": (not front) or c.get("fourWheelDrive", False), "handbrake": not front}
        wheels.append(w)
    ratio = r / 0.36  # the default gearbox is laid out for 0.36 m wheels
    comps = [
        {"type": "Rigidbody", "mass": c["mass"], "angularDrag": 0.1},
        {"type": "CarController", "wheels": wheels,
         "engine": {"maxTorque": c["torque"]},
         "gearbox": {"finalDrive": 4.1 * ratio},
         "brakes": {"brakeTorque": 2500 * c["mass"] / 1500 * ratio, "handbrakeTorque": 5000 * c["mass"] / 1500 * ratio},
         "maxSpeed": c["topSpeed"],
         # Low, well under the body: heavy tall vehicles would otherwise roll over in a turn.
         "centerOfMass": [0, c["comY"], 0.1]},
        {"type": "CarControl", "carIndex": index, "hitPoints": FULL_HIT_POINTS, "fire": "./fire", "smoke": "./smoke"},
        {"type": "GetMobileInput", "alphaButtonDown": 0.85, "alphaButtonReleased": 0.5},
        {"type": "CarDamageCharp", "deformRadius": 1.0 if L < 6 else 1.3, "DeformMeshes": deform_meshes,
         "DeformColliders": ["./" + collider_name], "DeformNodes": ["./" + n["name"] for n in nodes]},
        {"type": "CarNetSync"},
        # The room's view of the car and what travels in it; neither does anything unless a
        # networked spawn gave the view an id.
        {"type": "NetView"},
        {"type": "Kest_QuarnNetwork", "nameTagStyle": NAME_TAG_STYLE},
    ]
    if kind == "ambulance":
        comps[2]["siren"] = "./siren"
    children += car_lamps(index, s)
    sound_comps, sound_children = car_sounds(kind)
    comps += sound_comps
    children += sound_children
    siren_effects(children)
    children += hitch_point(kind, s)
    return {"objects": [obj(name, comps=comps, children=children)]}


# ---- paint and lamps (shared material files: the paint showroom changes them for the run) ------

def paint_material(index, c):
    """The car's paint as a material file of its own, shared by every renderer of that car: the
    body, its panels and the doors take whatever the showroom paints it."""
    r, g, b = c["paint"]
    back = [min(1.0, r * 0.45 + 0.05), min(1.0, g * 0.45 + 0.05), min(1.0, b * 0.45 + 0.08), 0.6]
    path = "materials/carJeep%dPaint.json" % (index + 1)
    write(path, {"shader": "carpaint", "_Color": [r, g, b, 1], "_BackColor": back, "_Glossiness": 0.7, "_Reflect": 0.55})
    return path


def lamp_materials(index):
    """Headlamps and tail lamps: the two illumination materials the showroom's glow buttons fade."""
    n = index + 1
    head, tail = "materials/carJeep%dHeadlamps.json" % n, "materials/carJeep%dTaillamps.json" % n
    write(head, {"shader": "carpaint", "_Color": [0.9, 0.9, 0.85, 1], "_IllumColor": [1, 0.95, 0.8, 1],
                 "_IllumAmount": 0.6, "_Glossiness": 0.9, "_Reflect": 0.2})
    write(tail, {"shader": "carpaint", "_Color": [0.5, 0.02, 0.02, 1], "_IllumColor": [1, 0.1, 0.05, 1],
                 "_IllumAmount": 0.5, "_Glossiness": 0.9, "_Reflect": 0.2})
    return head, tail


def car_lamps(index, s):
    L, W, gc, bh = s["length"], s["width"], s["groundClearance"], s["bodyHeight"]
    head, tail = lamp_materials(index)
    y = gc + bh * 0.72
    out = []
    for side, x in (("L", -1), ("R", 1)):
        out.append(box("headlamp" + side, [x * W * 0.34, y, L / 2 + 0.005], [W * 0.18, 0.12, 0.04], head))
        out.append(box("taillamp" + side, [x * W * 0.38, y, -L / 2 - 0.005], [W * 0.14, 0.1, 0.04], tail))
    return out


# ---- car sounds and skid marks (clips from tools/make_sounds.py) ----------------------------

def car_sounds(kind):
    """The components and children a car's sounds and skid marks need: the engine loop (the car
    controller finds the AudioSource on the car and pitches it by the rpm), the squeal, crash
    clips by impact strength, the wreck's explosion, and the skid-mark layer."""
    big = kind in ("boxTruck", "tankTruck", "bus")
    comps = [
        {"type": "AudioSource", "clip": "sounds/engine_loop.wav", "loop": True, "volume": 0.55,
         "spatialBlend": 1, "minDistance": 6, "maxDistance": 150},
        {"type": "CarSounds", "crashLight": "sounds/crash_light.wav", "crashMedium": "sounds/crash_medium.wav",
         "crashHeavy": "sounds/crash_heavy.wav", "explosion": "sounds/explosion.wav", "squeal": "./squeal"},
        {"type": "SkidMarks", "width": 0.34 if big else 0.26},
    ]
    children = [obj("squeal", comps=[{"type": "AudioSource", "clip": "sounds/tyre_squeal.wav", "loop": True,
                                      "volume": 0, "playOnAwake": False, "spatialBlend": 1, "minDistance": 5}])]
    return comps, children


def hitch_point(kind, s):
    """Cargo trucks tow trailers: a small collider named "head" behind the rear bumper, at the
    height of a trailer's coupling (tools/make_trailer.py), which couples a trailer it enters."""
    if kind not in ("boxTruck", "tankTruck"):
        return []
    return [obj("head", pos=[0, 0.75, -s["length"] / 2 - 0.32], comps=[{"type": "BoxCollider", "size": [0.2, 0.2, 0.2]}])]


def skidmark():
    """One strip of a skid mark: a 1 m square lying flat (SkidMarks stretches it along the slide),
    dark rubber that wears off after its life time."""
    rubber = unlit([0.07, 0.07, 0.07])
    return {"objects": [obj("skidmark", comps=[{"type": "destroySkidmark", "lifeTime": 12, "pooled": True}],
                            children=[obj("strip", rot=[90, 0, 0], comps=look("quad", rubber, shadows=False))])]}


def car_marker():
    # A bright disc with an arrow over the player's car, on the UI layer: the minimap camera
    # sees it, the chase camera's culling mask leaves it out.
    yellow = unlit([1.0, 0.85, 0.1])
    return {"objects": [obj("carMarker", layer="UI", children=[
        obj("disc", pos=[0, 6, 0], scale=[4.5, 0.05, 4.5], layer="UI",
            comps=look({"primitive": "cylinder", "segments": 24}, yellow, shadows=False)),
        obj("arrow", pos=[0, 6.2, 1.2], rot=[0, 45, 0], scale=[2.2, 0.05, 2.2], layer="UI",
            comps=look("cube", unlit([0.9, 0.1, 0.05]), shadows=False)),
    ])]}


# ---- arenas ----------------------------------------------------------------------------------

HUD = "textures/hud/"
MARKER_LAYER_BIT = 1 << 5  # "UI" in data/layers.json




def wall_ring(points, height, thickness, material, prefix="wall"):
    """Walls along a closed polygon of (x, z) corners, each wall centred on its edge."""
    out = []
    n = len(points)
    for i in range(n):
        (x0, z0), (x1, z1) = points[i], points[(i + 1) % n]
        dx, dz = x1 - x0, z1 - z0
        length = math.hypot(dx, dz) + thickness
        yaw = math.degrees(math.atan2(dx, dz))
        out.append(solid("%s%d" % (prefix, i), [(x0 + x1) / 2, height / 2, (z0 + z1) / 2],
                         [thickness, height, length], material, rot=[0, yaw, 0]))
    return out


def polygon(radius, sides, phase=0.0, sx=1.0, sz=1.0):
    return [(sx * radius * math.sin(phase + 2 * math.pi * i / sides), sz * radius * math.cos(phase + 2 * math.pi * i / sides))
            for i in range(sides)]


def slab(name, top_from, top_to, width, material, thickness=1.0):
    """A slope whose top face runs from top_from to top_to ((x, y, z) points on its centre line),
    as a thick box buried below it: the drivable face of ramps, humps and pit sides."""
    (x0, y0, z0), (x1, y1, z1) = top_from, top_to
    dx, dy, dz = x1 - x0, y1 - y0, z1 - z0
    run = math.hypot(dx, dz)
    length = math.hypot(run, dy)
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = -math.degrees(math.atan2(dy, run))  # negative x turns the nose up
    # The face's up direction, to sink the box's centre half its thickness below the face.
    cp, sp = math.cos(math.radians(-pitch)), math.sin(math.radians(-pitch))
    fwd = (dx / run, dz / run)
    up = (-sp * fwd[0], cp, -sp * fwd[1])
    cx = (x0 + x1) / 2 - up[0] * thickness / 2
    cy = (y0 + y1) / 2 - up[1] * thickness / 2
    cz = (z0 + z1) / 2 - up[2] * thickness / 2
    return solid(name, [cx, cy, cz], [width, thickness, length], material, rot=[pitch, yaw, 0])


def hump(name, x, z, yaw_deg, length, width, height, material):
    """Two slopes back to back: a jump that works from both sides."""
    a = math.radians(yaw_deg)
    fx, fz = math.sin(a), math.cos(a)
    half = length / 2
    return [
        slab(name + "Up", (x - fx * half, 0, z - fz * half), (x, height, z), width, material),
        slab(name + "Down", (x + fx * half, 0, z + fz * half), (x, height, z), width, material),
        solid(name + "Crest", [x, height - 0.25, z], [width, 0.5, 0.6], material, rot=[0, yaw_deg, 0]),
    ]


def floor_tiles(name, x0, z0, x1, z1, holes, material, tile, y=0.0):
    """Floor boxes (top at y) over the rectangle [x0, x1] x [z0, z1], leaving rectangular holes
    ((hx0, hz0, hx1, hz1) each): strips cut along x at every hole edge, then along z."""
    xs = sorted({x0, x1} | {h[0] for h in holes} | {h[2] for h in holes})
    out = []
    k = 0
    for i in range(len(xs) - 1):
        a, b = xs[i], xs[i + 1]
        if b <= x0 or a >= x1:
            continue
        cuts = sorted([(h[1], h[3]) for h in holes if h[0] <= a and h[2] >= b])
        z = z0
        spans = []
        for c0, c1 in cuts:
            if c0 > z:
                spans.append((z, c0))
            z = max(z, c1)
        if z < z1:
            spans.append((z, z1))
        for s0, s1 in spans:
            sx, sz = b - a, s1 - s0
            m = dict(material)
            m["_MainTex_ST"] = [sx / tile, sz / tile, 0, 0]
            out.append(solid("%s%d" % (name, k), [(a + b) / 2, y - 0.5, (s0 + s1) / 2], [sx, 1.0, sz], m))
            k += 1
    return out


def pit(name, cx, cz, size, depth, material, floor_material, slope_deg=22):
    """A square bowl sunk into the floor: four sloped sides and a flat bottom. Cars roll in and
    climb out; the floor around it must leave the hole (cx +- size/2, cz +- size/2)."""
    run = depth / math.tan(math.radians(slope_deg))
    h = size / 2
    inner = h - run
    out = [solid(name + "Bottom", [cx, -depth - 0.5, cz], [2 * inner + 0.2, 1.0, 2 * inner + 0.2], floor_material)]
    for i, (dx, dz) in enumerate(((1, 0), (-1, 0), (0, 1), (0, -1))):
        top = (cx + dx * h, 0, cz + dz * h)
        bottom = (cx + dx * inner, -depth, cz + dz * inner)
        out.append(slab("%sSide%d" % (name, i), top, bottom, size + 0.4, material))
    return out


def pillar(name, x, z, radius, height, material, round_=True):
    if round_:
        return obj(name, pos=[x, height / 2, z], scale=[radius * 2, height / 2, radius * 2],
                   comps=look({"primitive": "cylinder", "segments": 20}, material) +
                   [{"type": "CapsuleCollider", "radius": 0.5, "height": 2.0, "direction": 1}])
    return solid(name, [x, height / 2, z], [radius * 2, height, radius * 2], material)


def spawn_ring(count, radius, sx=1.0, sz=1.0, phase=0.0):
    """Spawn points on an ellipse, each facing the arena's centre."""
    out = []
    for i in range(count):
        a = phase + 2 * math.pi * i / count
        x, z = sx * radius * math.sin(a), sz * radius * math.cos(a)
        yaw = math.degrees(math.atan2(-x, -z))
        out.append(obj("spawn%d" % i, pos=[x, 0.05, z], rot=[0, yaw, 0]))
    return out


def hud_objects():
    """The play scene's screen elements. The scene script lays them out for the screen when the
    scene starts; the rectangles here only matter until then."""
    def tex(name, png, color=(1, 1, 1, 0.5), depth=1):
        return obj(name, comps=[{"type": "ScreenTexture", "texture": HUD + png, "color": list(color), "depth": depth}])
    return [
        obj("hud", children=[
            obj("buttonGo", comps=[{"type": "ScreenTexture", "color": [1, 1, 1, 0], "depth": 0}]),
            tex("buttonUp", "throttle.png"),
            tex("buttonDown", "brake.png"),
            tex("buttonLeft", "left.png"),
            tex("buttonRight", "right.png"),
            tex("healthBar", "health_frame.png", color=(1, 1, 1, 0.9), depth=0),
            tex("healthBarColor", "health_fill.png", color=(1, 1, 1, 0.95), depth=2),
            obj("roundMoneyText", comps=[{"type": "ScreenText", "text": "0$", "fontSize": 32,
                                           "color": [1, 0.85, 0.2, 1], "anchor": "MiddleCenter", "depth": 3}]),
            obj("pauseButton", comps=[
                {"type": "ScreenTexture", "texture": HUD + "pause.png", "color": [1, 1, 1, 0.85],
                 "pixelInset": [-100, 236, 60, 60], "depth": 3},
                {"type": "ScreenButton", "onPress": {"object": "mainSceneObject", "component": "mainSceneScript",
                                                     "operation": "ButtonPauseClick"}}]),
            # Steps the car cameras' views, then back to the chase rig; left of the pause button.
            obj("cameraButton", comps=[
                {"type": "ScreenTexture", "texture": HUD + "camera.png", "color": [1, 1, 1, 0.85],
                 "pixelInset": [-170, 236, 60, 60], "depth": 3},
                {"type": "ScreenButton", "onPress": {"object": "carCameras", "component": "CarCameras",
                                                     "operation": "CameraButtonClick"}}]),
            obj("moneyPanel", comps=[{"type": "UIPanel", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                                       "anchoredPosition": [16, -16], "sizeDelta": [150, 40],
                                       "color": [0.05, 0.07, 0.1, 0.6]}],
                children=[obj("playerMoneyText", comps=[{
                    "type": "UIText", "text": "0$", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
                    "sizeDelta": [-12, 0], "fontSize": 24, "color": [1, 0.85, 0.2, 1], "alignment": "MiddleCenter"}])]),
        ]),
        obj("5points", active=False, comps=[{"type": "ScreenText", "text": "+5$", "fontSize": 36,
                                             "color": [1, 0.9, 0.2, 1], "anchor": "MiddleCenter", "depth": 3}]),
    ]


STYLES = {
    "buttons": {"normal": {"color": [0.9, 0.45, 0.08, 0.95], "textColor": [1, 1, 1]},
                "hover": {"color": [1.0, 0.58, 0.2, 0.95]},
                "active": {"color": [0.6, 0.28, 0.04, 0.95]},
                "fontSize": 14, "alignment": "MiddleCenter"},
    "winLosePause": {"normal": {"color": [0.04, 0.06, 0.1, 0.85], "textColor": [1, 1, 1]},
                     "fontSize": 26, "alignment": "MiddleCenter"},
    "overMessageStyle": {"normal": {"color": [0.45, 0.04, 0.04, 0.9], "textColor": [1, 0.95, 0.9]},
                         "hover": {"color": [0.55, 0.07, 0.07, 0.9]},
                         "active": {"color": [0.35, 0.02, 0.02, 0.9]},
                         "fontSize": 26, "alignment": "MiddleCenter", "wordWrap": True},
}

TEXTS = {
    "play.pause": ["Pause", "Pause", "Pausa"],
    "play.restart": ["Restart", "Neustart", "Reiniciar"],
    "play.garage": ["Garage", "Garage", "Garaje"],
    "play.youLose": ["You are out! Tap to go back to the garage",
                     "Du bist raus! Tippen, um zur Garage zurückzukehren",
                     "¡Estás fuera! Toca para volver al garaje"],
    "play.resultLose": ["You lose", "Verloren", "Has perdido"],
    "play.resultThird": ["3rd place", "3. Platz", "Tercer puesto"],
    "play.resultSecond": ["2nd place", "2. Platz", "Segundo puesto"],
    "play.resultFirst": ["You win!", "Gewonnen!", "¡Has ganado!"],
    "play.tapToContinue": ["Tap to continue", "Tippen zum Weiterfahren", "Toca para continuar"],
}


def result_objects(cars=None):
    """The derby's result screen: four pictures, hidden until playerPlaceScript shows one (it
    lays the picture out as a card over the top of the screen, the wreck in view beneath it),
    the card's two captions, and the script itself, which takes the place from the scene
    script's count of living bots. An arena that places its cars lists them: the screen thins
    them to three at start."""
    pictures = [("resultLose", "lose.png"), ("resultThird", "third.png"),
                ("resultSecond", "second.png"), ("resultFirst", "first.png")]
    out = [obj(name, active=False, comps=[{"type": "ScreenTexture", "texture": "textures/result/" + png,
                                           "pixelInset": [-320, -200, 640, 400], "depth": 10}])
           for name, png in pictures]
    for name, colour in (("resultTitle", [1, 1, 1, 1]), ("resultContinue", [1, 0.95, 0.85, 1])):
        out.append(obj(name, active=False, comps=[{"type": "ScreenText", "color": colour,
                                                   "anchor": "MiddleCenter", "depth": 11}]))
    screen = {"type": "playerPlaceScript", "followSceneScript": True,
              "playerLoose": "resultLose", "thirdPlace": "resultThird",
              "secondPlace": "resultSecond", "playerWin": "resultFirst",
              "titleCaption": "resultTitle", "continueCaption": "resultContinue",
              "loseTitle": {"text": "play.resultLose"},
              "thirdTitle": {"text": "play.resultThird"},
              "secondTitle": {"text": "play.resultSecond"},
              "firstTitle": {"text": "play.resultFirst"},
              "continueText": {"text": "play.tapToContinue"}}
    if cars:
        screen["cars"] = cars
    out.append(obj("result", comps=[screen]))
    return out


def placed_cars(templates, radius, phase=0.0):
    """Cars standing in the arena rather than spawned, on a ring facing its centre; the first is
    the player's. Referred to by id: their objects keep their templates' names."""
    out = []
    for i, (template, spot) in enumerate(zip(templates, spawn_ring(len(templates), radius, phase=phase))):
        out.append({"template": template, "id": "car%d" % i, "position": spot["position"],
                    "rotation": spot["rotation"]})
    return out


def play_scene(arena, spawns, light, sky, fog_end=220, minimap_size=45, half_extent=40, far=600, roots=(),
               camera_children=(), placed=None, script_fields=None):
    """A whole play scene: the arena's own objects and spawn points plus everything every play
    scene shares (light, cameras, script object, HUD, billboards, result screen). half_extent is
    the larger half-size of the drivable area in m: the M map's square view fits it. far is the
    driving views' far plane in m; roots are more scene roots, camera_children ride on the
    camera rig. placed: the cars of an arena that places them (placed_cars), the player's
    first; the scene script then drives them instead of spawning. script_fields are more of the
    scene script's fields."""
    spawn_names = ["spawns/" + s["name"] for s in spawns]
    camera = obj("Camera", tag="MainCamera", pos=[0, 6, -30], comps=[
        {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.3, "farClipPlane": far,
         "backgroundColor": sky, "cullingMask": -1 & ~MARKER_LAYER_BIT},
        {"type": "CarCameraRig", "distance": 8.5, "height": 3.4, "lookAtHeight": 1.3},
        {"type": "AudioListener"}],
        children=[obj("compas", pos=[0, 1.4, 5], active=False, children=[
            obj("compasArrow", scale=[0.12, 0.04, 0.8], comps=look("cube", unlit([0.95, 0.15, 0.1]), shadows=False)),
            obj("compasTip", pos=[0, 0, 0.4], rot=[0, 45, 0], scale=[0.35, 0.04, 0.35],
                comps=look("cube", unlit([0.95, 0.15, 0.1]), shadows=False))])] + list(camera_children))
    minimap = obj("MinimapCamera", pos=[0, 100, 0], rot=[90, 0, 0], comps=[
        {"type": "Camera", "orthographic": True, "orthographicSize": minimap_size, "nearClipPlane": 1,
         "farClipPlane": 200, "rect": [0.01, 0.69, 0.2, 0.3], "depth": 2, "backgroundColor": [0.1, 0.12, 0.14]}])
    scene_cam = camera["components"][0]
    # The car cameras' views: off until the camera button picks one, and while one shows the
    # scene's camera is off. No target: it follows the player's car once the scene spawns it.
    car_cameras = obj("carCameras", pos=[0, 6, -30], comps=[
        {"type": "Camera", "depth": 1, "fieldOfView": scene_cam["fieldOfView"], "nearClipPlane": 0.1,
         "farClipPlane": scene_cam["farClipPlane"], "backgroundColor": sky, "cullingMask": scene_cam["cullingMask"]},
        {"type": "CarCameras", "sceneCamera": "Camera"}])
    # The M map: straight down over the whole arena, drawn over everything else while shown; its
    # far plane reaches the arena's corners from 100 m up (the corners of the city are 440 m off).
    map_camera = obj("mapCamera", pos=[0, 100, 0], rot=[90, 0, 0], comps=[
        {"type": "Camera", "orthographic": True, "orthographicSize": half_extent + 3, "nearClipPlane": 1,
         "farClipPlane": max(200, round(math.hypot(half_extent * math.sqrt(2), 100) + 50)), "depth": 5, "backgroundColor": [0.1, 0.12, 0.14]},
        {"type": "miniMapCameraControl", "hud": "hud"}])
    script = {
        "type": "mainSceneScript", "botsCount": 4,
        # The cars bots are drawn from: every car of the catalogue.
        "vehicles": [name for name, _ in catalogue()],
        "playerResps": spawn_names,
        "minimapCamera": "MinimapCamera", "compas": "Camera/compas", "carMarker": "carMarker",
        "camera": "Camera",
        "buttonGo": "hud/buttonGo", "buttonUp": "hud/buttonUp", "buttonDown": "hud/buttonDown",
        "buttonLeft": "hud/buttonLeft", "buttonRight": "hud/buttonRight",
        "healthBar": "hud/healthBar", "healthBarColor": "hud/healthBarColor",
        "fivePoints": "5points", "roundMoneyText": "hud/roundMoneyText",
        "playerMoneyText": "hud/moneyPanel/playerMoneyText",
        "pauseButton": "hud/pauseButton", "cameraButton": "hud/cameraButton", "moneyPanel": "hud/moneyPanel",
        "pauseText": {"text": "play.pause"}, "restartText": {"text": "play.restart"},
        "garageText": {"text": "play.garage"}, "youLoseText": {"text": "play.youLose"},
    }
    script.update(STYLES)
    refs = ["#" + c["id"] for c in placed or []]
    if placed:
        script["currentVhicle"] = refs[0]
        script["bots"] = refs[1:]
        script["botsCount"] = len(refs) - 1
    script.update(script_fields or {})
    billboards = []
    greens = [[0.1, 0.85, 0.2], [0.15, 0.8, 0.35], [0.2, 0.9, 0.15], [0.1, 0.75, 0.3]]
    for i in range(4):
        billboards.append(obj("bot%dhealth" % (i + 1), pos=[0, -20, 0], scale=[1, 0.1, 0.1],
                              comps=look("cube", unlit(greens[i]), shadows=False)))
    objects = [
        obj("Sun", rot=light["rotation"], comps=[
            {"type": "Light", "color": light["color"], "intensity": light.get("intensity", 1.0)},
            {"type": "RenderSettings", "ambientLight": light["ambient"], "fog": True, "fogColor": sky,
             "fogMode": 1, "fogStartDistance": 60, "fogEndDistance": fog_end}]),
        camera, car_cameras, minimap, map_camera,
        obj("mainSceneObject", comps=[script]),
        obj("interfaceSounds", comps=[{"type": "InterfaceSounds", "click": "sounds/ui_click.wav"}]),
        obj("arena", children=arena),
        obj("spawns", children=spawns),
    ] + list(roots) + billboards + (placed or [])
    # After the scene script: the result screen finds the player's car by the flag the script
    # sets when it starts (components start in the order they were made).
    objects += hud_objects() + result_objects(refs)
    return {"objects": objects}


def materials(ground, wall, accent):
    return (mat(ground, gloss=0.05, _MainTex="textures/grid.png"),
            mat(wall, gloss=0.15, _MainTex="textures/grid.png", _MainTex_ST=[4, 1, 0, 0]),
            mat(accent, gloss=0.2))


def derbytrack():
    # The dust bowl: an octagon of concrete, one hump across the middle, two tyre stacks.
    ground, wall, accent = materials([0.72, 0.6, 0.42], [0.62, 0.6, 0.56], [0.85, 0.75, 0.2])
    R = 36
    arena = floor_tiles("floor", -120, -120, 120, 120, [], ground, 4)
    arena += wall_ring(polygon(R, 8, math.pi / 8), 2.5, 1.0, wall)
    arena += hump("hump", 0, 0, 90, 12, 6, 1.0, accent)
    arena += [pillar("tyres0", -14, 14, 1.2, 1.4, TRIM), pillar("tyres1", 14, -14, 1.2, 1.4, TRIM)]
    # Its five cars stand in the bowl: the player's jeep, a box truck, the ambulance and the two
    # derby cars. The result screen keeps the player's and the two derby cars (cars 0, 3, 4).
    placed = placed_cars(["carJeep1Prefab", "carJeep2Prefab", "carJeep6Prefab", "carJeep7Prefab", "carJeep8Prefab"],
                         22, phase=math.pi)
    return play_scene(arena, spawn_ring(9, 25, phase=math.pi / 9),
                      dict(rotation=[50, -30, 0], color=[1, 0.93, 0.8], ambient=[0.42, 0.4, 0.38]),
                      [0.78, 0.72, 0.6], fog_end=260, half_extent=R, placed=placed)


def derbytrack1():
    # The city's central square: an 80 m paved square inside low concrete walls with a gate in
    # each, four round pillars near the corners and two humps; round it the city (make_city.py)
    # out to the paving's edge.
    ground, wall, accent = materials([0.55, 0.56, 0.58], [0.7, 0.7, 0.68], [0.8, 0.3, 0.1])
    H = 40
    arena = floor_tiles("floor", -make_city.Grid.EDGE, -make_city.Grid.EDGE, make_city.Grid.EDGE, make_city.Grid.EDGE,
                        [], ground, 4)
    city_arena, city_roots = make_city.city(len(catalogue()), wall, H, 2.2, 1.0)
    arena += city_arena
    arena += [pillar("pillar%d" % i, x, z, 1.4, 4, mat([0.6, 0.58, 0.55], gloss=0.2))
              for i, (x, z) in enumerate(((-27, -27), (-27, 27), (27, 27), (27, -27)))]
    arena += hump("humpN", 0, 14, 90, 10, 5, 0.8, accent) + hump("humpS", 0, -14, 90, 10, 5, 0.8, accent)
    # The driving views see across the city's diagonal; the map shows all of it.
    return play_scene(arena, spawn_ring(10, 30, phase=math.pi / 10),
                      dict(rotation=[55, 35, 0], color=[1, 0.97, 0.9], ambient=[0.4, 0.42, 0.46]),
                      [0.62, 0.72, 0.82], fog_end=850, minimap_size=60, half_extent=make_city.Grid.EDGE, far=900,
                      roots=city_roots, camera_children=[make_city.camera_trigger()],
                      script_fields={**make_missions.SCRIPT_FIELDS, **city_police.SCRIPT_FIELDS})


def derbytrack2():
    # The quarry: a long 64 x 100 m yard with a bowl pit in the middle.
    ground, wall, accent = materials([0.5, 0.44, 0.36], [0.45, 0.42, 0.4], [0.6, 0.52, 0.4])
    hx, hz = 32, 50
    P = 18
    arena = floor_tiles("floor", -100, -120, 100, 120, [(-P / 2, -P / 2, P / 2, P / 2)], ground, 4)
    arena += pit("pit", 0, 0, P, 1.4, accent, ground)
    arena += wall_ring([(-hx, -hz), (-hx, hz), (hx, hz), (hx, -hz)], 3.0, 1.2, wall)
    arena += [pillar("rock%d" % i, x, z, 1.8, 2.2, mat([0.42, 0.38, 0.34], gloss=0.1), round_=False)
              for i, (x, z) in enumerate(((-20, 34), (20, -34), (22, 30), (-22, -30)))]
    return play_scene(arena, spawn_ring(9, 26, sx=0.85, sz=1.45, phase=0.2),
                      dict(rotation=[40, 60, 0], color=[1, 0.9, 0.78], ambient=[0.4, 0.37, 0.34]),
                      [0.7, 0.66, 0.6], minimap_size=55, half_extent=hz)


def derbytrack3():
    # The crossroads: a 90 m square split by four barrier walls that leave the middle open,
    # with humps in two of the quarters.
    ground, wall, accent = materials([0.34, 0.35, 0.37], [0.85, 0.85, 0.82], [0.9, 0.15, 0.1])
    H = 45
    arena = floor_tiles("floor", -120, -120, 120, 120, [], ground, 4)
    arena += wall_ring([(-H, -H), (-H, H), (H, H), (H, -H)], 2.2, 1.0, wall)
    for i, (x, z, yaw) in enumerate(((0, 30, 0), (0, -30, 0), (30, 0, 90), (-30, 0, 90))):
        arena.append(solid("barrier%d" % i, [x, 0.6, z], [1.0, 1.2, 16], mat([0.9, 0.2, 0.1], gloss=0.3), rot=[0, yaw, 0]))
    arena += hump("humpNE", 22, 22, 45, 10, 5, 0.9, accent) + hump("humpSW", -22, -22, 45, 10, 5, 0.9, accent)
    return play_scene(arena, spawn_ring(12, 18, phase=math.pi / 12),
                      dict(rotation=[60, -60, 0], color=[0.95, 0.95, 1.0], ambient=[0.38, 0.4, 0.45]),
                      [0.55, 0.62, 0.72], minimap_size=50, half_extent=H)


def derbytrack4():
    # The pit box: a tight 54 m square with a pit in each corner and a block in the middle.
    ground, wall, accent = materials([0.6, 0.5, 0.38], [0.5, 0.32, 0.22], [0.55, 0.45, 0.32])
    H = 27
    P = 10
    pits = [(-17, -17), (-17, 17), (17, 17), (17, -17)]
    holes = [(x - P / 2, z - P / 2, x + P / 2, z + P / 2) for x, z in pits]
    arena = floor_tiles("floor", -100, -100, 100, 100, holes, ground, 4)
    for i, (x, z) in enumerate(pits):
        arena += pit("pit%d" % i, x, z, P, 0.9, accent, ground, slope_deg=18)
    arena += wall_ring([(-H, -H), (-H, H), (H, H), (H, -H)], 2.0, 1.0, wall)
    arena.append(solid("block", [0, 1.0, 0], [4, 2, 4], mat([0.3, 0.3, 0.32], gloss=0.2)))
    return play_scene(arena, spawn_ring(9, 14, phase=0.0),
                      dict(rotation=[45, 10, 0], color=[1, 0.88, 0.75], ambient=[0.44, 0.38, 0.34]),
                      [0.8, 0.66, 0.52], minimap_size=32, half_extent=H)


def derbytrack5():
    # The jump strip: a 130 x 50 m run with three humps along it and tyre stacks on the sides.
    ground, wall, accent = materials([0.42, 0.48, 0.3], [0.55, 0.55, 0.5], [0.95, 0.8, 0.15])
    hx, hz = 25, 65
    arena = floor_tiles("floor", -100, -140, 100, 140, [], ground, 4)
    arena += wall_ring([(-hx, -hz), (-hx, hz), (hx, hz), (hx, -hz)], 3.5, 1.2, wall)
    for i, z in enumerate((-32, 0, 32)):
        arena += hump("jump%d" % i, 0, z, 0, 14, 7, 1.0, accent)
    for i, (x, z) in enumerate(((-16, -48), (16, -16), (-16, 16), (16, 48))):
        arena.append(pillar("tyres%d" % i, x, z, 1.3, 1.5, TRIM))
    return play_scene(arena, spawn_ring(10, 20, sx=0.9, sz=2.6, phase=math.pi / 10),
                      dict(rotation=[35, -80, 0], color=[1, 0.95, 0.85], ambient=[0.38, 0.42, 0.36]),
                      [0.66, 0.76, 0.8], minimap_size=70, half_extent=hz)


def derbytrack6():
    # The hexagon: a 92 m hexagon with a ring of six pillars and two pits off the centre.
    ground, wall, accent = materials([0.46, 0.4, 0.5], [0.4, 0.42, 0.5], [0.35, 0.55, 0.85])
    R = 46
    P = 12
    pits = [(-12, 0), (12, 0)]
    holes = [(x - P / 2, z - P / 2, x + P / 2, z + P / 2) for x, z in pits]
    arena = floor_tiles("floor", -120, -120, 120, 120, holes, ground, 4)
    for i, (x, z) in enumerate(pits):
        arena += pit("pit%d" % i, x, z, P, 1.1, accent, ground)
    arena += wall_ring(polygon(R, 6, math.pi / 6), 2.6, 1.2, wall)
    for i, (x, z) in enumerate(polygon(24, 6)):
        arena.append(pillar("pillar%d" % i, x, z, 1.1, 5, mat([0.7, 0.7, 0.75], gloss=0.4)))
    return play_scene(arena, spawn_ring(12, 33, phase=math.pi / 12),
                      dict(rotation=[50, 120, 0], color=[0.95, 0.9, 1.0], ambient=[0.4, 0.38, 0.46]),
                      [0.5, 0.5, 0.62], minimap_size=52, half_extent=R)


def reflection_probe(pos):
    """A reflection capture (CubemapController) on a layer of its own, whose cubes the car paint
    reflects; Medium refresh: the whole cube every three frames."""
    return obj("reflection", pos=pos, layer="Reflection", comps=[
        {"type": "CubemapController", "refreshRate": 2, "cubemapSize": 256, "farClip": 150,
         "blankCubemap": {"size": 4, "color": [0, 0, 0, 0]}, "encodeShader": "encode", "cubeShader": "cube",
         "quadShader": "quad", "blurShader": "blur", "shadowShader": "shadow"}])


def with_reflection(make, pos):
    def scene():
        doc = make()
        doc["objects"].append(reflection_probe(pos))
        return doc
    return scene


SCENES = {"derbytrack": derbytrack, "derbytrack1": derbytrack1, "derbytrack2": with_reflection(derbytrack2, [0, 2.0, 0]), "derbytrack3": derbytrack3,
          "derbytrack4": derbytrack4, "derbytrack5": derbytrack5, "derbytrack6": derbytrack6}


def main():
    for i, (name, c) in enumerate(catalogue()):
        write("templates/%s.json" % name, car(i, name, c))
    write("templates/carMarker.json", car_marker())
    write("templates/skidmark.json", skidmark())
    for name, doc in make_city.traffic_templates().items():
        write("templates/%s.json" % name, doc)
    for name, make in SCENES.items():
        write("scenes/%s.json" % name, make())
    full = os.path.join(ROOT, "texts", "play.json")
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        json.dump(TEXTS, f, indent=1, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
