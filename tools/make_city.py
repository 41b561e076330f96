"""The city round derbytrack1's central square: a grid of two-lane streets with pavements out to
the paving's edge, seeded building blocks, the road graph the traffic drives (a waypoint about
every 25 m on every lane, junction waypoints that hand on straight first, then right, then
left, never back), the "AI_Traffic" loop the package's AI cars follow, the placed traffic cars
with their visibility triggers, the camera rig's trigger and the hiding volume. make_derby.py
calls it for derbytrack1 and writes what it returns; the output is committed.

World axes as the engine has them: x east, z north, y up; a car heading +z has +x on its right.
Traffic keeps to the right, so a lane lies LANE m to the right of its street's centre line.

Whatever else the city holds (pedestrians, lights, the police station, mission places) is a
function of its own that takes the Grid below and returns a Feature: its objects and the
blocks it takes, which then get no buildings. Add it to FEATURES.
"""
import math
import random
from dataclasses import dataclass, field

import make_city_templates
from scenedata import look, mat, obj, solid, unlit, wheel_collider

import city_police

SEED = 17  # the buildings

ROAD_HALF = 4.0    # m, centre line to kerb: two 4 m lanes
LANE = 2.0         # m, centre line to a lane's middle
PAVEMENT = 3.0     # m, kerb to building line
WAYPOINT_STEP = 25.0  # m between waypoints along a lane, at most
# m from the junction's centre to the waypoint before it and the one after it: clear of the
# crossing street's lanes, so a turning car aims across the junction, not into a kerb.
JUNCTION_GAP = ROAD_HALF + 3.0

# Speed thresholds in the traffic car's own figure (half the true km/h, carBotScript): a
# straight road at 40 km/h, slowing to 16 km/h through a junction.
SPEED_ROAD = 20
SPEED_INTO_JUNCTION = 8
SPEED_OUT_OF_JUNCTION = 8
# m across the lane, high, along it: a car that comes out of a turn wide still meets the next
# waypoint's trigger. Wider than the lane; the other lane's cars pass through it unheeded (a
# car heeds only the trigger of the waypoint it heads for).
CHECKPOINT_SIZE = [8, 3, 6]

ASPHALT = mat([0.16, 0.16, 0.17], gloss=0.15)
KERB = mat([0.62, 0.61, 0.58], gloss=0.1, _MainTex="textures/grid.png", _MainTex_ST=[24, 24, 0, 0])
LINE = unlit([0.85, 0.85, 0.8])
MARKER = unlit([0.2, 0.9, 1.0])


@dataclass
class Waypoint:
    name: str
    pos: tuple          # (x, z)
    speed: float
    yaw: float          # degrees, the lane's heading
    next: list = field(default_factory=list)  # names, straight on first

    @property
    def path(self):
        return "roads/" + self.name


@dataclass
class Lane:
    """One direction of one street between two junctions, its waypoints in driving order."""
    start: tuple        # the junction it leaves (x, z)
    end: tuple          # the junction it reaches
    heading: tuple      # unit (dx, dz)
    waypoints: list


@dataclass
class Feature:
    objects: list
    blocks: list = field(default_factory=list)  # (i, j) of Grid.blocks() it takes


