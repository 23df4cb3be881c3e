"""The journeys of a person's day: elements, attributes, packages, exports, the base add-on's services, the
temporary files and the add-on's languages, each through the web API of a korvex-host of its own."""
import json
import os
import stat
import subprocess

from harness import (BASE_OWNER, RUN_FILES, WALLS, ZONE, HostRun, base_user_data, element_by_id, elements_of,
                     expect, post_package, same_id, sample_project, wait_for, zip_bytes)

def journey_elements(options):
    """Elements of several kinds listed and read; a wall's user data changed and read back; a wall made and deleted."""
    run = HostRun(options, "elements", sample_project(options))
    run.start()
    counts = {"wall": 4, "slab": 2, "window": 1, "zone": 1}
    for kind, count in counts.items():
        answer = run.get("element/%s?array=1" % kind)
        expect(answer.status == 200, "element/%s: %r" % (kind, answer))
        expect(len(answer.json()["elements"]) == count, "element/%s lists %d" % (kind, count))

    wall = run.get("element/wall/%s?geometry=1&quantities=1&placement=1" % WALLS[0])
    expect(wall.status == 200, "one wall: %r" % wall)
    wall = wall.json()
    expect(same_id(wall["header"]["id"], WALLS[0]), "the wall read is the one asked for")
    for member in ["geometry", "quantities", "placement", "attributes"]:
        expect(member in wall, "the wall answers %s" % member)
    expect(abs(wall["quantities"]["volume"]["gross"] - 14.55) < 1e-9, "the wall's quantities: %r" % wall["quantities"])
    zone = run.get("element/zone/%s" % ZONE)
    expect(zone.status == 200 and same_id(zone.json()["header"]["id"], ZONE), "the zone: %r" % zone)

    note = {"properties": {"unique": {"Manufacturer": "Korvex", "Checked": "checked by the elements journey"}}}
    written = run.post_json("element/wall/%s" % WALLS[0], {"header": {}, "user_data": note})
    expect(written.status == 200, "user data written: %r" % written)
    read = run.get("element/wall/%s?user_data=1" % WALLS[0]).json()
    unique = read.get("user_data", {}).get("properties", {}).get("unique", {})
    expect(unique.get("Checked") == "checked by the elements journey", "the user data reads back: %r" % unique)

    made = run.post_json("element/wall", {"elements": [{"header": {"type": "wall"}, "placement": {
        "ref_line": {"beg": {"x": 20, "y": 0}, "end": {"x": 24, "y": 0}}, "height": 2.5, "thickness": 0.2}}]})
    expect(made.status == 200, "a wall made: %r" % made)
    new_id = made.json()[0]
    expect(isinstance(new_id, str) and new_id, "the new wall's id: %r" % made)
    expect(len(run.get("element/wall?array=1").json()["elements"]) == 5, "five walls after the new one")
    deleted = run.post_json("element/wall", {"delete_elements": [new_id]})
    expect(deleted.status == 200, "the new wall deleted: %r" % deleted)
    expect(len(run.get("element/wall?array=1").json()["elements"]) == 4, "four walls again")

    dump = run.stop()
    expect(len(elements_of(dump, "wall")) == 4, "the dump holds the four walls")
    expect("checked by the elements journey" in base_user_data(element_by_id(dump, WALLS[0])),
           "the base add-on keeps the wall's user data in the project")
    steps = run.undo_steps()
    expect(len(steps) >= 3, "one undo step per modification: %r" % steps)


