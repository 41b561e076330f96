"""The city's police station (a feature of make_city.py): a station building with a car park in
the block east of the square, three police cars parked in it, each with the route it chases
along, and the wanted stars and money text every police car of the scene shares.

A police car (policeCarScript) drives its route from its last entry down to entry 0, heading
each frame for the entry below the one it has come within 5 m of, so the entries stand 8 m
apart along the lanes: closer than the 15 m at which it would look for the nearest entry
again. Entry 0 lies more than 100 m beyond entry 1, so reaching entry 1 ends the chase. The
car joins its route at the first entry nearer to it than the next one, so every route moves
steadily away from its parked car (never back past it in x or z), and its last entry stands
just behind the car: the car starts at the entry by its nose.
"""
import math

from scenedata import look, mat, obj, siren_effects, solid, unlit, wheel_collider

BLOCK = (4, 3)  # the block east of the square: x 54 .. 126, z -46 .. 46
PARKED_X = 66.0  # m, where the cars stand, facing west towards the street at x = 50
STEP = 8.0  # m between route entries
FINAL_HOP = 110.0  # m from entry 1 to entry 0

# Each car's bay (z) and its way out, as corners in driving order: out of the car park onto a
# lane of the street at x = 50, then along the lanes (a lane lies 2 m right of its centre line).
# Every turn off the street is a left turn: at its 40 km/h a police car runs wide through a
# right turn's tight corner into the buildings, and the one turn of the third route cuts across
# the pavement's corner.
CARS = [
    ("police1", 14.0, [(56, 14), (52, 22), (52, 124), (46, 132), (-110, 132)]),       # north, then west
    ("police2", 0.0, [(56, 0), (52, 8), (52, 204), (46, 212), (-110, 212)]),          # further north, then west
    ("police3", -14.0, [(56, -14), (48, -22), (48, -44), (42, -48), (-116, -48), (-132, -64), (-132, -200)]),
]

# The police car: the city's traffic-car body in white and black with a light bar, a touch
# area round it, the drive of policeCarScript. Grip floors above the default 100 keep the
# drive wheels from spinning up at full throttle once the grip falls with speed.
SIZES = dict(length=4.6, width=1.85, bodyHeight=0.62, cabinLength=2.2, cabinHeight=0.56, cabinOffset=-0.25,
             wheelRadius=0.34, wheelBase=2.7, track=1.58)
MASS = 1400
# One gear whose top revolutions (the engine gives nothing past them in its top gear) hold the
# car to about 40 km/h: it never slows for a corner, so in town it must not be much faster.
GEARS = [3.4]
TOP_RPM, IDLE_RPM = 1050, 250  # rpm: 1050 / 3.4 wheel rpm on 0.34 m wheels is 40 km/h
TOUCH_AREA = [3.6, 2.2, 6.6]  # m


def along(corners, step):
    """Points every `step` m along the polyline through `corners`, its ends included."""
    out = [corners[0]]
    left = step
    for (x0, z0), (x1, z1) in zip(corners, corners[1:]):
        length = math.hypot(x1 - x0, z1 - z0)
        s = left
        while s <= length + 1e-6:
            out.append((x0 + (x1 - x0) * s / length, z0 + (z1 - z0) * s / length))
            s += step
        left = s - length
    if math.hypot(out[-1][0] - corners[-1][0], out[-1][1] - corners[-1][1]) > 1:
        out.append(corners[-1])
    return out


def route(name, bay_z, corners):
    """A route object carrying checkPointScript over its entries: entry 0 FINAL_HOP beyond the
    way's end, the way out backwards, and one entry behind the parked car."""
    way = along(corners, STEP)
    (ax, az), (bx, bz) = way[-2], way[-1]
    d = math.hypot(bx - ax, bz - az)
    far = (bx + (bx - ax) / d * FINAL_HOP, bz + (bz - az) / d * FINAL_HOP)
    entries = [far] + way[::-1] + [(PARKED_X + 14, bay_z)]
    children = [obj("cp%d" % i, pos=[x, 0, z]) for i, (x, z) in enumerate(entries)]
    return obj(name, comps=[{"type": "checkPointScript", "checkPoints": ["./cp%d" % i for i in range(len(entries))]}],
               children=children)


