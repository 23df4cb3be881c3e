"""The web API as a client sees it from outside: what bad input leaves in the project, the user data that
attribute and element routes apply alike, the index page's routes and the bridge route's answers."""
import json
import os
import time
import xml.etree.ElementTree as ElementTree

from harness import (SLABS, WALLS, WINDOW, ZONE, HostRun, JourneyFailure, base_user_data, element_by_id,
                     elements_of, expect, same_id, sample_project, wait_for)

# The Windows file time's origin (1601-01-01) in seconds before the Unix one.
FILE_TIME_OFFSET = 11644473600
REPLACED = "\ufffd"


def stored_unique(item, what):
    """The unique properties of the user data the base add-on keeps for an element or attribute of the dump;
    the stored text must be well-formed UTF-8 XML."""
    expect("hex" not in json.dumps(item.get("userData", [])), "%s: the stored user data is not UTF-8" % what)
    # U+FFFD may stand in a name (XML 1.0, fifth edition); expat keeps the older name rules.
    text = base_user_data(item).replace(REPLACED, "_FFFD_")
    try:
        root = ElementTree.fromstring(text)
    except ElementTree.ParseError as error:
        raise JourneyFailure("%s: the stored user data is not well-formed (%s): %r" % (what, error, text))
    unique = root.find("Properties/Unique")
    if unique is None:
        return {}
    return {child.tag.replace("_FFFD_", REPLACED): (child.text or "").replace("_FFFD_", REPLACED) for child in unique}


def unique_read(run, route):
    answer = run.get(route + "?user_data=1")
    expect(answer.status == 200, "%s read: %r" % (route, answer))
    return answer.json().get("user_data", {}).get("properties", {}).get("unique", {})


def check_invalid_utf8(run):
    """One body with invalid UTF-8 to an attribute and to an element: both store U+FFFD, the rest kept."""
    user_data = b'"user_data": {"properties": {"unique": {"k\xff": "v\xfe\xc3"}}}'
    written = run.post("attribute/fill/1", b"{" + user_data + b"}")
    expect(written.status == 200, "the fill written: %r" % written)
    written = run.post("element/wall/%s" % WALLS[0], b'{"header": {}, ' + user_data + b"}")
    expect(written.status == 200, "the wall written: %r" % written)
    for route in ["attribute/fill/1", "element/wall/%s" % WALLS[0]]:
        unique = unique_read(run, route)
        expect(unique.get("k" + REPLACED) == "v" + REPLACED * 2, "%s reads U+FFFD back: %r" % (route, unique))
    fill = unique_read(run, "attribute/fill/1")
    expect(fill.get("guid") == "K-FILL-BRICK", "the fill keeps its catalogue link: %r" % fill)


def check_invalid_utf8_stored(dump):
    fill = stored_unique(dump["attributes"]["fill"][0], "fill 1")
    wall = stored_unique(element_by_id(dump, WALLS[0]), "the wall")
    for what, unique in [("fill 1", fill), ("the wall", wall)]:
        expect(unique.get("k" + REPLACED) == "v" + REPLACED * 2, "%s stores U+FFFD: %r" % (what, unique))
    expect(fill.get("guid") == "K-FILL-BRICK" and fill.get("Manufacturer") == "Korvex",
           "fill 1 keeps its catalogue data: %r" % fill)
    expect(wall.get("Manufacturer") == "Korvex", "the wall keeps its user data: %r" % wall)


