#!/usr/bin/env python3
"""Writes the paint showroom (data/scenes/paintShowroom.json): one car on a turntable in a
lit hall with coloured walls, the paint controller (ChangeColors) wired to the car's own
material files, an orbit camera, a reflection capture at the car, and the way back to the
garage. Run from anywhere; the output is committed and depends only on this file.
"""
import json
import os

from scenedata import look, obj

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
CAR = 7  # carJeep7Prefab: the derby car, the one most players paint first


def std(color, gloss=0.3, **extra):
    m = {"shader": "standard", "_Color": color + [1], "_Glossiness": gloss}
    m.update(extra)
    return m


def unlit(color):
    return {"shader": "unlit", "_Color": color + [1]}


# Six paint pairs: the face-on colour and the colour it turns to at grazing angles.
PAINTS = [
    ([0.85, 0.25, 0.05], [0.55, 0.05, 0.25]),  # the car's own orange, a cherry flip
    ([0.08, 0.2, 0.7], [0.05, 0.55, 0.6]),     # blue to teal
    ([0.1, 0.55, 0.15], [0.6, 0.6, 0.05]),     # green to gold
    ([0.9, 0.9, 0.88], [0.55, 0.6, 0.75]),     # pearl white
    ([0.05, 0.05, 0.06], [0.3, 0.05, 0.45]),   # black to violet
    ([0.75, 0.05, 0.08], [0.9, 0.45, 0.05]),   # red to orange
]
# Glow: the default and the cycle the colour button starts.
DEF_GLOW = [1.0, 0.95, 0.8]
GLOWS = [[1.0, 0.95, 0.8], [1.0, 0.2, 0.1], [1.0, 0.85, 0.1], [0.1, 1.0, 0.3], [0.1, 0.5, 1.0], [0.8, 0.2, 1.0]]


def reflection_probe(pos):
    """The reflection capture at the car: on a layer of its own (its encode camera sees only that
    layer), every pipeline shader, the downward face shadowed by the car above it."""
    return {"name": "reflection", "layer": "Reflection", "position": pos, "components": [
        {"type": "CubemapController", "refreshRate": 2, "cubemapSize": 256, "farClip": 60,
         "blankCubemap": {"size": 4, "color": [0, 0, 0, 0]}, "encodeShader": "encode", "cubeShader": "cube",
         "quadShader": "quad", "blurShader": "blur", "shadowShader": "shadow", "shadowed": True}]}


def scene():
    n = CAR
    paint = {"carpaint": "materials/carJeep%dPaint.json" % n,
             "illumMat": "materials/carJeep%dHeadlamps.json" % n,
             "illumMat2": "materials/carJeep%dTaillamps.json" % n,
             "orbitCam": "Camera", "defColor": DEF_GLOW + [1], "type": "ChangeColors"}
    for i, (front, back) in enumerate(PAINTS):
        paint["front%d" % (i + 1)] = front + [1]
        paint["back%d" % (i + 1)] = back + [0.7]
    for i, g in enumerate(GLOWS):
        paint["color%d" % (i + 1)] = g + [1]

    walls = []
    panel_colors = [[0.9, 0.2, 0.15], [0.15, 0.45, 0.9], [0.95, 0.8, 0.1], [0.2, 0.8, 0.35]]
    for i, (x, z, ry) in enumerate(((0, 14, 0), (14, 0, 90), (0, -14, 180), (-14, 0, 270))):
        walls.append(obj("wall%d" % i, pos=[x, 4, z], rot=[0, ry, 0], scale=[28, 8, 0.4],
                         comps=look("cube", std([0.35, 0.36, 0.4], 0.1))))
        # A bright panel on each wall: the reflections show them sliding over the paint.
        px, pz = x * 0.97, z * 0.97
        walls.append(obj("panel%d" % i, pos=[px, 3.2, pz], rot=[0, ry, 0], scale=[9, 3.5, 0.1],
                         comps=look("cube", unlit(panel_colors[i]))))
        for k in (-1, 1):
            off = [k * 9.5, 0] if ry in (0, 180) else [0, k * 9.5]
            walls.append(obj("lampStrip%d%s" % (i, "ab"[k > 0]), pos=[px + off[0] * 0.97, 5.5, pz + off[1] * 0.97],
                             rot=[0, ry, 0], scale=[2.5, 0.3, 0.1], comps=look("cube", unlit([1, 1, 0.95]))))
    objects = [
        obj("Camera", tag="MainCamera", pos=[4.5, 2.2, -5.2], rot=[15, -40, 0], comps=[
            {"type": "Camera", "fieldOfView": 50, "nearClipPlane": 0.2, "farClipPlane": 120,
             "backgroundColor": [0.08, 0.09, 0.11, 1]},
            {"type": "MouseOrbit", "target": "car", "distance": 7, "yaw": -40, "pitch": 15},
            {"type": "AudioListener"}]),
        obj("Sun", rot=[50, -30, 0], comps=[
            {"type": "Light", "color": [1, 0.97, 0.92, 1], "intensity": 1.0},
            {"type": "RenderSettings", "ambientLight": [0.42, 0.43, 0.48, 1]}]),
        obj("floor", scale=[3, 1, 3], comps=look("plane", std([0.2, 0.21, 0.24], 0.6, _Reflect=0.15))),
        obj("turntable", pos=[0, 0.02, 0], scale=[7, 0.04, 7],
            comps=look({"primitive": "cylinder", "segments": 48}, std([0.55, 0.56, 0.6], 0.7, _Reflect=0.3))),
        {"template": "carJeep%dPrefab" % n, "name": "car", "position": [0, 0.06, 0], "rotation": [0, 0, 0]},
        reflection_probe([0, 1.0, 0]),
        obj("showroom", comps=[paint, {"type": "paintShowroomScript", "inShowroom": True, "car": "car",
                                       "backText": {"text": "garage.back"}}]),
        obj("interfaceSounds", comps=[{"type": "InterfaceSounds", "click": "sounds/ui_click.wav"}]),
    ] + walls
    return {"objects": objects}


def main():
    path = os.path.join(ROOT, "scenes", "paintShowroom.json")
    with open(path, "w") as f:
        json.dump(scene(), f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
