#!/usr/bin/env python3
"""The web interface in a real browser.

Each journey starts korvex-host with both real add-ons (harness.HostRun of the journeys), Debian's
Chromium, headless, and a small static server on another loopback port: the origin of the test pages,
as the maker's web pages come from an origin of their own. The pages call the add-on's web API the way
the web interface does (fetch with the access token's header, JSON.parse of the answers), through the
browser's CORS checks, and report their checks back; a failure names the route and what the browser saw
(status, body, the error fetch gave, console and CORS messages). The journey then checks the project the
host dumped and its report as every journey does.

A journey is skipped (exit 77) only where Chromium cannot start; with CI set it fails instead.

usage: browser.py --host <korvex-host> --addons <folder of the built add-ons>
                  --sample <SampleProject.json> --data <journeys/data>
                  [--plugin-fixtures <folder of the tests' plug-in libraries>] <journey>
       browser.py --list
"""
import json
import os
import random
import sys
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "journeys"))

from core import DXF_DRAWING, SVG_DRAWING  # noqa: E402
from chromium import BrowserFailure, Chromium, ChromiumUnavailable  # noqa: E402
from held_answers import LARGE_MODULE, dialogs_shown, write_large_module  # noqa: E402
from harness import (AT_END, WALLS, HostRun, JourneyFailure, JourneySkipped, base_user_data,  # noqa: E402
                     element_by_id, elements_of, expect, runner_main, same_id, sample_project,
                     wait_for, zip_bytes)
from pageserver import PageServer  # noqa: E402

PAGES = os.path.join(HERE, "pages")
# The text (its ASCII part) that the pages write into user data.
PAGE_NOTE = "written from the browser"
# One page's journey, its long polls and a package's processing included, under the sanitizers.
PAGE_BOUND = 600


class BrowserRun:
    """korvex-host, Chromium and the pages' origin for one journey; ended by the runner."""

    def __init__(self, options, name, project=None, files=None):
        self.host = HostRun(options, name, project if project is not None else sample_project(options))
        self.browser = Chromium()
        AT_END.append(self.browser.stop)
        self.pages = PageServer(PAGES, files)
        AT_END.append(self.pages.stop)

    def start(self, extra=()):
        """Chromium first: where it cannot start, the journey is skipped before the host is started."""
        try:
            print("browser: %s" % self.browser.start())
        except ChromiumUnavailable as reason:
            # CI installs Chromium (scripts/install-deps): there a browser that cannot start is a failure.
            if os.environ.get("CI"):
                raise JourneyFailure("Chromium cannot start: %s" % reason)
            raise JourneySkipped("Chromium cannot start on this machine: %s" % reason)
        self.host.start(extra)

    def api(self):
        return "http://127.0.0.1:%d/" % self.host.port

    def run_page(self, script, origin=None, token=True, values=None):
        """Runs one journey script in a tab of its own; answers the values it reported.
        Without the token the page is a stranger's: it knows where the web API is, not the token."""
        origin = origin or self.pages
        address = urllib.parse.urlencode({"script": script, "api": self.api(), "token": self.host.token if token else "",
                                          "values": json.dumps(values or {})})
        try:
            page = self.browser.open("%s/journey.html#%s" % (origin.origin(), address), PAGE_BOUND)
            outcome = page.evaluate("window.korvexJourney", PAGE_BOUND)
            self.browser.close(page)
        except BrowserFailure as failure:
            raise JourneyFailure("%s: %s\n%s" % (script, failure, self.browser.stderr_tail()))
        if not isinstance(outcome, dict):
            raise JourneyFailure("%s: the page gave no outcome (%r)\n%s" % (script, outcome, "\n".join(page.seen())))
        if outcome["failures"]:
            raise JourneyFailure(failure_report(script, outcome, page.seen()))
        if outcome["checks"] == 0:
            raise JourneyFailure("%s checked nothing" % script)
        print("page %s: %d checks passed" % (script, outcome["checks"]))
        return outcome["seen"]


