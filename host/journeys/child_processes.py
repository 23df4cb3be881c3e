"""Programs the add-ons start hold nobody: a desktop opener that does not end (it waits for the browser it started, or
it hangs) keeps the host's main thread only a moment, and is collected once it ends, leaving no zombie behind."""
import os
import time

from harness import HostRun, expect, sample_project, wait_for

# The opener stand-in waits for the release file, for this long at most, so that it ends by itself.
OPENER_LIMIT = 60
# How long a request to the main thread may take while the opener runs on: the host's short wait for the opener
# (3 s) with room for a loaded machine and the sanitizers, far below OPENER_LIMIT.
MAIN_THREAD_BOUND = 15


def process_state(pid):
    """The process's state ("Z": ended and not collected), or None once it is gone (collected)."""
    try:
        with open("/proc/%d/stat" % pid) as source:
            return source.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return None


def journey_opener_that_does_not_end(options):
    """The Thermiq export hands its page to a desktop opener that runs on: the host's main thread serves requests
    again within moments, the opener is collected once it ends (no zombie), and the host ends cleanly."""
    run = HostRun(options, "opener-that-does-not-end", sample_project(options))
    release = run.path("release-opener")
    opener_pid = run.path("opener.pid")
    with open(run.path("bin", "xdg-open"), "w") as out:
        out.write('#!/bin/sh\necho $$ > "%s"\nprintf "%%s\\n" "$*" >> "%s"\ni=0\n'
                  'while [ ! -e "%s" ] && [ $i -lt %d ]; do sleep 0.1; i=$((i+1)); done\n'
                  % (opener_pid, run.path("opened.log"), release, OPENER_LIMIT * 10))
    saved = run.path("saved")
    os.makedirs(saved)
    run.start(["--save-folder", saved, "--choose-menu", "32510"])
    wait_for(lambda: run.read("opened.log"), "the opener's start")
    pid = int(run.read("opener.pid"))

    started = time.monotonic()
    answer = run.get("element/wall")
    took = time.monotonic() - started
    print("opener-that-does-not-end: a main-thread request took %.2f s while the opener ran on" % took)
    expect(answer.status == 200, "the request after the export: %r" % answer)
    expect(took <= MAIN_THREAD_BOUND, "the main thread waited %.1f s for the opener" % took)
    expect(process_state(pid) not in (None, "Z"), "the opener runs on: the host did not end it")

    with open(release, "w"):
        pass
    wait_for(lambda: process_state(pid) is None, "the ended opener collected (state %s)" % process_state(pid))
    run.stop()


JOURNEYS = {
    "opener-that-does-not-end": journey_opener_that_does_not_end,
}