# Creates that lack what their kind needs: refused with 400, nothing made.
REFUSED_CREATES = [
    ("wall", {"header": {}}),
    ("wall", {"header": {"type": "wall"}, "placement": {"ref_line": {"beg": {"x": 1, "y": 1}, "end": {"x": 1, "y": 1}},
                                                      "height": 3, "thickness": 0.3}}),
    ("wall", {"header": {}, "placement": {"ref_line": {"beg": {"x": 0, "y": 5}, "end": {"x": 4, "y": 5}}}}),
    ("object", {"header": {}}),
    ("object", {"header": {}, "placement": {"position": {"x": 1, "y": 1, "z": 0}}}),
    ("zone", {"header": {}}),
    ("window", {"header": {}}),
    # Geometry outside what a host model holds.
    ("wall", {"header": {}, "placement": {"ref_line": {"beg": {"x": 0, "y": 5}, "end": {"x": 1e308, "y": 5}},
                                          "height": 3, "thickness": 0.3}}),
    ("wall", {"header": {}, "placement": {"ref_line": {"beg": {"x": 0, "y": 5}, "end": {"x": 1e-300, "y": 5}},
                                          "height": 3, "thickness": 0.3}}),
    ("wall", {"header": {}, "placement": {"ref_line": {"beg": {"x": 0, "y": 5}, "end": {"x": 4, "y": 5}},
                                          "height": 5e-324, "thickness": 0.3}}),
    ("window", {"header": {}, "attributes": {"parent": WALLS[0], "width": 1e308, "height": 1.2}}),
    ("object", {"header": {}, "attributes": {"document_name": "Chair"},
                "placement": {"position": {"x": 1, "y": 1, "z": 1e300}}}),
]


def check_refused_creates(run):
    before = {kind: len(run.get("element/%s?array=1" % kind).json()["elements"] or [])
              for kind in ["wall", "object", "zone", "window", "slab"]}
    for kind, body in REFUSED_CREATES:
        answer = run.post_json("element/%s" % kind, body)
        expect(answer.status == 400 and answer.json().get("code") == 16,
               "a %s create without its geometry, or with geometry outside the host's range, %s: %r"
               % (kind, json.dumps(body), answer))
    good_wall = {"header": {}, "placement": {"ref_line": {"beg": {"x": 30, "y": 0}, "end": {"x": 34, "y": 0}},
                                             "height": 2.5, "thickness": 0.25}}
    batch = run.post_json("element/wall", {"elements": [good_wall, {"header": {}}]})
    expect(batch.status == 400, "a batch with one bare create: %r" % batch)
    bare_delete = run.post_json("element/wall", {"delete_elements": [WALLS[3]], "elements": [{"header": {}}]})
    expect(bare_delete.status == 400, "a bare create beside a deletion: %r" % bare_delete)
    # Slabs are not written into the host: a create makes nothing and says nothing.
    slab = run.post_json("element/slab", {"header": {}})
    expect(slab.status == 200 and slab.body == b"", "a slab create: %r" % slab)
    after = {kind: len(run.get("element/%s?array=1" % kind).json()["elements"] or []) for kind in before}
    expect(after == before, "nothing made or deleted: %r, before %r" % (after, before))


def journey_bad_input(options):
    """Invalid UTF-8 in user data becomes U+FFFD for attributes and elements alike and loses nothing; creates
    without the geometry their kind needs, or with geometry outside the host's range, are refused with 400 and
    change nothing."""
    run = HostRun(options, "bad-input", sample_project(options))
    run.start()
    check_invalid_utf8(run)
    check_refused_creates(run)
    dump = run.stop()
    # The wall's user data and the slab ran one each; the refused POSTs none.
    element_steps = [step for step in run.undo_steps() if step == "Modify elements"]
    expect(len(element_steps) == 2, "undo steps of the element POSTs: %r" % run.undo_steps())
    check_invalid_utf8_stored(dump)
    expect(len(elements_of(dump, "wall")) == 4 and len(elements_of(dump, "zone")) == 1,
           "the project keeps its elements and gains none")
    expect(not elements_of(dump, "object"), "no object was made")


def check_attribute_user_data_merged(run):
    for index in [1, 2, 3]:
        route = "attribute/fill/%d" % index
        before = unique_read(run, route)
        expect("guid" in before and "Manufacturer" in before, "%s has catalogue data: %r" % (route, before))
        answer = run.post_json(route, {"user_data": {"properties": {"unique": {"KX_A": "v1"}}}})
        expect(answer.status == 200, "%s written: %r" % (route, answer))
        after = unique_read(run, route)
        expect(after == dict(before, KX_A="v1"), "%s merges the posted property: %r" % (route, after))