class Grid:
    """The street grid: centre lines at LINES on both axes, every street running from the first
    line to the last. The square sits inside the middle block."""
    LINES = (-290, -210, -130, -50, 50, 130, 210, 290)
    EDGE = 300  # m, the paving's half size

    def __init__(self):
        self.lines = list(self.LINES)
        self.lanes = self._lanes()
        self.waypoints = {w.name: w for lane in self.lanes for w in lane.waypoints}
        self._link()

    def blocks(self):
        """Every block as ((i, j), x0, z0, x1, z1): the ground between four streets' kerbs."""
        out = []
        for i in range(len(self.lines) - 1):
            for j in range(len(self.lines) - 1):
                out.append(((i, j), self.lines[i] + ROAD_HALF, self.lines[j] + ROAD_HALF,
                            self.lines[i + 1] - ROAD_HALF, self.lines[j + 1] - ROAD_HALF))
        return out

    def square_block(self):
        mid = (len(self.lines) - 1) // 2
        return (mid, mid)

    def lane_point(self, lane, along):
        """A point on a lane `along` m past its first waypoint, and the lane's heading in degrees."""
        (x, z), (dx, dz) = lane.waypoints[0].pos, lane.heading
        return (x + dx * along, z + dz * along), math.degrees(math.atan2(dx, dz))

    def _lanes(self):
        lanes = []
        for c in self.lines:
            for a, b in zip(self.lines, self.lines[1:]):
                # A street along z at x = c, and one along x at z = c; both directions of each.
                for heading in ((0, 1), (0, -1)):
                    lanes.append(self._lane((c, a), (c, b), heading))
                for heading in ((1, 0), (-1, 0)):
                    lanes.append(self._lane((a, c), (b, c), heading))
        return lanes

    def _lane(self, j0, j1, heading):
        dx, dz = heading
        if dx + dz < 0:
            j0, j1 = j1, j0
        right = (dz, -dx)
        length = abs(j1[0] - j0[0]) + abs(j1[1] - j0[1]) - 2 * JUNCTION_GAP
        steps = max(1, math.ceil(length / WAYPOINT_STEP))
        letter = {(0, 1): "N", (0, -1): "S", (1, 0): "E", (-1, 0): "W"}[heading]
        street = j0[0] if dx == 0 else j0[1]
        along0 = j0[1] if dx == 0 else j0[0]
        wps = []
        for k in range(steps + 1):
            s = JUNCTION_GAP + length * k / steps
            x = j0[0] + dx * s + right[0] * LANE
            z = j0[1] + dz * s + right[1] * LANE
            speed = SPEED_OUT_OF_JUNCTION if k == 0 else SPEED_INTO_JUNCTION if k == steps else SPEED_ROAD
            wps.append(Waypoint("wp%s%s_%s_%d" % (letter, num(street), num(along0), k), (x, z), speed,
                                math.degrees(math.atan2(dx, dz))))
        return Lane(j0, j1, heading, wps)

    def _link(self):
        leaving = {(lane.start, lane.heading): lane for lane in self.lanes}
        for lane in self.lanes:
            for a, b in zip(lane.waypoints, lane.waypoints[1:]):
                a.next = [b.name]
            dx, dz = lane.heading
            # Straight on first (the way the waypoint faces), then right, then left; never back.
            for turn in ((dx, dz), (dz, -dx), (-dz, dx)):
                out = leaving.get((lane.end, turn))
                if out:
                    lane.waypoints[-1].next.append(out.waypoints[0].name)

    def ring_loop(self):
        """The inner lanes round the square, clockwise (every turn a right turn): the AI loop."""
        lo, hi = self.lines[3], self.lines[4]
        by_ends = {(lane.start, lane.end): lane for lane in self.lanes}
        corners = [(lo, hi), (hi, hi), (hi, lo), (lo, lo)]
        out = []
        for a, b in zip(corners, corners[1:] + corners[:1]):
            out += by_ends[(a, b)].waypoints
        return out


def num(v):
    return ("m%d" % -v) if v < 0 else "%d" % v


# ---- the square's walls with their gates -----------------------------------------------------

def square_walls(half, height, thickness, material, gate):
    """The square's four walls, each with a gate of `gate` m in its middle onto the ring street."""
    out = []
    # Each piece runs from the gate to the corner, where it meets its neighbour's end.
    length = half + thickness / 2 - gate / 2
    for yaw, (nx, nz) in ((0, (1, 0)), (0, (-1, 0)), (90, (0, 1)), (90, (0, -1))):
        for side in (-1, 1):
            # A wall along z at x = nx * half (yaw 0), or along x at z = nz * half (yaw 90).
            mid = side * (gate / 2 + length / 2)
            x = nx * half if nx else mid
            z = nz * half if nz else mid
            out.append(solid("wall%d" % len(out), [x, height / 2, z], [thickness, height, length], material,
                             rot=[0, yaw, 0]))
    return out


def edge_walls(grid, height, material, thickness=1.0):
    """A wall round the paving's edge, standing on it: every street ends in it, so a car driving
    straight on stops there instead of falling off the city."""
    at = grid.EDGE - thickness / 2
    span = 2 * grid.EDGE
    return [solid("edgeWall%s" % name, [x, height / 2, z], [thickness, height, span], material, rot=[0, yaw, 0])
            for name, x, z, yaw in (("E", at, 0, 0), ("W", -at, 0, 0), ("N", 0, at, 90), ("S", 0, -at, 90))]


# ---- streets, pavements, buildings ------------------------------------------------------------

