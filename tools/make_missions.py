"""The paid missions of the city round derbytrack1's square, one mission group per kind of
mission vehicle (the catalogue's "missionGroup"):

  "delivery"   the box truck and the tanker: four deliveries from the freight depot east of the
               square to shops across the city; two cargo trailers wait in the depot's yard;
  "bus"        the city bus and the coach: eight stops on the loop round the square's ring of
               blocks, every one a right turn from the last;
  "ambulance"  the emergency vehicle: the hospital north of the square with four calls across
               the city, each a destination where the ambulance must stop and an end area back
               at the hospital's emergency bay.

The jeep and the derby cars name no group: they fight the derby in the square, and no group
opens for them. Each group has a "spawn" marker outside the square where its vehicle starts.

Every area is a trigger box on "Ignore Raycast", so the traffic's look-ahead ray passes it, laid
across the right-hand lane and the pavement at a kerb: a "bay". Each mission has its own pair of
dialogs (UI panels) with its texts in data/texts/missions.json.

`mission_places(grid)` is the city's feature (make_city.FEATURES); `SCRIPT_FIELDS` are the
scene script's fields naming the groups."""
from make_city import Feature, ROAD_HALF
from scenedata import look, mat, obj, solid, unlit

GROUPS = ["delivery", "bus", "ambulance"]
SCRIPT_FIELDS = {"missionTypes": ["missions/" + g for g in GROUPS]}

LAYER = "Ignore Raycast"
BAY_ACROSS = 8.0   # m across the kerb: 3.5 of lane, the pavement, a little of the block
BAY_ALONG = 12.0   # m along the street: a bus fits
BAY_HEIGHT = 4.0

DEPOT_BLOCK = (5, 3)     # east of the square
HOSPITAL_BLOCK = (3, 4)  # north of the square

PAINT = {
    "depot": unlit([1.0, 0.55, 0.1]), "shop": unlit([0.2, 0.55, 1.0]), "stop": unlit([1.0, 0.85, 0.1]),
    "hospital": unlit([0.95, 0.95, 0.95]), "call": unlit([0.95, 0.15, 0.15]), "bay": unlit([0.15, 0.85, 0.3]),
}
CONCRETE = mat([0.6, 0.6, 0.58], gloss=0.1, _MainTex="textures/grid.png", _MainTex_ST=[8, 8, 0, 0])
FIGURES = [[0.85, 0.3, 0.25], [0.25, 0.45, 0.85], [0.3, 0.7, 0.35], [0.85, 0.75, 0.3], [0.6, 0.35, 0.7]]


def bay_place(street, line, along, side):
    """(x, z, size_x, size_z, outward (dx, dz)) of a bay on the street at `line` (a centre line:
    "NS" runs along z at x = line, "EW" along x at z = line), `along` m along it, on the side
    `side` (+1: the +x or +z kerb)."""
    centre = line + side * (ROAD_HALF + 0.5)
    if street == "NS":
        return centre, along, BAY_ACROSS, BAY_ALONG, (side, 0)
    return along, centre, BAY_ALONG, BAY_ACROSS, (0, side)


def area(name, place, comps, paint, active=None, children=()):
    """A bay's trigger area with its painted mark and a post on the pavement."""
    x, z, sx, sz, (ox, oz) = place
    mark = obj("mark", pos=[0, 0.045, 0], scale=[sx - 0.6, 0.03, sz - 0.6], comps=look("cube", paint, shadows=False))
    post = obj("post", pos=[ox * 2.8, 2.0, oz * 2.8], scale=[0.25, 4.0, 0.25], comps=look("cube", paint))
    box = {"type": "BoxCollider", "isTrigger": True, "center": [0, BAY_HEIGHT / 2, 0], "size": [sx, BAY_HEIGHT, sz]}
    return obj(name, layer=LAYER, pos=[x, 0, z], active=active, comps=[box] + comps,
               children=[mark, post] + list(children))


def figures(name, place, count, row, active=None):
    """`count` standing people on the pavement behind a bay, `row` m from the kerb, relative to it."""
    x, z, sx, sz, (ox, oz) = place
    kids = []
    for i in range(count):
        s = (i - (count - 1) / 2) * 1.1
        px, pz = (ox * row, s) if ox else (s, oz * row)
        kids.append(obj("person%d" % i, pos=[px, 0.85, pz], scale=[0.5, 1.7, 0.5],
                        comps=look("cylinder", mat(FIGURES[i % len(FIGURES)], gloss=0.2))))
    return obj(name, active=active, children=kids)