def police_car(name, pos, yaw, route_path):
    import make_city  # its car body; make_city imports this module for its feature list
    s, children, colliders = make_city.car_body(SIZES, [0.95, 0.95, 0.96])
    L, W = s["length"], s["width"]
    top = s["groundClearance"] + s["bodyHeight"]
    black = mat([0.05, 0.05, 0.06], gloss=0.5)
    for side, x in (("L", -W / 2 - 0.012), ("R", W / 2 + 0.012)):
        children.append(obj("door" + side, pos=[x, s["groundClearance"] + s["bodyHeight"] * 0.55, -0.25],
                            scale=[0.03, s["bodyHeight"] * 0.7, 1.4], comps=look("cube", black)))
    children.append(obj("bonnet", pos=[0, top + 0.012, L / 2 - 0.6], scale=[W * 0.86, 0.03, 1.0], comps=look("cube", black)))
    roof = top + s["cabinHeight"]
    children.append(obj("siren", pos=[0, roof + 0.06, s["cabinOffset"]], active=False, children=[
        obj("sirenBar", scale=[1.3, 0.1, 0.3], comps=look("cube", mat([0.12, 0.12, 0.13], gloss=0.3))),
        obj("lampRed", pos=[-0.4, 0.14, 0], scale=[0.46, 0.28, 0.36],
            comps=look({"primitive": "sphere", "segments": 12}, unlit([1.0, 0.08, 0.05]))),
        obj("lampBlue", pos=[0.4, 0.14, 0], scale=[0.46, 0.28, 0.36],
            comps=look({"primitive": "sphere", "segments": 12}, unlit([0.1, 0.3, 1.0]))),
    ]))
    siren_effects(children)
    r, wb, tr = s["wheelRadius"], s["wheelBase"], s["track"]
    wheels = {"FL": (-tr / 2, r, wb / 2), "FR": (tr / 2, r, wb / 2), "RL": (-tr / 2, r, -wb / 2), "RR": (tr / 2, r, -wb / 2)}
    tyre = mat([0.05, 0.05, 0.05], gloss=0.1)
    for n, p in wheels.items():
        children.append(obj("wheel" + n, pos=list(p), comps=look(dict(s, generator="carBody", part="wheel"), tyre)))
        children.append(wheel_collider("wheelCollider" + n, p, r, MASS))
    children.append(obj("carCollider", comps=colliders))
    children.append(obj("touchArea", comps=[{"type": "BoxCollider", "isTrigger": True, "center": [0, 1.0, 0],
                                             "size": TOUCH_AREA}]))
    children.append(obj("COM", pos=[0, s["groundClearance"] + 0.15, 0.1]))
    children.append(obj("PoV", pos=[0, roof + 0.4, 0]))
    fx = [0, top + 0.25, L / 2 - 0.9]
    children.append(obj("smoke", pos=fx, active=False, comps=[{"type": "ParticleEffect", "preset": 1}]))
    children.append(obj("fire", pos=fx, active=False, comps=[{"type": "ParticleEffect", "preset": 2}]))
    hud = "policeHud/"
    script = {"type": "policeCarScript", "gearRatio": GEARS, "maxEngineRPM": TOP_RPM, "minEngineRPM": IDLE_RPM,
              "xxEngineRPM": IDLE_RPM, "randomTargets": False,
              "wColDrive": ["./wheelColliderRL", "./wheelColliderRR"],
              "wColSteer": ["./wheelColliderFL", "./wheelColliderFR"],
              "wColAll": ["./wheelCollider" + n for n in wheels], "COM": "./COM", "PoV": "./PoV",
              "frictionForwardMinValue": 220, "frictionSidewaysMinValue": 180,
              "fire": "./fire", "smoke": "./smoke", "sparks": "sparks", "siren": "./siren",
              "checkPoint": route_path, "moneyText": hud + "policeMoneyText"}
    for i in range(1, 6):
        script["starEnabled%d" % i] = hud + "star%d" % i
    comps = [{"type": "Rigidbody", "mass": MASS, "angularDrag": 0.1},
             {"type": "AudioSource", "clip": "sounds/engine_loop.wav", "loop": True, "volume": 0.4,
              "spatialBlend": 1, "minDistance": 5, "maxDistance": 90},
             script]
    return obj(name, layer="Car", pos=pos, rot=[0, yaw, 0], comps=comps, children=children)


# The scene script lays the star row out with the rest of the HUD (top right), lit over dimmed.
SCRIPT_FIELDS = {"wantedStars": ["policeHud/star%d" % i for i in range(1, 6)],
                 "wantedStarsDimmed": ["policeHud/starDim%d" % i for i in range(1, 6)]}


def police_hud():
    """The five wanted stars, lit over dimmed, which the scene script lays out for the screen
    (SCRIPT_FIELDS), and the money text of money mode; each police car lays the text out itself."""
    stars = []
    for i in range(1, 6):
        inset = [16 + 44 * (i - 1), 120, 40, 40]  # until the scene script lays the row out
        stars.append(obj("starDim%d" % i, comps=[{"type": "ScreenTexture", "texture": "textures/hud/star_dim.png",
                                                  "color": [1, 1, 1, 0.6], "pixelInset": inset, "depth": 3}]))
        stars.append(obj("star%d" % i, active=False, comps=[{"type": "ScreenTexture", "texture": "textures/hud/star.png",
                                                             "pixelInset": inset, "depth": 4}]))
    money = obj("policeMoneyText", active=False, comps=[{"type": "ScreenText", "text": "0$", "fontSize": 32,
                                                         "color": [1, 0.85, 0.2, 1], "anchor": "MiddleCenter",
                                                         "depth": 3}])
    return obj("policeHud", children=stars + [money])


def station_buildings():
    """The station house at the back of the block, clear of the bus stop on the street beyond,
    and the car park between it and the street at x = 50."""
    wall = mat([0.22, 0.3, 0.5], gloss=0.2, _MainTex="textures/grid.png", _MainTex_ST=[6, 3, 0, 0])
    tarmac = mat([0.2, 0.21, 0.23], gloss=0.1)
    out = [solid("stationHouse", [104, 5, 0], [24, 10, 48], wall),
           solid("stationSign", [91.8, 8.2, 0], [0.3, 1.4, 12], unlit([0.15, 0.35, 0.95]), collider=False),
           obj("carPark", pos=[73, 0.025, 0], scale=[34, 0.05, 80], comps=look("cube", tarmac, shadows=False))]
    for i, z in enumerate((-21, -7, 7, 21)):
        out.append(obj("bayLine%d" % i, pos=[70, 0.055, z], scale=[12, 0.01, 0.15],
                       comps=look("cube", unlit([0.9, 0.9, 0.85]), shadows=False)))
    return out


def police_station(grid):
    """The make_city feature: the station's objects as scene roots, and the block it takes."""
    import make_city
    routes = [route("route%s" % name[-1], z, corners) for name, z, corners in CARS]
    cars = [police_car(name, [PARKED_X, 0.05, z], -90, "policeStation/routes/route%s" % name[-1]) for name, z, _ in CARS]
    station = obj("policeStation", children=station_buildings() + [obj("routes", children=routes)] + cars)
    return make_city.Feature(objects=[station, police_hud()], blocks=[BLOCK])