def streets(grid):
    lo, hi = grid.lines[0] - ROAD_HALF, grid.lines[-1] + ROAD_HALF
    length, mid = hi - lo, (lo + hi) / 2
    out = []
    for c in grid.lines:
        out.append(flat("roadNS%s" % num(c), c, mid, 2 * ROAD_HALF, length, 0.02, ASPHALT))
        out.append(flat("roadEW%s" % num(c), mid, c, length, 2 * ROAD_HALF, 0.02, ASPHALT))
        for a, b in zip(grid.lines, grid.lines[1:]):
            m, span = (a + b) / 2, b - a - 2 * ROAD_HALF
            out.append(flat("lineNS%s_%s" % (num(c), num(a)), c, m, 0.15, span, 0.03, LINE))
            out.append(flat("lineEW%s_%s" % (num(c), num(a)), m, c, span, 0.15, 0.03, LINE))
    return out


def flat(name, x, z, sx, sz, top, material):
    """A painted surface without a collider: the wheels roll on the paving below, `top` m down."""
    return obj(name, pos=[x, top / 2, z], scale=[sx, top, sz], comps=look("cube", material, shadows=False))


def pavements(grid):
    out = []
    sq = grid.square_block()
    for ij, x0, z0, x1, z1 in grid.blocks():
        if ij == sq:
            continue  # the square's own paving runs to the walls; see square_pavement
        out.append(flat("pavement%d_%d" % ij, (x0 + x1) / 2, (z0 + z1) / 2, x1 - x0, z1 - z0, 0.04, KERB))
    return out


def square_pavement(grid, wall_out):
    """The strip between the square's walls and the ring street, in four pieces."""
    (_, x0, z0, x1, z1) = [b for b in grid.blocks() if b[0] == grid.square_block()][0]
    w = x1 - wall_out
    return [flat("pavementSquareN", 0, z1 - w / 2, x1 - x0, w, 0.04, KERB),
            flat("pavementSquareS", 0, z0 + w / 2, x1 - x0, w, 0.04, KERB),
            flat("pavementSquareE", x1 - w / 2, 0, w, z1 - z0 - 2 * w, 0.04, KERB),
            flat("pavementSquareW", x0 + w / 2, 0, w, z1 - z0 - 2 * w, 0.04, KERB)]


# The grid texture is a dark grey (about 0.38): facade colours are scaled up to make up for it.
FACADE_GAIN = 2.2
FACADES = [[0.72, 0.66, 0.58], [0.58, 0.6, 0.64], [0.66, 0.52, 0.44], [0.8, 0.78, 0.72],
           [0.46, 0.5, 0.56], [0.7, 0.62, 0.48], [0.55, 0.42, 0.38], [0.62, 0.68, 0.7]]


def buildings(grid, rng, taken):
    """Each free block split into 2 x 2 to 3 x 3 lots, each lot a building of its own height and
    facade, now and then a lot left open as a yard."""
    out = []
    for ij, x0, z0, x1, z1 in grid.blocks():
        if ij in taken:
            continue
        bx0, bz0, bx1, bz1 = x0 + PAVEMENT, z0 + PAVEMENT, x1 - PAVEMENT, z1 - PAVEMENT
        nx, nz = rng.choice((2, 3)), rng.choice((2, 3))
        for a in range(nx):
            for b in range(nz):
                if rng.random() < 0.12:
                    continue
                lx0 = bx0 + (bx1 - bx0) * a / nx + 1.0
                lx1 = bx0 + (bx1 - bx0) * (a + 1) / nx - 1.0
                lz0 = bz0 + (bz1 - bz0) * b / nz + 1.0
                lz1 = bz0 + (bz1 - bz0) * (b + 1) / nz - 1.0
                h = rng.choice((8, 11, 14, 18, 22, 28, 36))
                m = mat([c * FACADE_GAIN for c in rng.choice(FACADES)], gloss=0.1, _MainTex="textures/grid.png",
                        _MainTex_ST=[round((lx1 - lx0) / 4), round(h / 3), 0, 0])
                out.append(solid("building%d_%d_%d_%d" % (ij + (a, b)), [(lx0 + lx1) / 2, h / 2, (lz0 + lz1) / 2],
                                 [lx1 - lx0, h, lz1 - lz0], m))
    return out


# ---- the road graph ---------------------------------------------------------------------------

def waypoint_object(w, bots_count):
    """A waypoint: its marker (hidden when the scene starts), its "checkpoint" trigger across the
    lane and its successors. On "Ignore Raycast", so the traffic's look-ahead ray passes it."""
    x, z = w.pos
    return obj(w.name, tag="checkpoint", layer="Ignore Raycast", pos=[x, 0, z], rot=[0, w.yaw, 0], comps=look("cube", MARKER, shadows=False) + [
        {"type": "BoxCollider", "isTrigger": True, "center": [0, 1.5, 0], "size": CHECKPOINT_SIZE},
        {"type": "wayPointScript", "speed": w.speed, "botsCount": bots_count,
         "nextTargets": ["roads/" + n for n in w.next]}])