ELEMENT_ROUTES = [
    "element/wall/(id)[list,get,modify,create,delete,sync-position]",
    "element/slab/(id)[list,get,delete]",
    "element/door/(id)[list,get,delete]",
    "element/window/(id)[list,get,delete]",
    "element/column/(id)[list,get,delete,sync-position]",
    "element/beam/(id)[list,get,delete,sync-position]",
    "element/roof/(id)[list,get,delete]",
    "element/shell/(id)[list,get,delete]",
    "element/skylight/(id)[list,get,delete,sync-position]",
    "element/lamp/(id)[list,get,delete,sync-position]",
    "element/object/(id)[list,get,modify,create,delete,sync-position]",
    "element/zone/(id)[list,get,delete]",
]


def check_index_page(run):
    page = run.get("?format=json")
    expect(page.status == 200, "the index page: %r" % page)
    handlers = page.json()["handlers"]
    elements = [route for route in handlers if route.startswith("element/")]
    expect(elements == ELEMENT_ROUTES, "the element routes and their operations: %r" % elements)
    first_of = lambda prefix: next(i for i, route in enumerate(handlers) if route.startswith(prefix))
    order = [first_of(prefix) for prefix in ["download", "process", "process-file", "attribute/", "element/",
                                             "project_data"]]
    expect(order == sorted(order), "files, attributes, elements, custom data in this order: %r" % handlers)
    expect(handlers.index("process-file") + 1 == first_of("attribute/") and
           handlers.index(ELEMENT_ROUTES[-1]) + 1 == first_of("project_data"),
           "the attribute and element routes follow each other: %r" % handlers)
    # A POST is carried out on the window route all the same, whatever its route text says.
    moved = run.post_json("element/window/%s" % WINDOW, {"header": {}, "user_data": {
        "properties": {"unique": {"Checked": "window"}}}})
    expect(moved.status == 200, "a window's user data written: %r" % moved)
    expect(unique_read(run, "element/window/%s" % WINDOW).get("Checked") == "window", "the window's user data")


def cef(run, command, content_type, body):
    return run.post("cef", body, headers={"X-Korvex-CEF-Command": command, "Content-Type": content_type})


def check_bridge_commands(run):
    for command, content_type, body in [("IPC_UPDATE", "text/plain", "x"),
                                        ("IPC_HANDLES", "text/plain", "window_handle=77")]:
        answer = cef(run, command, content_type, body)
        expect(answer.status == 500, "%s with %s answers as unanswered: %r" % (command, content_type, answer))
    boundary = "journeyboundary"
    form = ('--%s\r\nContent-Disposition: form-data; name="window_handle"\r\n\r\n4660\r\n--%s--\r\n'
            % (boundary, boundary))
    handles = cef(run, "IPC_HANDLES", "multipart/form-data; boundary=" + boundary, form)
    expect(handles.status == 200, "IPC_HANDLES with a form does its work: %r" % handles)
    expect(run.get("info").status == 200, "the server serves on")


def check_temporary_times(run):
    """A listing gives the time in milliseconds since 1601, a file's information in seconds since 1970."""
    folder = wait_for(lambda: [entry for entry in os.listdir(run.path("tmp")) if entry.startswith("korvex-host-temp-")],
                      "the host's temporary folder")[0]
    name = run.path("tmp", folder, "times.txt")
    with open(name, "w") as out:
        out.write("times")
    modified = int(time.time()) - 3600
    os.utime(name, (modified, modified))
    listed = {entry["name"]: entry for entry in run.get("temp/").json()}
    expect(listed["times.txt"]["modified"] == (modified + FILE_TIME_OFFSET) * 1000,
           "the listing's time: %r" % listed["times.txt"])
    info = run.get("temp/times.txt?type=info").json()
    expect(info["modified"] == modified, "the file information's time: %r" % info)