def journey_attributes(options):
    """Composites, fills and building materials listed and read; favourites read; custom data stored and read back."""
    run = HostRun(options, "attributes", sample_project(options))
    run.start()
    for kind, name in [("sandwich", "External wall ETICS 300+160"), ("fill", "Brick"),
                       ("building_material", "EPS 70F")]:
        listed = run.get("attribute/%s?array=1" % kind)
        expect(listed.status == 200, "attribute/%s: %r" % (kind, listed))
        expect(name in listed.body.decode("utf-8"), "attribute/%s names %s" % (kind, name))
        one = run.get("attribute/%s/1?user_data=1&details=1" % kind)
        expect(one.status == 200, "attribute/%s/1: %r" % (kind, one))
    composite = run.get("attribute/sandwich/1?details=1&user_data=1")
    expect(composite.status == 200, "the composite with its details: %r" % composite)
    details = composite.json().get("details", {})
    expect(len(details.get("layers", [])) == 4 and abs(details.get("thickness", 0) - 0.485) < 1e-9,
           "the composite's four skins and their total thickness: %r" % details)
    expect("K-SANDWICH-ETICS-300-160" in json.dumps(composite.json()),
           "the composite answers its user data: %r" % composite)

    favourites = run.get("favorite")
    expect(favourites.status == 200 and "Brick wall 300" in favourites.body.decode("utf-8"),
           "the favourites: %r" % favourites)
    favourite = run.get("favorite/Brick%20wall%20300")
    expect(favourite.status == 200 and "element" in favourite.json(), "one favourite: %r" % favourite)

    stored = run.post("addon_data?type=file&module=journey-notes.txt", "notes of the journey")
    expect(stored.status == 200, "add-on data stored: %r" % stored)
    read = run.get("addon_data?type=file&module=journey-notes.txt")
    expect(read.status == 200 and read.body == b"notes of the journey", "add-on data read back: %r" % read)

    document = {"properties": {"unique": {"colour": "red"}}}
    stored = run.post("project_data?type=user_data&module=journey&format=json", json.dumps(document))
    expect(stored.status == 200, "project data stored: %r" % stored)
    read = run.get("project_data?type=user_data&module=journey&format=json")
    expect(read.status == 200 and read.json().get("properties", {}).get("unique", {}).get("colour") == "red",
           "project data read back: %r" % read)

    dump = run.stop()
    kept = [item for item in dump["moduleData"] if item.get("name") == "journey"]
    expect(kept and "red" in kept[0].get("text", ""), "the project keeps the project data: %r" % kept)
    expect(not run.files_outside(*RUN_FILES), "files outside the folders")


SVG_DRAWING = ('<drawing><svg units="1000"><line x2="1" y2="1"/><line x1="2" x2="3" y2="1"/>'
               '<line x1="0" y1="2" x2="3" y2="2"/></svg></drawing>')
DXF_DRAWING = ("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n2000\n21\n1000\n31\n0\n"
               "0\nLINE\n8\n0\n10\n0\n20\n1000\n30\n0\n11\n2000\n21\n0\n31\n0\n0\nENDSEC\n0\nEOF\n")


def journey_packages(options):
    """Packages posted to "process" become elements: an SVG drawing, a DXF drawing, a VFK map in a zip."""
    run = HostRun(options, "packages", sample_project(options))
    run.start(["--pick-point", "30,0"])
    before = len(run.get("element/wall?array=1").json()["elements"])
    expect(before == 4, "the sample's walls")
    with open(os.path.join(options.data, "parcel.vfk"), "rb") as source:
        vfk = source.read()
    packages = [("drawing.zip", [("drawing.svg", SVG_DRAWING)]),
                ("plan.zip", [("plan.dxf", DXF_DRAWING)]),
                ("map.zip", [("parcel.vfk", vfk)])]
    answers = {}
    for name, members in packages:
        answer = post_package(run, name, zip_bytes(members))
        expect(answer.status in (200, 202), "%s: %r" % (name, answer))
        answers[name] = answer
    # The map is drawn as the drawing is, and told in the same one line.
    drawn = answers["drawing.zip"].body
    expect(drawn.endswith(b"\n") and drawn.count(b"\n") == 1, "the drawing's line: %r" % answers["drawing.zip"])
    expect(answers["map.zip"].status == 200 and answers["map.zip"].body == drawn,
           "the map reports as the drawing does: %r" % answers["map.zip"])
    # The placements run on the main thread after the answers: the host has
    # made them when the route takes a new package again.
    run.settle()
    dump = run.stop()
    lines = elements_of(dump, "line")
    expect(len(lines) >= 5, "the drawings' lines are in the project: %d" % len(lines))
    steps = run.undo_steps()
    expect(steps.count("Create Korvex Document") == 3, "one undo step per document: %r" % steps)
    check_cadastral_map(dump)
    left = [name for _, _, files in os.walk(run.root) for name in files if name.startswith("parcel.")]
    expect(not left, "the package's files are gone with its folder: %r" % left)