def failure_report(script, outcome, seen):
    lines = ["%s: %d of %d checks failed" % (script, len(outcome["failures"]), outcome["checks"])]
    for failure in outcome["failures"]:
        lines.append("  %s: %s\n      the browser saw: %s" % (failure["route"] or "-", failure["what"], failure["seen"]))
    if seen:
        lines.append("  what the browser reported of the page:")
        lines.extend("    " + line for line in seen)
    return "\n".join(lines)


def journey_routes(options):
    """Every route of the index page read with GET from the pages' origin; each JSON answer parsed."""
    run = BrowserRun(options, "browser-routes")
    run.start()
    run.run_page("routes.js")
    run.host.stop()


def journey_elements(options):
    """Elements, attributes with their user data and favourites read and written from a page, and read back;
    the project keeps what the page wrote."""
    run = BrowserRun(options, "browser-elements")
    run.start()
    seen = run.run_page("elements.js")
    expect(len(seen["walls"]) == len(WALLS) and all(same_id(a, b) for a, b in zip(seen["walls"], WALLS)),
           "the page read the sample's walls: %r" % seen["walls"])
    expect(seen["favorites"] == [favourite["name"] for favourite in sample_project(options)["favourites"]],
           "the page read the sample's favourites: %r" % seen["favorites"])
    dump = run.host.stop()
    expect(PAGE_NOTE in base_user_data(element_by_id(dump, WALLS[0])), "the project keeps the wall's user data")
    materials = [item for item in dump["attributes"]["buildingMaterial"] if item["name"] == "Browser EPS"]
    expect(len(materials) == 1 and PAGE_NOTE in base_user_data(materials[0]),
           "the project keeps the building material with its user data: %r" % materials)
    expect(PAGE_NOTE in base_user_data(dump["attributes"]["composite"][0]), "the project keeps the composite's user data")
    expect(len(elements_of(dump, "wall")) == len(WALLS), "the project keeps its walls and no more")


def journey_long_polls(options):
    """Long polls held by the browser ("event" and listen=1) answer when another request changes the selection."""
    run = BrowserRun(options, "browser-long-polls")
    run.start()
    seen = run.run_page("long-polls.js")
    dump = run.host.stop()
    expect(len(dump["selection"]) == 1 and same_id(dump["selection"][0], seen["selected"]),
           "the project's selection is the page's: %r" % dump["selection"])


# A catalogue as the maker's server sends it: a building material and a composite of it, added to the favourites.
CATALOGUE = """<?xml version="1.0" encoding="UTF-8"?>
<Catalogue>
 <BuildingMaterials><BuildingMaterial><Name>Browser mineral wool</Name><Index>1</Index></BuildingMaterial></BuildingMaterials>
 <Composites>
  <CompositeWall Name="Browser wall 250"><Index>2</Index><Flags>CompositeWall</Flags><TotalThickness>0.25</TotalThickness>
   <AddToFavorites>1</AddToFavorites><Skin><BuildingMaterialIndex>1</BuildingMaterialIndex><FillThickness>0.25</FillThickness></Skin>
  </CompositeWall>
 </Composites>
</Catalogue>
"""


def journey_packages(options):
    """Packages fetched by the page from its origin and posted to "process" with fetch: the drawings are placed,
    the catalogue's composite and its favourite are made and read back."""
    packages = {"drawings.zip": zip_bytes([("drawing.svg", SVG_DRAWING), ("plan.dxf", DXF_DRAWING)]),
                "catalogue.zip": zip_bytes([("catalogue.xml", CATALOGUE)])}
    run = BrowserRun(options, "browser-packages", files=packages)
    run.start(["--pick-point", "30,0"])
    run.run_page("packages.js")
    run.host.settle()
    dump = run.host.stop()
    expect(len(elements_of(dump, "line")) >= 5, "the drawings' lines are in the project: %d" % len(elements_of(dump, "line")))
    expect(len(run.host.undo_steps()) >= 2, "one undo step per drawing: %r" % run.host.undo_steps())
    expect("Browser wall 250" in [item["name"] for item in dump["favourites"]], "the project keeps the favourite")