def road_graph(grid, bots_count):
    """Every lane's waypoints under "roads"; only the AI loop's spawn the package's AI cars, so
    nothing it spawns starts against the traffic."""
    loop = {w.name for w in grid.ring_loop()}
    return obj("roads", comps=[{"type": "wayScript"}],
               children=[waypoint_object(w, bots_count if w.name in loop else 0)
                         for lane in grid.lanes for w in lane.waypoints])


def ai_traffic(grid):
    return obj("AI_Traffic", comps=[{"type": "AIWaypointContainer", "waypoints": [w.path for w in grid.ring_loop()]}])


# ---- traffic cars -------------------------------------------------------------------------------

# Traffic cars by template: looks, mass in kg, wheel radius in m and gear ratios (first gear
# first). Low first gears: the car pulls away briskly in town and never needs the top ones.
TRAFFIC = {
    "trafficCar1Prefab": dict(paint=[0.75, 0.1, 0.1], mass=1100, gears=[7.0, 4.6, 3.2, 2.4],
                              sizes=dict(length=3.8, width=1.7, bodyHeight=0.6, cabinLength=1.9, cabinHeight=0.55,
                                         cabinOffset=-0.3, wheelRadius=0.32, wheelBase=2.4, track=1.46)),
    "trafficCar2Prefab": dict(paint=[0.15, 0.35, 0.7], mass=1350, gears=[6.2, 4.0, 2.8, 2.1],
                              sizes=dict(length=4.5, width=1.8, bodyHeight=0.62, cabinLength=2.2, cabinHeight=0.55,
                                         cabinOffset=-0.2, wheelRadius=0.34, wheelBase=2.7, track=1.55)),
    "trafficCar3Prefab": dict(paint=[0.9, 0.88, 0.82], mass=1800, gears=[7.8, 5.0, 3.5, 2.6],
                              sizes=dict(length=4.9, width=1.95, bodyHeight=0.8, cabinLength=3.4, cabinHeight=0.85,
                                         cabinOffset=-0.5, cabinTaper=0.1, wheelRadius=0.36, wheelBase=3.0,
                                         track=1.65)),
}
# The physics-free kind: the same looks, slid along by its transform.
PHYSICS_FREE = {
    "trafficCar4Prefab": dict(paint=[0.95, 0.75, 0.1], mass=1300,
                              sizes=dict(length=4.3, width=1.8, bodyHeight=0.62, cabinLength=2.0, cabinHeight=0.58,
                                         cabinOffset=-0.25, wheelRadius=0.34, wheelBase=2.6, track=1.55)),
}

BODY_SPEC = dict(length=4.2, width=1.8, bodyHeight=0.65, groundClearance=0.3, cornerRadius=0.18,
                 cabinLength=2.0, cabinHeight=0.55, cabinOffset=-0.25, cabinTaper=0.3,
                 wheelRadius=0.36, wheelWidth=0.26, wheelBase=2.6, track=1.55, cellSize=0.2)
GLASS = mat([0.08, 0.1, 0.13], gloss=0.9)
TYRE = mat([0.05, 0.05, 0.05], gloss=0.1)
VISIBLE_TRIGGER_SIZE = [3, 2, 6]  # m, a traffic car's outline and a little


def car_body(spec_overrides, paint):
    s = dict(BODY_SPEC)
    s.update(spec_overrides)
    gen = dict(s, generator="carBody")
    body = mat(paint, gloss=0.6)
    children = [obj("body", comps=look(dict(gen, part="body"), body)),
                obj("cabin", comps=look(dict(gen, part="cabin"), GLASS))]
    top = s["groundClearance"] + s["bodyHeight"]
    colliders = [{"type": "BoxCollider", "center": [0, s["groundClearance"] + s["bodyHeight"] / 2, 0],
                  "size": [s["width"], s["bodyHeight"], s["length"]]},
                 {"type": "BoxCollider", "center": [0, top + s["cabinHeight"] / 2, s["cabinOffset"]],
                  "size": [s["width"] * 0.9, s["cabinHeight"], s["cabinLength"]]}]
    # The rear trigger other traffic stops behind, at the height of their look-ahead ray.
    children.append(obj("rearTrigger", tag="botTrigger", pos=[0, 0.75, -s["length"] / 2 - 0.45], comps=[
        {"type": "BoxCollider", "isTrigger": True, "size": [s["width"], 0.9, 0.8]}]))
    return s, children, colliders


