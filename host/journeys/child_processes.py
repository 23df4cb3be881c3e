"""Programs the add-ons start hold nobody: a desktop opener that does not end (it waits for the browser it started, or
it hangs) keeps the host's main thread only a moment, and is collected once it ends, leaving no zombie behind; the
checks of plug-in libraries that hang while they load hold the host's end no longer than it takes to end them, and
none outlives the host."""
import os
import shutil
import signal
import subprocess
import time

from harness import HostRun, JourneySkipped, expect, plugin_services_at, sample_project, wait_for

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


def start_with_opener(run, preexec=None):
    """Starts the host with an opener stand-in that runs on until the run's release file appears, and has the Thermiq
    export hand its page to it; answers the opener's process id and the release file."""
    release = run.path("release-opener")
    opener_pid = run.path("opener.pid")
    with open(run.path("bin", "xdg-open"), "w") as out:
        out.write('#!/bin/sh\necho $$ > "%s"\nprintf "%%s\\n" "$*" >> "%s"\ni=0\n'
                  'while [ ! -e "%s" ] && [ $i -lt %d ]; do sleep 0.1; i=$((i+1)); done\n'
                  % (opener_pid, run.path("opened.log"), release, OPENER_LIMIT * 10))
    saved = run.path("saved")
    os.makedirs(saved)
    run.start(["--save-folder", saved, "--choose-menu", "32510"], preexec=preexec)
    wait_for(lambda: run.read("opened.log"), "the opener's start")
    return int(run.read("opener.pid")), release


def journey_opener_that_does_not_end(options):
    """The Thermiq export hands its page to a desktop opener that runs on: the host's main thread serves requests
    again within moments, the opener is collected once it ends (no zombie), and the host ends cleanly."""
    run = HostRun(options, "opener-that-does-not-end", sample_project(options))
    pid, release = start_with_opener(run)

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


def journey_opened_program_outlives_ctrl_c(options):
    """Ctrl-C in the terminal of a host (SIGINT to its process group) while a program that the desktop opener started
    runs: the host ends with 0, and the program, the user's, runs on. It shared the host's group and ended with it."""
    run = HostRun(options, "opened-program-outlives-ctrl-c", sample_project(options))
    pid, release = start_with_opener(run, preexec=os.setpgrp)
    os.killpg(run.process.pid, signal.SIGINT)
    try:
        code = run.process.wait(timeout=MAIN_THREAD_BOUND)
    except subprocess.TimeoutExpired:
        code = None
    state = process_state(pid)
    print("opened-program-outlives-ctrl-c: the host ended with %s; the opened program's state: %s" % (code, state))
    with open(release, "w"):
        pass
    expect(code == 0, "Ctrl-C ends the host with 0, not %s" % code)
    expect(state not in (None, "Z"), "the opened program runs on after the host's Ctrl-C")
    report = run.read("stderr.log")
    expect("Sanitizer" not in report and "runtime error:" not in report, "a sanitizer report")


# The plug-in check program, as /proc names it (the first 15 characters of its file name).
CHECK_PROGRAM = "korvex-plugin-check"[:15]
# Plug-in libraries planted that hang while they load; each check of one ends only by its time limit (10 s) or by the
# stop, one after another.
HANGING_LIBRARIES = 6
# How long the host may take to end after SIGTERM while a check hangs: far below the exit's own deadline (20 s) and
# a check's time limit, with room for a loaded machine and the sanitizers.
CHECK_STOP_BOUND = 15


def processes():
    """(pid, name) of every process of the machine, as far as it can be read."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as source:
                line = source.read()
        except OSError:
            continue
        found.append((int(entry), line[line.find("(") + 1:line.rfind(")")]))
    return found


def command_line(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as source:
            return source.read().decode("utf-8", "replace")
    except OSError:
        return ""


def checks_of(run):
    """The check programs that check a library of this run's plug-in folder, whoever their parent is now."""
    folder = run.path("data", "Korvex", "Plugin")
    return [pid for pid, name in processes() if name == CHECK_PROGRAM and folder in command_line(pid)]