def check_building_material_partial_details(run):
    """A details POST that names only the density keeps the other stored values (kept on purpose: a page that
    posts one value must not zero the rest)."""
    answer = run.post_json("attribute/building_material/3", {"details": {"physical_properties": {"density": 2500.0}}})
    expect(answer.status == 200, "the building material written: %r" % answer)
    details = run.get("attribute/building_material/3?details=1").json()["details"]
    physical = details["physical_properties"]
    expect(physical["Density"] == 2500.0 and physical["ThermalConductivity"] == 1.58 and
           details["connection_priority"] == 900, "the values not posted are kept: %r" % details)


def check_wall_thickness_alone(run):
    """A thickness posted without an end thickness makes a wall of one thickness, as the answers write such a wall,
    whether the wall is new or changed."""
    made = run.post_json("element/wall", {"elements": [{"header": {}, "placement": {
        "ref_line": {"beg": {"x": 20, "y": 0}, "end": {"x": 24, "y": 0}}, "height": 2.5, "thickness": 0.2}}]})
    expect(made.status == 200, "a wall made: %r" % made)
    changed = run.post_json("element/wall/%s" % WALLS[0], {"header": {}, "placement": {"thickness": 0.5}})
    expect(changed.status == 200, "a wall's thickness changed: %r" % changed)
    for guid, thickness in [(made.json()[0], 0.2), (WALLS[0], 0.5)]:
        placement = run.get("element/wall/%s?placement=1" % guid).json()["placement"]
        expect(placement["thickness"] == thickness and "thicknes_end" not in placement,
               "a wall of one thickness: %r" % placement)


def journey_route_departures(options):
    """Attribute user data merged as element user data is; the index page's routes as registered at start-up;
    bridge commands that do nothing answer as unanswered; the temporary folder's times; a building material's
    details posted in part; a wall's thickness posted alone."""
    run = HostRun(options, "route-departures", sample_project(options))
    run.start()
    check_attribute_user_data_merged(run)
    check_index_page(run)
    check_bridge_commands(run)
    check_temporary_times(run)
    check_building_material_partial_details(run)
    check_wall_thickness_alone(run)
    dump = run.stop()
    for index in range(3):
        unique = stored_unique(dump["attributes"]["fill"][index], "fill %d" % (index + 1))
        expect("guid" in unique and unique.get("KX_A") == "v1", "fill %d is stored merged: %r" % (index + 1, unique))


# Requests that name one element by id: (method, route, body) of the route's kind and the id.
ID_REQUESTS = [
    ("GET", lambda kind, guid: "element/%s/%s" % (kind, guid), lambda guid: None),
    ("GET", lambda kind, guid: "element/%s/%s?placement=1&user_data=0" % (kind, guid), lambda guid: None),
    ("POST", lambda kind, guid: "element/%s/%s" % (kind, guid),
     lambda guid: {"header": {"layer": 1}, "placement": {}, "attributes": {}}),
    ("POST", lambda kind, guid: "element/%s" % kind,
     lambda guid: {"elements": [{"header": {"id": guid}, "placement": {}}]}),
    ("POST", lambda kind, guid: "element/%s" % kind,
     lambda guid: {"elements": {guid: {"header": {}, "attributes": {}}}}),
    ("POST", lambda kind, guid: "element/%s" % kind, lambda guid: {"delete_elements": [guid]}),
    ("POST", lambda kind, guid: "element/%s" % kind, lambda guid: {"delete_elements": guid}),
]
NO_ELEMENT = "6F0E6A31-0D83-4C51-9E3B-1A0C5E6AFFFF"
KINDS = ["wall", "slab", "window", "zone"]
# An element of each kind of KINDS, named beside one of another kind in a deletion of several ids.
OWN = {"wall": WALLS[1], "slab": SLABS[1], "window": WINDOW, "zone": ZONE}