# ---- dialogs --------------------------------------------------------------------------------

PANEL = [0.05, 0.07, 0.1, 0.9]
GOLD = [1, 0.85, 0.2, 1]


def text(name, pos, size, font, color=(1, 1, 1, 1)):
    return obj(name, comps=[{"type": "UIText", "anchoredPosition": pos, "sizeDelta": size, "fontSize": font,
                             "color": list(color), "alignment": "MiddleCenter"}])


def button(name, pos, color, caption_key, target, component, op):
    return obj(name, comps=[
        {"type": "UIButton", "anchoredPosition": pos, "sizeDelta": [150, 46], "color": color,
         "onPress": {"object": target, "component": component, "operation": op}},
        {"type": "buttonLangScript", "buttonText": {"text": caption_key}}],
        children=[obj("Text", comps=[{"type": "UIText", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0],
                                      "fontSize": 22, "alignment": "MiddleCenter"}])])


def dialogs(prefix, target, component):
    """The offer (title, description, reward, Yes, No) and end (message, Collect) panels of one
    mission, hidden until the mission shows them."""
    panel = {"type": "UIPanel", "referenceResolution": [800, 480], "sortOrder": 5, "anchorMin": [0.5, 0.5],
             "anchorMax": [0.5, 0.5], "color": PANEL}
    offer = obj(prefix + "Offer", active=False, comps=[dict(panel, sizeDelta=[460, 250], anchoredPosition=[0, 20])], children=[
        text("title", [0, 90], [420, 40], 28, GOLD),
        text("text", [0, 30], [420, 70], 18),
        text("money", [0, -30], [420, 36], 26, GOLD),
        button("Yes", [-90, -90], [0.15, 0.55, 0.25, 0.95], "missions.yes", target, component, "ButtonStartMissionYesClick"),
        button("No", [90, -90], [0.6, 0.15, 0.12, 0.95], "missions.no", target, component, "ButtonStartMissionNoClick")])
    end = obj(prefix + "End", active=False, comps=[dict(panel, sizeDelta=[420, 180], anchoredPosition=[0, 20])], children=[
        text("text", [0, 35], [380, 70], 20),
        button("Collect", [0, -50], [0.15, 0.55, 0.25, 0.95], "missions.collect", target, component,
               "ButtonEndMissionClick")])
    return [offer, end]


def dialog_fields(prefix, key):
    """A mission's dialog fields: the panels dialogs(prefix, ...) made and its texts under `key`."""
    return {"startMissionDialog": "missionDialogs/%sOffer" % prefix,
            "endMissionDialog": "missionDialogs/%sEnd" % prefix,
            "missionNameUIText": "missionDialogs/%sOffer/title" % prefix,
            "missionUIText": "missionDialogs/%sOffer/text" % prefix,
            "missionMoneyUIText": "missionDialogs/%sOffer/money" % prefix,
            "missionEndUIText": "missionDialogs/%sEnd/text" % prefix,
            "missionNameText": {"text": key + ".name"},
            "missionText": {"text": key + ".text"},
            "missionEndText": {"text": key + ".end"}}


# ---- deliveries -------------------------------------------------------------------------------

# (name, depot bay, shop bay, reward): bays as bay_place's arguments.
DELIVERIES = [
    ("timber", ("NS", 130, -20, 1), ("EW", 210, -90, 1), 450),
    ("produce", ("NS", 130, 20, 1), ("NS", -210, -90, -1), 500),
    ("bricks", ("NS", 210, -20, -1), ("EW", -210, 170, -1), 400),
    ("furniture", ("NS", 210, 20, -1), ("NS", 50, 170, 1), 350),
]