# The dump names a polyline by its element type.
POLYLINE = "20"
# The map's groups, each a layer of its own, in the order the map is written.
MAP_LAYERS = ["KX_mapove_znacky", "KX_hranice_parcel", "KX_text_parcel", "KX_BPEJ", "KX_hranice_KU",
              "KX_hranice_budov", "KX_cisla_budov", "KX_prvky_mapy", "KX_vnitrni_kresby"]


def near(points, expected):
    """Whether the lists of points (or of numbers) are the same to a micrometre."""
    flat = lambda value: [value] if isinstance(value, (int, float)) else [x for item in value for x in flat(item)]
    got, wanted = flat(points), flat(expected)
    return len(got) == len(wanted) and all(abs(a - b) < 1e-6 for a, b in zip(got, wanted))


def check_cadastral_map(dump):
    """What data/parcel.vfk draws, layer by layer (map x = -Y, map y = -X of the file)."""
    layers = [layer["name"] for layer in dump["attributes"]["layer"]]
    expect(all(name in layers for name in MAP_LAYERS), "the map's layers are made: %r" % layers)
    on = {name: [element for element in dump["elements"] if element["layer"] == layers.index(name) + 1]
          for name in MAP_LAYERS}
    kinds = {name: sorted(element["kind"] for element in elements) for name, elements in on.items()}
    expect(kinds == {"KX_mapove_znacky": [], "KX_hranice_parcel": [POLYLINE],
                     "KX_text_parcel": ["line", "line", "line", "line", "text"],
                     "KX_BPEJ": [POLYLINE, POLYLINE, "text"], "KX_hranice_KU": [POLYLINE],
                     "KX_hranice_budov": [POLYLINE], "KX_cisla_budov": ["text"], "KX_prvky_mapy": ["text"],
                     "KX_vnitrni_kresby": [POLYLINE]},
           "the map's elements by layer (its two symbols have no definition): %r" % kinds)

    polygon = lambda name: [element["polygon"] for element in on[name] if element["kind"] == POLYLINE]
    # Parcel 10, between boundary 100 (an arc through three points on one line: straight) and boundary 200;
    # parcel 20 has no number and no polygon.
    expect(near(polygon("KX_hranice_parcel"), [[[[10, 10], [0, 0], [0, 10], [10, 10]]]]),
           "the parcel: %r" % polygon("KX_hranice_parcel"))
    # The two BPEJ areas share their one boundary, each draws it.
    expect(near(polygon("KX_BPEJ"), [[[[1, 2], [3, 4]]], [[[1, 2], [3, 4]]]]),
           "the BPEJ areas: %r" % polygon("KX_BPEJ"))
    expect(near(polygon("KX_hranice_KU"), [[[[0, 0], [5, 5], [10, 10]]]]),
           "the cadastral area's boundary: %r" % polygon("KX_hranice_KU"))
    # The building's outline, a circle of radius 2.5 around its one vertex: two half arcs.
    building = on["KX_hranice_budov"][0]
    expect(near(building["polygon"], [[[2.5, 0], [-2.5, 0], [2.5, 0]]]) and len(building["arcs"]) == 2,
           "the building: %r" % building)
    # The inner drawing without its vertex that never came.
    expect(near(polygon("KX_vnitrni_kresby"), [[[[10, 0], [10, 10]]]]),
           "the inner drawing: %r" % polygon("KX_vnitrni_kresby"))
    # The parcel's label arrow, from its number to the arrow's point, and the arrow's symbol there, turned by
    # 50 gon: its three lines meet at its tip.
    arrow = [[line["data"]["begin"], line["data"]["end"]] for line in on["KX_text_parcel"] if line["kind"] == "line"]
    tip = [7 - 2.5 * 0.5 ** 0.5, 8 + 2.5 * 0.5 ** 0.5]
    expect(len([line for line in arrow if near(line, [[5, 5], [7, 8]])]) == 1
           and len([line for line in arrow if near(line[1], tip)]) == 3, "the parcel's arrow: %r" % arrow)

    # Each text where the map puts it; the host's text record holds a width of half the height per
    # character, which tells each text's length: "10" (raised, a short number), "123", "č.p. 123" and
    # "Mén & <b>" (read from code page 1250, written escaped into the map and read back).
    texts = {name: [(element["data"]["location"], element["data"]["width"] / element["data"]["height"] * 2)
                    for element in elements if element["kind"] == "text"] for name, elements in on.items()}
    for name, location, length in [("KX_text_parcel", [5, 5 + 2.5 * 0.352777], 2), ("KX_BPEJ", [7, 8], 3),
                                   ("KX_cisla_budov", [1, 2], 8), ("KX_prvky_mapy", [3, 4], 9)]:
        expect(len(texts[name]) == 1 and near(texts[name][0], [location, length]),
               "the text on %s: %r" % (name, texts[name]))


