"""Runs of plug-ins through the route "plugin/(PluginName)", with the tests' stand-in runner "Quillex.exe" beside the
add-ons: a run of a new name whose runner never answers its start holds neither the listing of the plug-ins nor the
route's other requests while that start is waited for."""
import os
import threading
import time

from harness import JourneySkipped, HostRun, expect, plugin_services_nowhere, sample_project, wait_for

# How long the listing may take while a new name's runner start is waited for (that start's own bound is 31 s).
LISTING_BOUND = 1.0


def with_runner(options, name, script):
    """A run whose add-ons' folder holds the stand-in runner, started with the given start script (see
    common/tests/plugins-support/QuillexStandIn.cpp), and whose add-on asks no plug-in service."""
    if options.plugin_fixtures is None:
        raise JourneySkipped("no folder of plug-in fixtures given (--plugin-fixtures)")
    runner = os.path.join(options.plugin_fixtures, "Quillex.exe")
    if not os.path.exists(runner):
        raise JourneySkipped("no stand-in runner at %s" % runner)
    run = HostRun(options, name, sample_project(options))
    os.symlink(runner, os.path.join(run.addons, "Quillex.exe"))
    with open(os.path.join(run.addons, "Quillex.script"), "w") as out:
        out.write(script + "\n")
    plugin_services_nowhere(run)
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


JOURNEYS = {
    "listing-during-a-silent-start": journey_listing_during_a_silent_start,
}