def depot(grid):
    """The freight depot's block: a concrete yard, the warehouse between its two rows of bays,
    two cargo trailers waiting for a truck."""
    (_, x0, z0, x1, z1) = [b for b in grid.blocks() if b[0] == DEPOT_BLOCK][0]
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    return obj("depot", children=[
        obj("yard", pos=[cx, 0.025, cz], scale=[x1 - x0, 0.05, z1 - z0], comps=look("cube", CONCRETE, shadows=False)),
        solid("warehouse", [cx, 6, cz], [26, 12, 46], mat([0.5, 0.45, 0.38], gloss=0.1, _MainTex="textures/grid.png",
                                                          _MainTex_ST=[6, 3, 0, 0])),
        obj("sign", pos=[cx, 13, cz], scale=[16, 2, 0.4], comps=look("cube", PAINT["depot"])),
        {"template": "cargoTrailer", "name": "trailer1", "position": [cx, 0.05, z1 - 8], "rotation": [0, 90, 0]},
        {"template": "cargoTrailer", "name": "trailer2", "position": [cx, 0.05, z0 + 8], "rotation": [0, 90, 0]},
    ])


def delivery_group(grid):
    jobs = []
    for name, start, end, reward in DELIVERIES:
        script = {"type": "MissionScript", "missionReward": reward}
        script.update(dialog_fields(name, "missions.delivery." + name))
        shop = bay_place(*end)
        sign = obj("shopSign", pos=[shop[4][0] * 4.5, 4.5, shop[4][1] * 4.5], scale=[3, 1.2, 3],
                   comps=look("cube", PAINT["shop"]))
        jobs.append(obj(name, tag="mission", comps=[script], children=[
            area("Start", bay_place(*start), [{"type": "MissionStartScript"}], PAINT["depot"]),
            area("End", shop, [{"type": "MissionEndtScript"}], PAINT["shop"], children=[sign])]))
    (_, x0, z0, x1, z1) = [b for b in grid.blocks() if b[0] == DEPOT_BLOCK][0]
    # At the depot's west edge, facing north along the street, the first bay 20 m ahead.
    spawn = obj("spawn", pos=[x0 + 2.5, 0.05, z0 + 6], rot=[0, 0, 0])
    return obj("delivery", active=False, children=[spawn, depot(grid)] + jobs), \
        [d for name, _, _, _ in DELIVERIES for d in dialogs(name, "missions/delivery/" + name, "MissionScript")]


# ---- the bus route ------------------------------------------------------------------------------

# Clockwise round the square's ring of blocks: north up the west street, east along the north
# one, south down the east one, west along the south one; each stop at a block's middle, on the
# right-hand kerb.
BUS_STOPS = [("NS", -130, 0, 1), ("NS", -130, 90, 1), ("EW", 130, 0, -1), ("EW", 130, 90, -1),
             ("NS", 130, 0, -1), ("NS", 130, -90, -1), ("EW", -130, 0, 1), ("EW", -130, -90, 1)]


def bus_group():
    stops = []
    names = ["stop%d" % (i + 1) for i in range(len(BUS_STOPS))]
    for i, where in enumerate(BUS_STOPS):
        place = bay_place(*where)
        ox, oz = place[4]
        shelter = obj("shelter", children=[
            obj("roof", pos=[ox * 3.2, 2.6, oz * 3.2], scale=[2.2 if ox else 5, 0.12, 5 if ox else 2.2],
                comps=look("cube", mat([0.3, 0.32, 0.36], gloss=0.4))),
            obj("sign", pos=[-oz * 3.2 + ox * 1.6, 2.9, ox * 3.2 + oz * 1.6], scale=[0.6, 0.6, 0.6],
                comps=look("cube", PAINT["stop"]))])
        stops.append(area(names[i], place, [{
            "type": "busStopScript", "peopleIn": "missions/bus/%s/waiting" % names[i],
            "peopleOut": "missions/bus/%s/getOff" % names[i], "nextStop": "missions/bus/" + names[(i + 1) % len(names)],
            "missionReward": 25}], PAINT["stop"], children=[
                shelter, figures("waiting", place, 3, 3.4), figures("getOff", place, 2, 2.0)]))
    # On the west street's northbound lane, short of the first stop.
    spawn = obj("spawn", pos=[-128, 0.05, -35], rot=[0, 0, 0])
    return obj("bus", active=False, children=[spawn] + stops)


# ---- the ambulance -----------------------------------------------------------------------------

# (name, destination bay, reward)
CALLS = [
    ("fall", ("NS", 210, 90, -1), 300),
    ("crash", ("EW", -130, -170, 1), 350),
    ("fever", ("NS", -50, 170, 1), 250),
    ("burn", ("EW", -210, 10, 1), 400),
]
HOSPITAL_START = ("EW", 50, -20, 1)  # the hospital's entrance, on the ring street north of the square
HOSPITAL_END = ("EW", 50, 20, 1)     # its emergency bay beside it