def journey_base_services(options):
    """The base add-on's services through the tools add-on: user data through 'KXC1', a follower after its parent."""
    project = sample_project(options)
    follower = "6F0E6A31-0D83-4C51-9E3B-1A0C5E6A0040"
    record = ('<KorvexUserData version="1.0"><Properties /><CustomProperties><ElementSynchronisation><Parent>%s'
              '</Parent><SyncHeading>1</SyncHeading></ElementSynchronisation></CustomProperties></KorvexUserData>'
              % WALLS[1])
    project["elements"].append({"kind": "object", "guid": follower, "layer": 1, "story": 0,
                                "data": {"position": [2.0, 2.0, 0.0], "angle": 0.0, "width": 0.6, "depth": 0.6,
                                         "height": 1.0, "libraryPart": 1},
                                "userData": [{"owner": BASE_OWNER, "version": 1, "platformSign": 22359, "flags": 12,
                                              "text": record}]})
    run = HostRun(options, "base-services", project)
    run.start()
    # The follower's record, read through the base add-on's 'KXC1'.
    read = run.get("element/object/%s?user_data=1" % follower)
    expect(read.status == 200 and "element_synchronisation" in read.json().get("user_data", {}),
           "the follower's record reads back: %r" % read)
    # User data written through the tools add-on is kept by the base add-on.
    note = {"properties": {"unique": {"Checked": "by the base services journey"}}}
    written = run.post_json("element/wall/%s" % WALLS[2], {"header": {}, "user_data": note})
    expect(written.status == 200, "user data written: %r" % written)

    # The parent (the wall from (10, 0) to (10, 8), heading 90 degrees) turns to point along -x: the follower turns too.
    turned = run.post_json("element/wall/%s" % WALLS[1], {"header": {}, "placement": {
        "ref_line": {"beg": {"x": 10, "y": 8}, "end": {"x": 0, "y": 8}}}})
    expect(turned.status == 200, "the parent turned: %r" % turned)
    run.settle()
    dump = run.stop()
    expect("by the base services journey" in base_user_data(element_by_id(dump, WALLS[2])),
           "the base add-on keeps the written user data")
    follower_element = element_by_id(dump, follower)
    expect("ElementSynchronisation" in base_user_data(follower_element), "the base add-on keeps the record")
    angle = follower_element["data"]["angle"]
    expect(abs(angle - 3.14159265) < 1e-3, "the follower took the parent's heading: %r" % angle)


