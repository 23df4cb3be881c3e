#!/usr/bin/env python3
"""The suite end to end, as the bridge program drives it.

Each journey starts korvex-host as a process of its own with both real add-ons,
in a folder of its own (data folder, home, temporary files), has it open the web
interface, takes the access token the bridge stand-in announces, drives the
tools add-on's web API over HTTP from this process, ends the host with SIGTERM
and checks the answers, the project the host dumped and what the host reported:
no host call off the main thread, no sanitizer report, a clean exit.

usage: journeys.py --host <korvex-host> --addons <folder of the built add-ons>
                   --sample <SampleProject.json> --data <journeys/data> <journey>
"""
import argparse
import base64
import http.client
import io
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import zipfile

# Bounds of the waits; generous, as the host runs under the sanitizers.
START_BOUND = 240
REQUEST_BOUND = 180
END_BOUND = 240

ACCESS_LINE = re.compile(r"Korvex Tools web API: http://127\.0\.0\.1:(\d+)/ - access token ([A-Za-z0-9]+),")
TOKEN_HEADER = "X-Korvex-Access-Token"
BASE_OWNER = [1263489624, 2]  # the base add-on's module id: it keeps the user data

# What a run's folder holds besides the add-on's folders (data, home, tmp).
RUN_FILES = ("data", "home", "tmp", "runtime", "bin", "addons", "project.json", "dump.json", "stdout.log",
             "stderr.log", "bridge.log", "opened.log")

# The sample project's elements the journeys use.
WALLS = ["6F0E6A31-0D83-4C51-9E3B-1A0C5E6A000%d" % n for n in range(1, 5)]
SLABS = ["6F0E6A31-0D83-4C51-9E3B-1A0C5E6A0010", "6F0E6A31-0D83-4C51-9E3B-1A0C5E6A0011"]
WINDOW = "6F0E6A31-0D83-4C51-9E3B-1A0C5E6A0020"
ZONE = "6F0E6A31-0D83-4C51-9E3B-1A0C5E6A0030"


class JourneyFailure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise JourneyFailure(message)


def same_id(a, b):
    """GUID texts compare without braces and case."""
    return str(a).strip("{}").upper() == str(b).strip("{}").upper()


class Answer:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers
        self.body = body

    def json(self):
        try:
            return json.loads(self.body.decode("utf-8"))
        except ValueError as error:
            raise JourneyFailure("not JSON (%s): %r" % (error, self.body[:300]))

    def __repr__(self):
        return "%d %r" % (self.status, self.body[:400])