def hospital(grid):
    (_, x0, z0, x1, z1) = [b for b in grid.blocks() if b[0] == HOSPITAL_BLOCK][0]
    cx = (x0 + x1) / 2
    white = mat([0.88, 0.9, 0.92], gloss=0.2, _MainTex="textures/grid.png", _MainTex_ST=[10, 5, 0, 0])
    return obj("hospitalBuilding", children=[
        obj("yard", pos=[cx, 0.025, (z0 + z1) / 2], scale=[x1 - x0, 0.05, z1 - z0], comps=look("cube", CONCRETE, shadows=False)),
        solid("wing", [cx, 9, z1 - 20], [70, 18, 24], white),
        solid("tower", [cx, 16, z1 - 20], [20, 32, 20], white),
        obj("crossV", pos=[cx, 26, z1 - 31.2], scale=[2, 7, 0.5], comps=look("cube", PAINT["call"])),
        obj("crossH", pos=[cx, 26, z1 - 31.3], scale=[7, 2, 0.5], comps=look("cube", PAINT["call"])),
    ])


def ambulance_group(grid):
    calls, lamps, dlg = [], [], []
    start = bay_place(*HOSPITAL_START)
    for i, (name, dest, reward) in enumerate(CALLS):
        place = bay_place(*dest)
        ox, oz = place[4]
        script = {"type": "hospitalMissionScript", "missionReward": reward,
                  "missionStart": "missions/ambulance/hospital/board/lamp%d" % i,
                  "destination": "missions/ambulance/%s/beacon" % name,
                  "destinationHide": "missions/ambulance/%s/patient" % name,
                  "missionEnd": "missions/ambulance/%sEnd" % name}
        script.update(dialog_fields(name, "missions.ambulance." + name))
        beacon = obj("beacon", active=False, children=[
            obj("pillar", pos=[0, 6, 0], scale=[0.6, 12, 0.6], comps=look("cube", PAINT["call"], shadows=False))])
        patient = obj("patient", pos=[ox * 2.5, 0.25, oz * 2.5], rot=[0, 90 if oz else 0, 0], scale=[0.5, 0.4, 1.7],
                      comps=look("cube", mat(FIGURES[i % len(FIGURES)], gloss=0.2)))
        # The call's own area surrounds its destination.
        calls.append(area(name, place, [script], PAINT["call"], active=False, children=[beacon, patient]))
        calls.append(area(name + "End", bay_place(*HOSPITAL_END), [{"type": "EndHospitalMissionScript"}],
                          PAINT["bay"], active=False))
        lamps.append(obj("lamp%d" % i, pos=[(i - (len(CALLS) - 1) / 2) * 0.7, 3.2, 0], scale=[0.5, 0.5, 0.2],
                         comps=look("cube", PAINT["call"], shadows=False)))
        dlg += dialogs(name, "missions/ambulance/" + name, "hospitalMissionScript")
    ox, oz = start[4]
    # The call board at the entrance: one lamp per call, out while that call runs.
    board = obj("board", pos=[ox * 2.8, 0, oz * 2.8 + 0.3], children=lamps)
    entrance = area("hospital", start, [{"type": "startHospitalMissionScript",
                                         "missions": ["missions/ambulance/" + c[0] for c in CALLS]}],
                    PAINT["hospital"], children=[board])
    (_, x0, z0, x1, z1) = [b for b in grid.blocks() if b[0] == HOSPITAL_BLOCK][0]
    # In the hospital's yard, facing the ring street and the entrance.
    spawn = obj("spawn", pos=[-20, 0.05, z0 + 14], rot=[0, 180, 0])
    return obj("ambulance", active=False, children=[spawn, hospital(grid), entrance] + calls), dlg


def mission_places(grid):
    delivery, delivery_dialogs = delivery_group(grid)
    ambulance, ambulance_dialogs = ambulance_group(grid)
    groups = obj("missions", children=[delivery, bus_group(), ambulance])
    return Feature([groups, obj("missionDialogs", children=delivery_dialogs + ambulance_dialogs)],
                   blocks=[DEPOT_BLOCK, HOSPITAL_BLOCK])