def journey_stop_during_plugin_checks(options):
    """The plug-in folder holds libraries that hang while they load, and SIGTERM comes while they are checked: the host
    ends within moments with exit code 0, no further check starts, and no check program is left running (or
    uncollected) after the host has ended."""
    if options.plugin_fixtures is None:
        raise JourneySkipped("no folder of plug-in fixtures given (--plugin-fixtures)")
    run = HostRun(options, "stop-during-plugin-checks", sample_project(options))
    folder = run.path("data", "Korvex", "Plugin")
    os.makedirs(folder, mode=0o700)
    for number in range(HANGING_LIBRARIES):
        shutil.copyfile(os.path.join(options.plugin_fixtures, "fixture_load_hangs.so"),
                        os.path.join(folder, "Plugin_Hanging%d.dll" % number))
    plugin_services_at(run)
    run.start()
    seen = set(wait_for(lambda: checks_of(run), "a check of a hanging library"))

    started = time.monotonic()
    run.process.send_signal(signal.SIGTERM)
    while run.process.poll() is None and time.monotonic() - started < CHECK_STOP_BOUND * 2:
        seen.update(checks_of(run))
        time.sleep(0.05)
    took = time.monotonic() - started
    # A check left running keeps its command line, whoever took it over.
    left = checks_of(run) if run.process.poll() is not None else []
    for pid in left:
        os.kill(pid, signal.SIGKILL)
    print("stop-during-plugin-checks: the host ended %.1f s after SIGTERM with %s; %d check(s) seen, %d left running"
          % (took, run.process.poll(), len(seen), len(left)))
    expect(run.process.poll() is not None, "the host did not end within %d s of SIGTERM" % (CHECK_STOP_BOUND * 2))
    expect(not left, "check programs outlived the host: %s" % left)
    expect(took <= CHECK_STOP_BOUND, "the host took %.1f s to end, more than %d" % (took, CHECK_STOP_BOUND))
    expect(len(seen) == 1, "a check started after the stop: %d checks seen" % len(seen))
    run.stop()


# How long a program the runner started may take to be gone once the host has ended.
RUNNER_CHILD_BOUND = 15


def journey_runner_child_ends_with_host(options):
    """A plug-in's runner starts a program of its own ("sleep 100001", as a runner's script with "&" would) and runs
    on after its request; SIGTERM ends the host with 0, and the runner's program ends with the host instead of running
    on without a parent."""
    if options.plugin_fixtures is None:
        raise JourneySkipped("no folder of plug-in fixtures given (--plugin-fixtures)")
    run = HostRun(options, "runner-child-ends-with-host", sample_project(options))
    # The runner stand-in beside the add-ons, told to start its own program; the plug-in it loads.
    os.symlink(os.path.join(options.plugin_fixtures, "Quillex.exe"), os.path.join(run.addons, "Quillex.exe"))
    with open(os.path.join(run.addons, "Quillex.script"), "w") as out:
        out.write("child")
    folder = run.path("data", "Korvex", "Plugin")
    os.makedirs(folder, mode=0o700)
    library = os.path.join(folder, "Plugin_Child.dll")
    shutil.copyfile(os.path.join(options.plugin_fixtures, "fixture_v120.so"), library)
    os.chmod(library, 0o644)
    plugin_services_at(run)
    run.start()

    answer = run.post("plugin/Child", '{"q":1}', headers={"Content-Type": "application/json"})
    expect(answer.status == 200 and b"1.2.0" in answer.body, "the plug-in's answer: %r" % answer)
    started = os.path.join(run.addons, "Quillex.child")
    wait_for(lambda: os.path.exists(started) and open(started).read().strip(), "the runner's program")
    pid = int(open(started).read())
    expect(process_state(pid) not in (None, "Z"), "the runner's program runs while the host runs")

    run.stop()
    deadline = time.monotonic() + RUNNER_CHILD_BOUND
    while process_state(pid) not in (None, "Z") and time.monotonic() < deadline:
        time.sleep(0.05)
    state = process_state(pid)
    print("runner-child-ends-with-host: the runner's program %d is in state %s after the host's end" % (pid, state))
    if state not in (None, "Z"):
        os.kill(pid, signal.SIGKILL)
    expect(state in (None, "Z"), "the runner's program %d outlived the host" % pid)


JOURNEYS = {
    "opener-that-does-not-end": journey_opener_that_does_not_end,
    "opened-program-outlives-ctrl-c": journey_opened_program_outlives_ctrl_c,
    "stop-during-plugin-checks": journey_stop_during_plugin_checks,
    "runner-child-ends-with-host": journey_runner_child_ends_with_host,
}