def placed_on_lane(waypoint):
    """A placed car's waypoint, given: it takes no first checkpoint's successor. The checkpoints
    of the lane beside it reach across the centre line (CHECKPOINT_SIZE), and a first checkpoint
    from there would turn it round into the other direction."""
    return {"currentWaypointObject": waypoint, "firstRotation": False}


def traffic_car(name, c, pos=None, yaw=None, waypoint=None, trigger=None):
    """A wheel-collider traffic car driven by carBotScript in random-route mode."""
    s, children, colliders = car_body(c["sizes"], c["paint"])
    r, wb, tr = s["wheelRadius"], s["wheelBase"], s["track"]
    wheels = {"FL": (-tr / 2, r, wb / 2), "FR": (tr / 2, r, wb / 2), "RL": (-tr / 2, r, -wb / 2), "RR": (tr / 2, r, -wb / 2)}
    for n, p in wheels.items():
        children.append(obj("wheel" + n, pos=list(p), comps=look(dict(s, generator="carBody", part="wheel"), TYRE)))
        children.append(wheel_collider("wheelCollider" + n, p, r, c["mass"]))
    children.append(obj("carCollider", comps=colliders))
    children.append(obj("COM", pos=[0, s["groundClearance"] + 0.15, 0.1]))
    bot = {"type": "carBotScript", "gearRatio": c["gears"], "randomTargets": True,
           "wColDrive": ["./wheelColliderRL", "./wheelColliderRR"],
           "wColSteer": ["./wheelColliderFL", "./wheelColliderFR"],
           "wColAll": ["./wheelCollider" + n for n in wheels], "COM": "./COM"}
    if waypoint:
        bot.update(placed_on_lane(waypoint))
    if trigger:
        bot["visibleTrigger"] = trigger
    comps = [{"type": "Rigidbody", "mass": c["mass"], "angularDrag": 0.1},
             {"type": "AudioSource", "clip": "sounds/engine_loop.wav", "loop": True, "volume": 0.35,
              "spatialBlend": 1, "minDistance": 5, "maxDistance": 80},
             bot]
    return obj(name, layer="Car", pos=pos, rot=None if yaw is None else [0, yaw, 0], comps=comps, children=children)


def physics_free_car(name, c, pos=None, yaw=None, waypoint=None, trigger=None):
    """A traffic car without wheels that botWOPhysScript slides along the road graph. Its body
    is kinematic and its collider reaches the ground, so it stands on the road when switched
    on as a plain body."""
    s, children, colliders = car_body(c["sizes"], c["paint"])
    r, wb, tr = s["wheelRadius"], s["wheelBase"], s["track"]
    for n, p in {"FL": (-tr / 2, r, wb / 2), "FR": (tr / 2, r, wb / 2), "RL": (-tr / 2, r, -wb / 2),
                 "RR": (tr / 2, r, -wb / 2)}.items():
        children.append(obj("wheel" + n, pos=list(p), comps=look(dict(s, generator="carBody", part="wheel"), TYRE)))
    colliders[0]["center"][1] = (s["groundClearance"] + s["bodyHeight"]) / 2
    colliders[0]["size"][1] = s["groundClearance"] + s["bodyHeight"]
    children.append(obj("carCollider", comps=colliders))
    bot = {"type": "botWOPhysScript"}
    if waypoint:
        bot.update(placed_on_lane(waypoint))
    if trigger:
        bot["visibleTrigger"] = trigger
    comps = [{"type": "Rigidbody", "mass": c["mass"], "isKinematic": True}, bot]
    return obj(name, layer="Car", pos=pos, rot=None if yaw is None else [0, yaw, 0], comps=comps, children=children)


def visible_trigger(name="visibleTrigger", pos=None, yaw=None, car=None):
    """A traffic car's visibility trigger: it stays on while its car is off, and meets only the
    other visibility triggers and the camera's (its layer). It switches `car` (a reference; the
    template's is set by attachTriggerToCar) off at start and on when the camera comes near."""
    script = {"type": "visibleTriggerScript"}
    if car:
        script["car"] = car
    return obj(name, tag="visibleTrigger", layer="VisibleTrigger", pos=pos, rot=None if yaw is None else [0, yaw, 0],
               comps=[{"type": "Rigidbody", "isKinematic": True},
                      {"type": "BoxCollider", "isTrigger": True, "center": [0, 1, 0], "size": VISIBLE_TRIGGER_SIZE},
                      script])