def every_element(run):
    return {kind: run.get("element/%s?array=1&placement=1&attributes=1&user_data=1" % kind).json() for kind in KINDS}


def journey_other_kinds(options):
    """An element route given the id of an element of another kind answers as for an id that names no element:
    reads, changes, batches and deletions alike, and every element stays as it was."""
    run = HostRun(options, "other-kinds", sample_project(options))
    run.start()
    before = every_element(run)
    for kind, other in [("wall", SLABS[0]), ("slab", WALLS[0]), ("window", ZONE), ("zone", WINDOW),
                        ("door", WINDOW), ("wall", WINDOW)]:
        for method, route, body in ID_REQUESTS:
            def send(guid):
                value = body(guid)
                if value is None:
                    return run.request(method, route(kind, guid))
                return run.post_json(route(kind, guid), value)
            expected, answer = send(NO_ELEMENT), send(other)
            what = " ".join([method, route(kind, other)] + ([json.dumps(body(other))] if body(other) else []))
            expect(answer.status != 200 and (answer.status, answer.body) == (expected.status, expected.body),
                   "%s: %r, not as for no element: %r" % (what, answer, expected))
    # A deletion of several ids, one of them of another kind, in either place: none of them is deleted.
    for kind, other in [("wall", SLABS[0]), ("slab", WALLS[0]), ("window", ZONE), ("zone", WINDOW)]:
        for ids in ([OWN[kind], other], [other, OWN[kind]]):
            unknown = [NO_ELEMENT if guid == other else guid for guid in ids]
            expected = run.post_json("element/" + kind, {"delete_elements": unknown})
            answer = run.post_json("element/" + kind, {"delete_elements": ids})
            expect(answer.status != 200 and (answer.status, answer.body) == (expected.status, expected.body),
                   "deleting %r on the %s route: %r, not as for no element: %r" % (ids, kind, answer, expected))
    expect(every_element(run) == before, "every element stays as it was")
    dump = run.stop()
    expect(len(elements_of(dump, "wall")) == 4 and len(elements_of(dump, "slab")) == 2,
           "the project keeps its elements")


# The host's code of a general failure (APIERR_GENERAL, 0x81060001) as the project's JSON gives codes: a signed
# 32-bit number.
GENERAL_FAILURE = 0x81060001 - 2 ** 32


def journey_unreadable_element_delete(options):
    """A wall that the host cannot read (its "failingCalls" make ACAPI_Element_Get fail on it) is not taken for a
    wall that may be deleted: deleting it, alone or beside a readable wall, answers as deleting an id that names no
    element, as its read is refused, and every wall stays."""
    project = sample_project(options)
    unreadable = WALLS[2]
    for element in project["elements"]:
        if same_id(element.get("guid", ""), unreadable):
            element["failingCalls"] = {"ACAPI_Element_Get": GENERAL_FAILURE}
    run = HostRun(options, "unreadable-element-delete", project)
    run.start()
    read = run.get("element/wall/%s" % unreadable)
    expect(read.status != 200, "the unreadable wall is read: %r" % read)
    for ids in ([unreadable], [WALLS[1], unreadable], [unreadable, WALLS[1]]):
        unknown = [NO_ELEMENT if guid == unreadable else guid for guid in ids]
        expected = run.post_json("element/wall", {"delete_elements": unknown})
        answer = run.post_json("element/wall", {"delete_elements": ids})
        expect(answer.status != 200 and (answer.status, answer.body) == (expected.status, expected.body),
               "deleting %r: %r, not as for no element: %r" % (ids, answer, expected))
    dump = run.stop()
    walls = [element["guid"] for element in elements_of(dump, "wall")]
    expect(len(walls) == 4 and any(same_id(guid, unreadable) for guid in walls), "the walls stay: %r" % walls)


JOURNEYS = {
    "bad-input": journey_bad_input,
    "other-kinds": journey_other_kinds,
    "unreadable-element-delete": journey_unreadable_element_delete,
    "route-departures": journey_route_departures,
}