def journey_temporary_files(options):
    """Files of the host's temporary folder listed, read whole and in ranges, and deleted through "temp/"."""
    run = HostRun(options, "temporary-files", sample_project(options))
    run.start()
    listing = run.get("temp/")
    expect(listing.status == 200, "the folder listed: %r" % listing)
    folder = wait_for(lambda: [entry for entry in os.listdir(run.path("tmp")) if entry.startswith("korvex-host-temp-")],
                      "the host's temporary folder")[0]
    base = run.path("tmp", folder)
    content = bytes(range(256)) * 4096  # 1 MiB
    os.makedirs(os.path.join(base, "exports"), exist_ok=True)
    with open(os.path.join(base, "exports", "model.bin"), "wb") as out:
        out.write(content)
    listed = run.get("temp/exports").json()
    expect([entry["name"] for entry in listed] == ["model.bin"], "the listing: %r" % listed)
    whole = run.get("temp/exports/model.bin?type=get")
    expect(whole.status == 200 and whole.body == content, "the file read whole")
    part = run.get("temp/exports/model.bin?type=get&offset=1000&size=10")
    expect(part.status == 200 and part.body == content[1000:1010], "a range: %r" % part)
    info = run.get("temp/exports/model.bin?type=info").json()
    expect(info.get("size") == len(content), "the file information: %r" % info)
    gone = run.get("temp/exports/model.bin?type=delete")
    expect(gone.status == 200 and not os.path.exists(os.path.join(base, "exports", "model.bin")),
           "the file deleted: %r" % gone)
    run.stop()


def journey_exports(options):
    """The Thermiq export's model file (menu "Export to Thermiq") and the partner export's file (over the web API)."""
    run = HostRun(options, "exports", sample_project(options))
    saved = run.path("saved")
    os.makedirs(saved)
    partner_file = b"RRF partner data of the sample project\r\n"
    with open(run.path("project.rrf"), "wb") as out:
        out.write(partner_file)
    run.start(["--save-folder", saved, "--choose-menu", "32510"])

    # The model is written beside its name and moved into place: once there, it is whole. The sample project has no
    # name, so the add-on proposes ".thmq": the file is named "export" rather than hidden.
    models = wait_for(lambda: [name for name in os.listdir(saved) if name.endswith(".thmq")],
                      "the Thermiq model file")
    expect(models == ["export.thmq"], "the model file of a project without a name: %s" % models)
    with open(os.path.join(saved, models[0]), "rb") as source:
        model = source.read()
    expect(model.lstrip().startswith(b"<") and b"\r\n" in model and b"\n" not in model.replace(b"\r\n", b""),
           "the model file is XML with CR LF line ends: %r" % model[:200])

    answer = run.get("download?url=https%3A%2F%2Fpartner.invalid%2Fexportrrffile")
    expect(answer.status == 200 and answer.body == b"OK", "the partner export is asked for: %r" % answer)
    copy = os.path.join(saved, "export.rrf")
    # The copy, or the host's report of a call off its main thread, which the end of the run names.
    wait_for(lambda: (os.path.exists(copy) and os.path.getsize(copy) == len(partner_file))
             or "Host thread violation" in run.read("stderr.log"), "the partner file's copy")
    run.settle()
    run.stop()
    with open(copy, "rb") as source:
        expect(source.read() == partner_file, "the partner file copied whole")




# The model's name in the save folder: the sample project's name is empty, so the proposed name is the extension
# alone, or "export.thmq" where the host falls back to a name of its own.
MODEL_NAMES = [".thmq", "export.thmq"]
MODEL_FAILED = "Failed to write geometry to output file"


