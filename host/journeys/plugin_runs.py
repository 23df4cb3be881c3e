"""Runs of plug-ins through the route "plugin/(PluginName)", with the tests' stand-in runner "Quillex.exe" beside the
add-ons: a run of a new name whose runner never answers its start, or whose plug-in is being downloaded from a
service that sends it slowly, holds up neither the listing of the plug-ins nor the route's other requests."""
import os
import threading
import time

from harness import (JourneySkipped, HostRun, LoopbackServer, expect, plugin_services_at, receive_until,
                     sample_project, wait_for, zip_bytes)

# How long the listing may take while a new name's runner start is waited for (that start's own bound is 31 s).
LISTING_BOUND = 1.0


def with_runner(options, name, script, services=None):
    """A run whose add-ons' folder holds the stand-in runner, started with the given start script (see
    common/tests/plugins-support/QuillexStandIn.cpp), and whose add-on asks the given services (a URL) or none."""
    if options.plugin_fixtures is None:
        raise JourneySkipped("no folder of plug-in fixtures given (--plugin-fixtures)")
    runner = os.path.join(options.plugin_fixtures, "Quillex.exe")
    if not os.path.exists(runner):
        raise JourneySkipped("no stand-in runner at %s" % runner)
    run = HostRun(options, name, sample_project(options))
    os.symlink(runner, os.path.join(run.addons, "Quillex.exe"))
    with open(os.path.join(run.addons, "Quillex.script"), "w") as out:
        out.write(script + "\n")
    plugin_services_at(run, services)
    return run


def journey_listing_during_a_silent_start(options):
    """POST plugin/Unknown1, whose runner never answers its start: while that start is waited for, GET plugin/plugin
    is answered at once and lists Unknown1 as not yet started."""
    run = with_runner(options, "listing-during-a-silent-start", "silent")
    run.start()
    posted = {}

    def post():
        try:
            posted["answer"] = run.post("plugin/Unknown1", "{}")
        except OSError as error:
            posted["error"] = error

    poster = threading.Thread(target=post, daemon=True)
    poster.start()
    wait_for(lambda: run.read(os.path.join("addons", "Quillex.runs")), "a start of the runner")
    started = time.monotonic()
    listing = run.get("plugin/plugin")
    took = time.monotonic() - started
    print("listing-during-a-silent-start: GET plugin/plugin took %.2f s while the runner's start was waited for" % took)
    expect(listing.status == 200, "the listing: %r" % listing)
    statuses = listing.json()
    expect(statuses.get("Unknown1", {}).get("status") == "not yet started", "the listing: %r" % statuses)
    expect(took <= LISTING_BOUND, "the listing took %.1f s, more than %.1f" % (took, LISTING_BOUND))
    expect(poster.is_alive(), "the start was answered before the listing: %r" % posted)
    run.stop()
    poster.join(timeout=30)


# How long the dripping service takes to send a plug-in, in pieces.
DRIP_SECONDS = 6
DRIP_PIECES = 60


class DrippingPluginService(LoopbackServer):
    """The plug-in service: "plugin/get" sends the archive in pieces over DRIP_SECONDS; anything else is 404."""

    def __init__(self, archive):
        self.archive = archive
        super().__init__(threaded=True)

    def serve(self, connection):
        with connection:
            head = receive_until(connection, b"\r\n\r\n")
            if not head.startswith(b"GET /plugin/get?"):
                connection.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                return
            connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: %d\r\n"
                               b"Content-Disposition: attachment; filename=\"Plugin_Dripped.zip\"\r\n"
                               b"Connection: close\r\n\r\n" % len(self.archive))
            piece = len(self.archive) // DRIP_PIECES + 1
            for at in range(0, len(self.archive), piece):
                connection.sendall(self.archive[at:at + piece])
                time.sleep(DRIP_SECONDS / DRIP_PIECES)


def journey_listing_during_a_plugin_download(options):
    """POST plugin/Dripped, a name the runner cannot load, so that the plug-in is downloaded from a service that sends
    it slowly: the listing, polled all along, is answered at once each time, the run answers with the installed
    plug-in, and the host ends cleanly (no sanitizer report)."""
    if options.plugin_fixtures is None:
        raise JourneySkipped("no folder of plug-in fixtures given (--plugin-fixtures)")
    with open(os.path.join(options.plugin_fixtures, "fixture_v100.so"), "rb") as source:
        service = DrippingPluginService(zip_bytes([("Plugin_Dripped.dll", source.read())]))
    run = with_runner(options, "listing-during-a-plugin-download", "", service.url("/"))
    run.start()
    posted = {}
    poster = threading.Thread(target=lambda: posted.update(answer=run.post("plugin/Dripped", "{}")), daemon=True)
    poster.start()
    wait_for(lambda: run.read(os.path.join("addons", "Quillex.runs")), "a start of the runner")
    slowest = 0.0
    polls = 0
    while poster.is_alive():
        started = time.monotonic()
        listing = run.get("plugin/plugin")
        slowest = max(slowest, time.monotonic() - started)
        polls += 1
        expect(listing.status == 200 and "Dripped" in listing.json(), "the listing: %r" % listing)
    print("listing-during-a-plugin-download: %d listings during the download, the slowest took %.2f s"
          % (polls, slowest))
    answer = posted.get("answer")
    expect(answer is not None and b"1.0.0" in answer.body, "the run's answer: %r" % answer)
    expect(polls > 1, "the listing was answered only once the download was over")
    expect(slowest <= LISTING_BOUND, "a listing took %.1f s, more than %.1f" % (slowest, LISTING_BOUND))
    run.stop()


JOURNEYS = {
    "listing-during-a-silent-start": journey_listing_during_a_silent_start,
    "listing-during-a-plugin-download": journey_listing_during_a_plugin_download,
}