class HostRun:
    """korvex-host with both add-ons in a folder of its own, until stopped."""

    # Every run of this process, for the report and the clean-up at the end.
    made = []

    def __init__(self, options, name, project):
        HostRun.made.append(self)
        self.options = options
        self.root = tempfile.mkdtemp(prefix="korvex-journey-%s-" % name)
        self.addons = os.path.join(self.root, "addons")
        os.makedirs(self.addons)
        # The add-ons' module folder: the add-ons, the bridge stand-in and the
        # resource folders, linked from the build.
        for entry in ["KorvexTools.apx", "KorvexBase.apx", "Korvex Tools.exe", "ETICS", "Graphics"]:
            source = os.path.join(options.addons, entry)
            if os.path.exists(source):
                os.symlink(source, os.path.join(self.addons, entry))
        for folder in ["data", "home", "tmp", "runtime", "bin"]:
            os.makedirs(os.path.join(self.root, folder), mode=0o700)
        # Files and web pages the add-ons open go to this stand-in, which only records them.
        opener = self.path("bin", "xdg-open")
        with open(opener, "w") as out:
            out.write('#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\n' % self.path("opened.log"))
        os.chmod(opener, 0o755)
        self.project_file = self.path("project.json")
        with open(self.project_file, "w") as out:
            json.dump(project, out, indent=1)
        self.dump_file = self.path("dump.json")
        self.process = None
        self.port = None
        self.token = None

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def environment(self):
        env = dict(os.environ)
        env.update({
            "KORVEX_PROGRAMDATA": self.path("data"),
            "HOME": self.path("home"),
            "XDG_DATA_HOME": self.path("home", "share"),
            "XDG_CONFIG_HOME": self.path("home", "config"),
            "XDG_CACHE_HOME": self.path("home", "cache"),
            "XDG_RUNTIME_DIR": self.path("runtime"),
            "TMPDIR": self.path("tmp"),
            "KORVEX_BRIDGE_STANDIN_RECORD": self.path("bridge.log"),
            "LC_ALL": "C.UTF-8",
            "TZ": "UTC",
            "PATH": self.path("bin") + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
        })
        env.pop("http_proxy", None)
        env.pop("https_proxy", None)
        return env

    def start(self, extra=()):
        command = [self.options.host, "--addons", self.addons, "--project", self.project_file,
                   "--open-web-interface", "--dump-to", self.dump_file] + list(extra)
        self.stdout = open(self.path("stdout.log"), "wb")
        self.stderr = open(self.path("stderr.log"), "wb")
        self.process = subprocess.Popen(command, stdout=self.stdout, stderr=self.stderr, stdin=subprocess.DEVNULL,
                                        env=self.environment(), cwd=self.root)
        deadline = time.monotonic() + START_BOUND
        while time.monotonic() < deadline:
            found = ACCESS_LINE.search(self.read("stdout.log"))
            if found:
                self.port, self.token = int(found.group(1)), found.group(2)
                return
            if self.process.poll() is not None:
                raise JourneyFailure("korvex-host ended (%d) before the web API was announced" % self.process.returncode)
            time.sleep(0.2)
        raise JourneyFailure("the bridge stand-in announced no web API within %d s" % START_BOUND)

    def read(self, name):
        try:
            with open(self.path(name), "rb") as source:
                return source.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return ""

    def request(self, method, route, body=None, headers=None, token=True):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=REQUEST_BOUND)
        sent = dict(headers or {})
        if token:
            sent[TOKEN_HEADER] = self.token
        if isinstance(body, str):
            body = body.encode("utf-8")
        try:
            connection.request(method, "/" + route, body=body, headers=sent)
            response = connection.getresponse()
            return Answer(response.status, dict(response.getheaders()), response.read())
        finally:
            connection.close()

    def get(self, route, **kwargs):
        return self.request("GET", route, **kwargs)

    def post(self, route, body, **kwargs):
        return self.request("POST", route, body=body, **kwargs)

    def post_json(self, route, value):
        return self.post(route, json.dumps(value), headers={"Content-Type": "application/json"})

    def raw(self, data, read_answer=True):
        """Bytes on a connection of their own; the status line's code, 0 when the server closed without one."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=REQUEST_BOUND) as connection:
            connection.sendall(data)
            if not read_answer:
                return 0
            received = b""
            while b"\r\n" not in received:
                chunk = connection.recv(4096)
                if not chunk:
                    break
                received += chunk
        found = re.match(rb"HTTP/1\.[01] (\d{3})", received)
        return int(found.group(1)) if found else 0

    def settle(self):
        """Waits for what the add-on queued on the host's main thread (placements after a package's answer):
        a request that runs there is served after it."""
        expect(self.get("element/wall").status == 200, "a request on the main thread after the queued work")

    def stop(self):
        """Ends the host as Ctrl-C would; checks its exit and its report; answers the dumped project."""
        self.process.send_signal(signal.SIGTERM)
        try:
            code = self.process.wait(timeout=END_BOUND)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise JourneyFailure("korvex-host did not end within %d s of SIGTERM" % END_BOUND)
        self.stdout.close()
        self.stderr.close()
        report = self.read("stderr.log")
        off_main = [line for line in report.splitlines() if "host call off the main thread" in line]
        expect(not off_main, "host calls off the main thread:\n" + "\n".join(off_main))
        expect("Sanitizer" not in report and "runtime error:" not in report, "a sanitizer report")
        expect(code == 0, "korvex-host exited with %d" % code)
        with open(self.dump_file) as source:
            return json.load(source)

    def undo_steps(self):
        return [line.split("undo step: ", 1)[1] for line in self.read("stderr.log").splitlines()
                if "korvex-host: undo step: " in line]

    def bridge_events(self):
        return [line.split(" event ", 1)[1] for line in self.read("bridge.log").splitlines() if " event " in line]

    def files_outside(self, *kept):
        """Files under the run's folder that lie outside the given folders (relative to the root)."""
        found = []
        for folder, _, files in os.walk(self.root):
            for name in files:
                relative = os.path.relpath(os.path.join(folder, name), self.root)
                if not any(relative == k or relative.startswith(k + os.sep) for k in kept):
                    found.append(relative)
        return found

    def kill(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def sample_project(options):
    with open(options.sample) as source:
        return json.load(source)


def elements_of(dump, kind):
    return [element for element in dump["elements"] if element["kind"] == kind]


def element_by_id(dump, guid):
    for element in dump["elements"]:
        if same_id(element.get("guid", ""), guid):
            return element
    raise JourneyFailure("no element %s in the dump" % guid)


def base_user_data(item):
    """The text the base add-on keeps in an element's or attribute's user data; empty without."""
    for data in item.get("userData", []):
        if data.get("owner") == BASE_OWNER:
            return data.get("text", "")
    return ""


def zip_bytes(members):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in members:
            archive.writestr(name, data)
    return buffer.getvalue()


def post_package(run, name, data):
    """A package as the web interface posts a download to "process"; a busy route is asked again."""
    headers = {"Content-Type": "application/zip", "Content-Disposition": 'attachment; filename="%s"' % name}
    deadline = time.monotonic() + REQUEST_BOUND
    while True:
        answer = run.post("process", data, headers=headers)
        if answer.status != 400 or time.monotonic() > deadline:
            return answer
        time.sleep(0.2)


def wait_for(condition, what, bound=REQUEST_BOUND):
    deadline = time.monotonic() + bound
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    raise JourneyFailure("no %s within %d s" % (what, bound))


# ---- The journeys ---------------------------------------------------------------------------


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
    for name, members in packages:
        answer = post_package(run, name, zip_bytes(members))
        expect(answer.status in (200, 202), "%s: %r" % (name, answer))
    # The placements run on the main thread after the answers: the host has
    # made them when the route takes a new package again.
    run.settle()
    dump = run.stop()
    lines = elements_of(dump, "line")
    expect(len(lines) >= 5, "the drawings' lines are in the project: %d" % len(lines))
    steps = run.undo_steps()
    expect(len(steps) >= 3, "one undo step per document: %r" % steps)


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

    models = wait_for(lambda: [name for name in os.listdir(saved) if not name.endswith(".rrf")],
                      "the Thermiq model file")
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


def hostile_zip(kind):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        if kind == "climbing":
            archive.writestr("../../escaped-by-zip.svg", SVG_DRAWING)
            archive.writestr("drawing/../../../escaped-too.svg", SVG_DRAWING)
        elif kind == "absolute":
            archive.writestr("/tmp/korvex-journey-absolute.svg", SVG_DRAWING)
        elif kind == "link":
            link = zipfile.ZipInfo("linked.svg")
            link.external_attr = (0o120777 << 16)
            archive.writestr(link, "../../../../etc/passwd")
    return buffer.getvalue()


def journey_hostile_requests(options):
    """Hostile requests with a valid token: clear errors, nothing written outside, the project unchanged, serving on."""
    run = HostRun(options, "hostile-requests", sample_project(options))
    run.start()
    before = run.get("element/wall?array=1&user_data=1")
    expect(before.status == 200, "the walls before")
    fills_before = run.get("attribute/fill?array=1&user_data=1")

    for path in ["temp/..%2f..%2fproject.json?type=get", "temp/%2e%2e/%2e%2e/project.json?type=get",
                 "temp/../../project.json?type=get", "temp/%2fetc%2fpasswd?type=get",
                 "temp/..?type=delete", "temp/%2e%2e?type=delete"]:
        answer = run.get(path)
        expect(answer.status in (400, 403, 404, 500), "%s: %r" % (path, answer))
        expect(b"root:" not in answer.body and b"stories" not in answer.body, "%s leaked a file" % path)
    expect(os.path.exists(run.project_file), "the project file is still there")

    for kind in ["climbing", "absolute", "link"]:
        answer = post_package(run, "%s.zip" % kind, hostile_zip(kind))
        expect(answer.status in (200, 202, 400, 403, 500), "a %s zip: %r" % (kind, answer))

    for name in ["../../escaped-name.zip", "..\\..\\escaped-name.zip"]:
        answer = run.post("process", zip_bytes([]),
                          headers={"Content-Disposition": 'attachment; filename="%s"' % name})
        expect(answer.status != 0, "a climbing file name: %r" % answer)
    run.settle()

    too_large = ("POST /process HTTP/1.1\r\nHost: 127.0.0.1\r\n%s: %s\r\nContent-Type: application/zip\r\n"
                 "Content-Length: 300000000000\r\n\r\n" % (TOKEN_HEADER, run.token)).encode()
    expect(run.raw(too_large) == 413, "a body past the limit is refused with 413")

    for kind in ["wall", "zone"]:
        malformed = run.post("element/%s/%s" % (kind, WALLS[0] if kind == "wall" else ZONE), "{not json",
                             headers={"Content-Type": "application/json"})
        expect(malformed.status == 400, "malformed JSON to element/%s: %r" % (kind, malformed))
    wrong_kind = run.post_json("element/wall/%s" % WALLS[0], {"header": {"type": "zone"}})
    expect(wrong_kind.status == 500 and b"doesn't match" in wrong_kind.body, "a wrong kind: %r" % wrong_kind)
    for body in ["[1, 2", '{"header": 7}', '"just text"', '{"header": {}, "user_data": [1, 2]}']:
        answer = run.post("element/wall/%s" % WALLS[1], body)
        expect(answer.status in (200, 400, 500), "element body %s: %r" % (body, answer))
    not_a_kind = run.get("element/spaceship")
    expect(not_a_kind.status in (400, 404), "an unknown element kind: %r" % not_a_kind)
    for body in ["{broken", '["not", "an", "object"]', '{"name": 12}']:
        answer = run.post("attribute/fill/1", body)
        expect(answer.status in (200, 400, 500), "attribute body %s: %r" % (body, answer))
    unknown = run.get("attribute/starship")
    expect(unknown.status in (400, 404), "an unknown attribute kind: %r" % unknown)
    expect(run.get("addon_data?type=file&module=..%2f..%2fescaped.txt").status == 400, "a climbing module name")
    expect(run.post("addon_data?type=file&module=..", "x").status == 400, "a module name of ..")
    for module in ["..%2f..%2fescaped.txt", "%2fetc%2fescaped.txt", ".."]:
        answer = run.post("project_data?type=file&module=%s" % module, "x")
        expect(answer.status == 400, "a project file module %s: %r" % (module, answer))

    cut = ("POST /element/wall/%s HTTP/1.1\r\nHost: 127.0.0.1\r\n%s: %s\r\nContent-Type: application/json\r\n"
           "Content-Length: 1000\r\n\r\n{\"header\": {}, \"user_data\"" % (WALLS[2], TOKEN_HEADER, run.token)).encode()
    run.raw(cut, read_answer=False)

    after = run.get("element/wall?array=1&user_data=1")
    expect(after.status == 200, "the host keeps serving")
    expect(after.json() == before.json(), "the walls are unchanged")
    fills_after = run.get("attribute/fill?array=1&user_data=1")
    expect(fills_after.json() == fills_before.json(), "the fills are unchanged: %r" % fills_after)
    info = run.get("info")
    expect(info.status == 200, "the status route answers")

    dump = run.stop()
    expect(len(elements_of(dump, "wall")) == 4, "the project keeps its walls")
    expect(not elements_of(dump, "line"), "no hostile drawing was placed")
    strays = run.files_outside(*RUN_FILES)
    expect(not strays, "files outside the add-on's folders: %r" % strays)
    for escaped in ["escaped-by-zip.svg", "escaped-too.svg", "escaped-name.zip", "escaped.txt"]:
        expect(not os.path.exists(run.path(escaped)) and not os.path.exists(os.path.join("/tmp", escaped)),
               "%s was written" % escaped)
    expect(not os.path.exists("/tmp/korvex-journey-absolute.svg"), "the absolute member was written")


JOURNEYS = {
    "elements": journey_elements,
    "attributes": journey_attributes,
    "packages": journey_packages,
    "exports": journey_exports,
    "base-services": journey_base_services,
    "temporary-files": journey_temporary_files,
    "hostile-requests": journey_hostile_requests,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", required=True)
    parser.add_argument("--addons", required=True)
    parser.add_argument("--sample", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the run's folder")
    parser.add_argument("journey", choices=sorted(JOURNEYS))
    options = parser.parse_args()
    for name in ["host", "addons", "sample", "data"]:
        setattr(options, name, os.path.abspath(getattr(options, name)))
    failed = False
    try:
        JOURNEYS[options.journey](options)
        print("journey %s: passed" % options.journey)
    except (JourneyFailure, OSError, KeyError, IndexError, TypeError, ValueError) as failure:
        failed = True
        print("journey %s FAILED: %s: %s" % (options.journey, type(failure).__name__, failure))
    finally:
        for run in HostRun.made:
            run.kill()
            if failed:
                print("---- %s: the end of korvex-host's output" % run.root)
                print("\n".join((run.read("stdout.log") + run.read("stderr.log")).splitlines()[-60:]))
            if not options.keep:
                shutil.rmtree(run.root, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