PLACED_PHYSICS_FREE = 1  # it drives through whatever it meets: two would drive through each other
# m between the centres of two cars waiting in a column: a little more than the longest traffic
# car with its rear trigger, and more than a visibility trigger's length, so that the triggers
# of a column do not overlap (overlapping, the second car would stay off while the first is on).
COLUMN_GAP = 8.0
COLUMN_FRONT = 4.5  # m from the stop line back to the first car's centre
# m along the lane from a car's centre to a checkpoint's centre, at the least, for the car to
# stand clear of it: half the longest car and half a checkpoint's depth, and a little.
CAR_CLEAR = 2.5 + CHECKPOINT_SIZE[2] / 2 + 0.5

# Where the placed traffic starts: where a player meets it, on the way out of the square. On
# lanes into the lighted junctions one block out from the ring's corners, short columns standing
# at the light (the street that starts red waits at once, the other at its first red), as (the
# junction the lane leaves, the lighted junction it runs into, cars). At a junction only on two
# crossing approaches, which never have green together: cars from opposite approaches go at
# once, and their left turns cross (one ray straight ahead does not see a car from the side).
# Not on the police cars' routes out of their station (the lanes at x = 52 going north, z = 132
# and z = 212 going west, x = 48 going south, z = -48 going west and x = -132 south of z = -50),
# where a switched-on car would stand in a chase's way.
COLUMNS = [
    ((-50, 50), (-130, 50), 3),     # west out of the ring's north-west corner: the hospital's way out
    ((-130, 130), (-130, 50), 2),
    ((-50, -50), (-50, -130), 3),   # south out of the ring's south-west corner
    ((-130, -130), (-50, -130), 3),
    ((50, -50), (130, -50), 3),     # east out of the ring's south-east corner
    ((130, -130), (130, -50), 3),
    ((50, 210), (50, 130), 2),
]
# Driving rather than waiting: the physics-free car, half-way along its lane, going away from a
# lighted junction towards one without lights. It reads no stop signs and shoves what it meets,
# so it leads no column and does not come into a junction where columns wait.
MOVING = [((130, -50), (130, 50))]


def placed_car(grid, i, lane, along):
    """Traffic car i and its visibility trigger, `along` m down `lane` from its first waypoint,
    heading for the first waypoint of the lane whose checkpoint it does not start in."""
    (x, z), yaw = grid.lane_point(lane, along)
    first = lane.waypoints[0].pos
    ahead = [w for w in lane.waypoints if math.hypot(w.pos[0] - first[0], w.pos[1] - first[1]) > along + CAR_CLEAR]
    name, waypoint = "traffic%d" % i, ahead[0].path
    if i < PLACED_PHYSICS_FREE:
        # Level with the waypoints: it keeps whatever pitch its first look at one gave it.
        pos = [x, 0, z]
        car = physics_free_car(name, list(PHYSICS_FREE.values())[0], pos, yaw, waypoint, name + "Trigger")
    else:
        kinds = list(TRAFFIC.values())
        pos = [x, 0.05, z]  # dropped onto its wheels
        car = traffic_car(name, kinds[i % len(kinds)], pos, yaw, waypoint, name + "Trigger")
    return [car, visible_trigger(name + "Trigger", pos, yaw, name)]