def export_model_into(options, name, plant):
    """Runs the Thermiq export into a save folder where plant(path) has made each model name something else than a
    file; answers the run (stopped), the failure reports and what plant answered per name."""
    run = HostRun(options, name, sample_project(options))
    saved = run.path("saved")
    os.makedirs(saved)
    planted = [plant(os.path.join(saved, model)) for model in MODEL_NAMES]
    run.start(["--save-folder", saved, "--choose-menu", "32510"])
    # The add-on opens the model (here: the information page) only once it is written.
    wait_for(lambda: run.read("opened.log") or MODEL_FAILED in run.read("stderr.log"), "the export's end")
    run.settle()
    run.stop()
    failures = [line for line in run.read("stderr.log").splitlines() if MODEL_FAILED in line]
    return run, failures, planted


def journey_export_in_place(options):
    """The Thermiq export to what is no regular file stands where the model goes: through a link to /dev/null it is
    written into the device, and the link stays a link to it; to a FIFO that a reader holds open it arrives at the
    reader, and the FIFO stays. A FIFO that nobody reads fails the export at once."""
    def null_link(path):
        os.symlink("/dev/null", path)
        return path

    run, failures, links = export_model_into(options, "export-to-a-device", null_link)
    print("export-in-place: through a link to /dev/null: %d failure reports" % len(failures))
    expect(not failures, "the export through a link to /dev/null failed: %r" % failures)
    for link in links:
        expect(os.path.islink(link) and stat.S_ISCHR(os.stat(link).st_mode),
               "%s is no longer a link to the device" % os.path.basename(link))

    def fifo_with_reader(path):
        os.mkfifo(path)
        received = open(path + ".received", "wb")
        return path, subprocess.Popen(["cat", path], stdout=received), received

    run, failures, readers = export_model_into(options, "export-to-a-fifo", fifo_with_reader)
    models = []
    for path, reader, received in readers:
        reader.kill()
        reader.wait()
        received.close()
        with open(path + ".received", "rb") as source:
            models.append(source.read())
        expect(stat.S_ISFIFO(os.lstat(path).st_mode), "%s is no longer a FIFO" % os.path.basename(path))
    model = max(models, key=len)
    print("export-in-place: to a FIFO with a reader: %d failure reports, %d bytes read" % (len(failures), len(model)))
    expect(not failures, "the export to a FIFO with a reader failed: %r" % failures)
    expect(model.lstrip().startswith(b"<") and b"\r\n" in model, "the model read from the FIFO: %r" % model[:200])

    run, failures, _ = export_model_into(options, "export-to-an-unread-fifo", os.mkfifo)
    expect(failures and not run.read("opened.log"), "the export to a FIFO that nobody reads did not fail")

def journey_language(options):
    """The add-on names its languages: each has its short code and its name, and the current one is among them."""
    run = HostRun(options, "language", sample_project(options))
    run.start()
    for route in ["info", "localization"]:
        answer = run.get(route)
        expect(answer.status == 200, "%s: %r" % (route, answer))
        state = answer.json()
        # The state of info holds the localisation route's answer as a member.
        state = state.get("localization", state)
        languages = state.get("LANGUAGES")
        expect(isinstance(languages, list) and languages, "%s lists the languages: %r" % (route, state))
        for language in languages:
            expect(language.get("code") and language.get("name"), "%s names each language: %r" % (route, languages))
        current = state.get("CURRENT_LANGUAGE")
        expect(current in [language["code"] for language in languages],
               "%s: the current language %r is one listed" % (route, current))
    run.stop()


JOURNEYS = {
    "elements": journey_elements,
    "attributes": journey_attributes,
    "packages": journey_packages,
    "exports": journey_exports,
    "export-in-place": journey_export_in_place,
    "base-services": journey_base_services,
    "temporary-files": journey_temporary_files,
    "language": journey_language,
}