def journey_files(options):
    """A temporary file of the host read whole and in ranges; the add-on's and the project's data written and read back."""
    content = random.Random(7).randbytes((1 << 20) + 12345)
    run = BrowserRun(options, "browser-files", files={"model.bin": content})
    run.start()
    expect(run.host.get("temp/").status == 200, "the temporary folder")
    folder = wait_for(lambda: [entry for entry in os.listdir(run.host.path("tmp")) if entry.startswith("korvex-host-temp-")],
                      "the host's temporary folder")[0]
    os.makedirs(run.host.path("tmp", folder, "exports"))
    with open(run.host.path("tmp", folder, "exports", "model.bin"), "wb") as out:
        out.write(content)
    run.run_page("files.js", values={"folder": "exports", "name": "model.bin"})
    dump = run.host.stop()
    kept = {item.get("name"): item.get("text", "") for item in dump["moduleData"]}
    expect("from the browser" in kept.get("browser", ""), "the project keeps the JSON user data: %r" % kept)
    expect(kept.get("browser-text") == "<note>kept as it came \u2713</note>", "the project keeps the text: %r" % kept)
    with open(run.host.path("project.browser-notes"), encoding="utf-8") as source:
        expect(source.read() == "<note>kept as it came \u2713</note>", "the file beside the project")
    notes = [os.path.join(folder, name) for folder, _, names in os.walk(run.host.path("data")) for name in names
             if name == "browser-notes.txt"]
    expect(len(notes) == 1, "the add-on's data file in its data folder: %r" % notes)


def journey_stranger(options):
    """A page of a foreign origin without the token: refused (403) on every read and write, reads nothing, and
    the project and the add-on's data stay as they were."""
    run = BrowserRun(options, "browser-stranger")
    stranger = PageServer(PAGES)
    AT_END.append(stranger.stop)
    run.start()
    watched = ["element/wall?array=1&user_data=1", "selection", "addon_data?type=file&module=browser-notes.txt"]
    before = [run.host.get(route).body for route in watched]
    note = {"properties": {"unique": {"Checked": "by a stranger"}}}
    run.run_page("stranger.js", origin=stranger, token=False, values={"wall": WALLS[0], "note": note})
    after = [run.host.get(route).body for route in watched]
    for route, old, new in zip(watched, before, after):
        expect(old == new, "%s changed: %r" % (route, new[:300]))
    dump = run.host.stop()
    expect("by a stranger" not in json.dumps(dump), "the stranger's note is in the project")


# Downloads a page aborts, and the size of the module they read: more than the browser and the socket buffers
# take in before the abort.
ABORTED_DOWNLOADS = 20
ABORTED_MODULE_BYTES = 32 * 1024 * 1024


def journey_aborted_downloads(options):
    """Downloads of the add-on's data that a page aborts are no error for the user: the host shows no alert."""
    run = BrowserRun(options, "browser-aborted-downloads")
    run.start()
    write_large_module(run.host, ABORTED_MODULE_BYTES)
    run.run_page("aborted-downloads.js", values={"route": LARGE_MODULE, "count": ABORTED_DOWNLOADS})
    dialogs = dialogs_shown(run.host)
    expect(not dialogs, "%d aborted downloads showed the user %d alerts: %r"
           % (ABORTED_DOWNLOADS, len(dialogs), dialogs[:2]))
    run.host.stop()


JOURNEYS = {
    "routes": journey_routes,
    "elements": journey_elements,
    "long-polls": journey_long_polls,
    "packages": journey_packages,
    "files": journey_files,
    "stranger": journey_stranger,
    "aborted-downloads": journey_aborted_downloads,
}


def main():
    return runner_main("browser", JOURNEYS, __doc__)


if __name__ == "__main__":
    sys.exit(main())