def placed_traffic(grid):
    """Twenty traffic cars where the streets out of the square meet the traffic lights: the
    physics-free one driving, the others in the COLUMNS. None stands on the AI loop."""
    by_ends = {(lane.start, lane.end): lane for lane in grid.lanes}
    out = []
    for start, end in MOVING:
        lane = by_ends[(start, end)]
        out += placed_car(grid, len(out) // 2, lane, lane_length(lane) / 2)
    for start, end, cars in COLUMNS:
        lane = by_ends[(start, end)]
        stop = lane_length(lane) + JUNCTION_GAP - STOP_LINE  # the stop line, from the first waypoint
        for k in range(cars):
            out += placed_car(grid, len(out) // 2, lane, stop - COLUMN_FRONT - k * COLUMN_GAP)
    return out


def lane_length(lane):
    """m from a lane's first waypoint to its last."""
    (x0, z0), (x1, z1) = lane.waypoints[0].pos, lane.waypoints[-1].pos
    return math.hypot(x1 - x0, z1 - z0)


def traffic_templates():
    """The templates a scene or a spawner makes traffic from, by name."""
    out = {name: {"objects": [traffic_car(name, c)]} for name, c in TRAFFIC.items()}
    out.update({name: {"objects": [physics_free_car(name, c)]} for name, c in PHYSICS_FREE.items()})
    out["visibleTrigger"] = {"objects": [visible_trigger()]}
    return out


# ---- the camera's trigger and the hiding volume ------------------------------------------------

def camera_trigger():
    """Carried by the camera, 160 m wide and 40 m high, from 30 m behind it to 150 m ahead along
    its view. The chase camera looks down about 14 degrees, so along the ground the box reaches
    about 90 m ahead before it passes under the road: traffic switches on before it is more than
    a speck in the view, and the camera's count keeps it to six cars. Traffic inside it is
    switched on, traffic it leaves behind off."""
    return obj("cameraTrigger", layer="CameraTrigger", comps=[
        {"type": "Rigidbody", "isKinematic": True},
        {"type": "BoxCollider", "isTrigger": True, "center": [0, 0, 60], "size": [160, 40, 180]},
        {"type": "cameraTriggerScript"}])


def hiding_volume(grid):
    """The city's whole volume: a car whose visibility trigger leaves it (thrown off the edge)
    is switched off for good. On the camera trigger's layer, the one visibility triggers meet."""
    e = grid.EDGE
    return obj("cityBounds", layer="CameraTrigger", comps=[
        {"type": "BoxCollider", "isTrigger": True, "center": [0, 40, 0], "size": [2 * e, 120, 2 * e]},
        {"type": "ivisibleTriggerScript"}])


# ---- pedestrians ------------------------------------------------------------------------------

# m from the kerb: the two walking lines of a pavement, one each way round the block, so that
# people passing each other do not walk through each other. Far enough in that a car cutting a
# corner on its right turn (a straight line between the lanes' waypoints) passes the corner
# walker by more than half its width.
WALK_LINES = (1.7, 2.5)
PEDESTRIAN_BLOCKS = 1  # blocks round the square that have people on their pavements


def pedestrian_ring(prefix, x0, z0, x1, z1, inset, clockwise):
    """The corners of a rectangle `inset` m inside a block's kerbs, in walking order."""
    corners = [(x0 + inset, z0 + inset), (x0 + inset, z1 - inset), (x1 - inset, z1 - inset), (x1 - inset, z0 + inset)]
    if not clockwise:
        corners.reverse()
    return [("%s_%d" % (prefix, k), c) for k, c in enumerate(corners)]


def pedestrian_waypoint(name, pos, towards, nexts):
    """A pedestrian waypoint: one pedestrian starts here, walking to the first of `nexts`."""
    (x, z), (tx, tz) = pos, towards
    return obj(name, pos=[x, 0.04, z], rot=[0, math.degrees(math.atan2(tx - x, tz - z)), 0], scale=[0.3, 0.3, 0.3],
               comps=look("cube", MARKER, shadows=False) + [
                   {"type": "pedestrianWaypointScript", "pedestrianTypesCount": len(make_city_templates.PEOPLE),
                    "nextWaypoint": ["pedestrians/" + n for n in nexts]}])


def pedestrians(grid):
    """People on the pavements of the blocks round the square: on each, one line walked clockwise
    near the kerb and one anticlockwise beside it, with a pedestrian starting at every corner. At
    a corner a pedestrian goes on round the block two times in three, else turns back on the
    other line."""
    mid = grid.square_block()
    out = []
    for (i, j), x0, z0, x1, z1 in grid.blocks():
        if (i, j) == mid or max(abs(i - mid[0]), abs(j - mid[1])) > PEDESTRIAN_BLOCKS:
            continue
        rings = [pedestrian_ring("ped%d_%d_%s" % (i, j, "cw" if cw else "ccw"), x0, z0, x1, z1, inset, cw)
                 for inset, cw in zip(WALK_LINES, (True, False))]
        for r, ring in enumerate(rings):
            twin = rings[1 - r]
            for k, (name, pos) in enumerate(ring):
                ahead = ring[(k + 1) % len(ring)]
                # The same corner on the other line: the twin ring runs the corners backwards.
                back = twin[(len(twin) - 1 - k) % len(twin)][0]
                out.append(pedestrian_waypoint(name, pos, ahead[1], [ahead[0], ahead[0], back]))
    return Feature([obj("pedestrians", children=out)])


# ---- traffic lights -----------------------------------------------------------------------------

# Junctions with lights, next to the square (none on the AI loop, whose package-driven cars do
# not read stop signs). At each, the two streets take turns: green 10 s and yellow 2 s on one
# while the other is red for 12 s.
LIGHT_JUNCTIONS = ((-130, 50), (130, -50), (50, 130), (-50, -130))
LIGHT_GREEN, LIGHT_YELLOW = 10, 2
LIGHT_RED = LIGHT_GREEN + LIGHT_YELLOW
STOP_LINE = JUNCTION_GAP + 3.0  # m before the junction's centre

LAMP_DARK = mat([0.06, 0.06, 0.06], gloss=0.6)
LAMP_LIT = {"red": unlit([1.0, 0.12, 0.08]), "yellow": unlit([1.0, 0.75, 0.1]), "green": unlit([0.15, 1.0, 0.35])}
POLE = mat([0.22, 0.23, 0.24], gloss=0.3)


def traffic_light(name, junction, heading, start_delay):
    """The light for traffic coming into `junction` along `heading` (unit (dx, dz)): its pole on
    the right-hand pavement at the stop line, its lamps facing the oncoming cars, and its
    barrier, an invisible trigger across the lane at the stop line that the cycler makes a
    "stopSign" while red."""
    (jx, jz), (dx, dz) = junction, heading
    right = (dz, -dx)
    x, z = jx - dx * STOP_LINE, jz - dz * STOP_LINE
    yaw = math.degrees(math.atan2(-dx, -dz))  # the lamps face the way the cars come from
    pole = ROAD_HALF + 0.6
    lamps = []
    # Lamps a little larger than life, so that a phone's screen shows them from down the street.
    for k, colour in enumerate(("red", "yellow", "green")):
        y = 4.0 - 0.5 * k
        lamps.append(obj(colour + "Dark", pos=[0, y, 0.16], scale=[0.4, 0.4, 0.06], comps=look("sphere", LAMP_DARK, shadows=False)))
        lamps.append(obj(colour, pos=[0, y, 0.19], scale=[0.42, 0.42, 0.06], comps=look("sphere", LAMP_LIT[colour], shadows=False)))
    return obj(name, pos=[x + right[0] * pole, 0, z + right[1] * pole], rot=[0, yaw, 0], comps=[
        {"type": "trafficLightScript", "barrier": "./barrier", "redLight": "./red", "yellowLight": "./yellow",
         "greenLight": "./green", "startDelay": start_delay},
        {"type": "trafficLightCycler", "greenTime": LIGHT_GREEN, "yellowTime": LIGHT_YELLOW, "redTime": LIGHT_RED},
    ], children=[
        obj("pole", pos=[0, 2.1, 0], scale=[0.14, 2.1, 0.14], comps=look("cylinder", POLE)),
        obj("housing", pos=[0, 3.5, 0], scale=[0.56, 1.6, 0.3], comps=look("cube", POLE)),
    ] + lamps + [
        # Across the approach lane, which lies between the pole and the centre line: the light's
        # +x, as it faces the oncoming cars.
        obj("barrier", pos=[pole - LANE, 1, 0], comps=[{"type": "BoxCollider", "isTrigger": True, "size": [2 * LANE, 2, 0.5]}]),
    ])


def traffic_lights(grid):
    out = []
    for jx, jz in LIGHT_JUNCTIONS:
        for heading in ((0, 1), (0, -1), (1, 0), (-1, 0)):
            delay = 0 if heading[0] == 0 else LIGHT_RED  # north-south first, then east-west
            letter = {(0, 1): "N", (0, -1): "S", (1, 0): "E", (-1, 0): "W"}[heading]
            out.append(traffic_light("light%s_%s_%s" % (letter, num(jx), num(jz)), (jx, jz), heading, delay))
    return Feature(out)


# ---- the whole city -----------------------------------------------------------------------------

FEATURES = [pedestrians, traffic_lights, city_police.police_station]  # functions Grid -> Feature: what other parts of the game place in the city


def city(bots_count, wall_material, square_half, wall_height, wall_thickness, gate=12):
    """Everything derbytrack1 holds round its square, as (arena pieces, scene roots): the square's
    walls with their gates, streets and buildings go with the arena; the road graph, the AI
    loop, the traffic and the hiding volume are roots, which scene references name by path.
    bots_count: the car models the AI loop's waypoints may spawn (the catalogue's size)."""
    grid = Grid()
    rng = random.Random(SEED)
    arena = square_walls(square_half, wall_height, wall_thickness, wall_material, gate)
    roots = []
    taken = {grid.square_block()}
    for make in FEATURES:
        f = make(grid)
        roots += f.objects
        taken |= set(f.blocks)
    arena += streets(grid) + pavements(grid) + square_pavement(grid, square_half + wall_thickness / 2)
    arena += edge_walls(grid, wall_height, wall_material)
    arena += buildings(grid, rng, taken)
    roots += [road_graph(grid, bots_count), ai_traffic(grid)]
    roots += placed_traffic(grid)
    roots.append(hiding_volume(grid))
    return arena, roots
