"""The host's exit is bounded: a thread that does not end after its stop was raised holds it no longer than the exit's
deadline, after which the host names what still waits and ends; a second SIGTERM or SIGINT ends it at once. The host
takes both signals from its first moment: one that comes while it starts skips the rest of the start.

The held thread is korvex-host's switch for tests, --hold-exit-for-tests: the exit waits for a thread that ignores its
stop, as a faulty add-on's thread might (none of the suite's does)."""
import os
import pwd
import signal
import time

from harness import HostRun, expect, sample_project, wait_for

# The exit's deadline (korvex-host's ExitDeadlineSeconds) and the exit codes of a process it ended, or a second
# signal ended.
EXIT_DEADLINE = 20
DEADLINE_EXIT = 4
# How long after its deadline the host may take to end on a loaded machine.
DEADLINE_SLACK = 15
HELD_STEP = "waiting for the tests' thread that ignores its stop"
HELD_LINE = "korvex-host: the exit waits for a thread that ignores its stop"
# How long a host told to stop during its start may take to end: a few seconds, with room for a loaded machine and the
# sanitizers, and below the exit's deadline.
START_STOP_BOUND = 15
# When the slow starts are told to stop: well inside the start they make slow.
SLOW_START_SIGNAL_AFTER = 2
STOPPED_START_LINE = "korvex-host: stopped during the start; what is left of it is skipped"
# The steps of the start that the host names (the first is named before the add-ons load).
START_STEPS = ("reading the project", "loading the add-ons", "initialising ", "opening the project")
# SIGINT and SIGTERM blocked on the host's main thread: the watch has begun (SigBlk of /proc/<pid>/status).
WATCHED_SIGNALS = (1 << (signal.SIGINT - 1)) | (1 << (signal.SIGTERM - 1))


def await_end(run, bound):
    """The host's exit code, or None when it did not end within `bound` seconds (it is then killed)."""
    started = time.monotonic()
    while run.process.poll() is None and time.monotonic() - started < bound:
        time.sleep(0.05)
    if run.process.poll() is None:
        run.kill()
        return None
    return run.process.returncode


def held_host(options, name):
    run = HostRun(options, name, sample_project(options))
    run.start(["--hold-exit-for-tests"])
    return run


def journey_exit_deadline(options):
    """SIGTERM to a host whose exit waits for a thread that ignores its stop: the host ends by the exit's deadline
    and names the step that still waited; the project's dump was written whole before."""
    run = held_host(options, "exit-deadline")
    started = time.monotonic()
    run.process.send_signal(signal.SIGTERM)
    code = await_end(run, EXIT_DEADLINE + DEADLINE_SLACK)
    took = time.monotonic() - started
    print("exit-deadline: the host ended %.1f s after SIGTERM with %s" % (took, code))
    expect(code is not None, "the host did not end within %d s of SIGTERM" % (EXIT_DEADLINE + DEADLINE_SLACK))
    expect(code == DEADLINE_EXIT, "the exit's deadline ends the host with %d, not %d" % (DEADLINE_EXIT, code))
    expect(took >= EXIT_DEADLINE - 1, "the exit was given its %d s: it ended after %.1f s" % (EXIT_DEADLINE, took))
    report = run.read("stderr.log")
    expect("the exit did not end within %d s; still waiting: %s" % (EXIT_DEADLINE, HELD_STEP) in report,
           "the host names what still waits:\n" + report[-2000:])
    expect("Sanitizer" not in report and "runtime error:" not in report, "a sanitizer report")
    expect(run.read("dump.json").rstrip().endswith("}"), "the project's dump is whole")


def journey_exit_second_signal(options):
    """A second signal during the exit ends the host at once, whatever still waits: SIGTERM then SIGTERM, and
    SIGTERM then SIGINT."""
    for second in (signal.SIGTERM, signal.SIGINT):
        run = held_host(options, "exit-second-signal")
        run.process.send_signal(signal.SIGTERM)
        wait_for(lambda: HELD_LINE in run.read("stderr.log"), "the exit's wait for the held thread")
        started = time.monotonic()
        run.process.send_signal(second)
        code = await_end(run, DEADLINE_SLACK)
        took = time.monotonic() - started
        name = signal.Signals(second).name
        print("exit-second-signal: the host ended %.2f s after the second signal (%s) with %s" % (took, name, code))
        expect(code == 128 + second, "a second %s ends the host with %d, not %s" % (name, 128 + second, code))
        expect("second %s while %s: ended at once" % (name, HELD_STEP) in run.read("stderr.log"),
               "the host says why it ended:\n" + run.read("stderr.log")[-2000:])


def journey_interrupt_from_a_script(options):
    """Ctrl-C ends a host that a script started in the background, as scripts/run starts it (which no longer passes
    Ctrl-C on): a shell starts such a program with SIGINT ignored, and the host, which blocks the signal and reads it,
    takes it all the same."""
    run = HostRun(options, "interrupt-from-a-script", sample_project(options))
    run.start(preexec=lambda: signal.signal(signal.SIGINT, signal.SIG_IGN))
    started = time.monotonic()
    run.process.send_signal(signal.SIGINT)
    code = await_end(run, EXIT_DEADLINE + DEADLINE_SLACK)
    print("interrupt-from-a-script: the host ended %s s after SIGINT with %s"
          % ("%.1f" % (time.monotonic() - started) if code is not None else "not within the bound", code))
    expect(code is not None, "SIGINT did not end a host started with SIGINT ignored")
    run.stop()


def watching(pid):
    """Whether the host blocks SIGINT and SIGTERM on its main thread and runs another thread: its watch has begun."""
    try:
        with open("/proc/%d/status" % pid) as source:
            fields = dict(line.split(":", 1) for line in source if ":" in line)
    except OSError:
        return False
    return (int(fields["SigBlk"], 16) & WATCHED_SIGNALS) == WATCHED_SIGNALS and int(fields["Threads"]) >= 2


def launch_watched(run, environment=None):
    """Starts the host and waits, looking every few milliseconds, until it watches for signals."""
    run.launch(environment=environment)
    deadline = time.monotonic() + START_STOP_BOUND
    while not watching(run.process.pid):
        expect(run.process.poll() is None, "the host ended (%s) before it watched for signals" % run.process.returncode)
        expect(time.monotonic() < deadline, "the host did not watch for signals within %d s" % START_STOP_BOUND)
        time.sleep(0.002)


def expect_clean_report(report):
    expect("Sanitizer" not in report and "runtime error:" not in report, "a sanitizer report")
    expect("off the main thread" not in report, "a host call off the main thread")


def journey_stop_while_addons_load(options):
    """SIGTERM as soon as the host watches for it, while it loads its add-ons: the host skips the rest of its start
    (no add-on initialised, no project opened, no loop run), unloads the add-ons and ends promptly with 0. The signal
    used to wait, blocked, until the project was open."""
    run = HostRun(options, "stop-while-addons-load", sample_project(options))
    launch_watched(run)
    started = time.monotonic()
    run.process.send_signal(signal.SIGTERM)
    code = await_end(run, START_STOP_BOUND)
    took = time.monotonic() - started
    report = run.read("stderr.log")
    print("stop-while-addons-load: the host ended %.1f s after SIGTERM with %s" % (took, code))
    expect(code == 0, "a host stopped during its start ends with 0, not %s:\n%s" % (code, report[-2000:]))
    expect(STOPPED_START_LINE in report, "the host says that it skipped the rest of its start:\n" + report[-2000:])
    expect("korvex-host: running with" not in report, "the host ran its loop after the stop:\n" + report[-2000:])
    expect("initialised KorvexTools" not in report, "the host initialised the add-ons after the stop")
    expect_clean_report(report)


# A project this large takes the host a moment to read: trailing blanks, which the reader passes over.
LARGE_PROJECT_PADDING = 60 * 1024 * 1024


def journey_stop_while_project_reads(options):
    """SIGTERM as soon as the host watches for it, while it reads a large project: the read the stop ended is no
    unreadable project, so the host skips the rest of its start and ends with 0. It said "cannot read" and ended
    with 1."""
    run = HostRun(options, "stop-while-project-reads", sample_project(options))
    with open(run.project_file, "a") as out:
        out.write(" " * LARGE_PROJECT_PADDING)
    launch_watched(run)
    run.process.send_signal(signal.SIGTERM)
    code = await_end(run, START_STOP_BOUND)
    report = run.read("stderr.log")
    print("stop-while-project-reads: the host ended with %s" % code)
    expect(code == 0, "a host stopped while it reads its project ends with 0, not %s:\n%s" % (code, report[-2000:]))
    expect(STOPPED_START_LINE in report, "the host says that it skipped the rest of its start:\n" + report[-2000:])
    expect("cannot read" not in report, "the stopped read is no unreadable project:\n" + report[-2000:])
    expect_clean_report(report)


def journey_second_signal_during_start(options):
    """SIGTERM and SIGINT at once while the host starts: the second ends the host at once, naming the start's
    step."""
    run = HostRun(options, "second-signal-during-start", sample_project(options))
    launch_watched(run)
    started = time.monotonic()
    run.process.send_signal(signal.SIGTERM)
    run.process.send_signal(signal.SIGINT)
    code = await_end(run, START_STOP_BOUND)
    took = time.monotonic() - started
    report = run.read("stderr.log")
    print("second-signal-during-start: the host ended %.2f s after the signals with %s" % (took, code))
    expect(code in (128 + signal.SIGINT, 128 + signal.SIGTERM), "the second signal ends the host at once with 128 "
           "and its number, not %s:\n%s" % (code, report[-2000:]))
    named = [step for step in START_STEPS if "while %s" % step in report]
    expect(named, "the host names the step of its start it was in:\n" + report[-2000:])


def fifo_registry(run):
    """The registry's stand-in, which the machine id is read from, a FIFO that nobody writes; the host is told to stop
    while it opens the project, where the tools add-on waits for the machine id's hash."""
    os.mkfifo(run.path("data", "registry.ini"))
    run.launch()
    wait_for(lambda: "initialised KorvexTools" in run.read("stderr.log"), "the tools add-on initialised",
             START_STOP_BOUND)
    time.sleep(SLOW_START_SIGNAL_AFTER / 2)


def fifo_settings(run):
    """The tools add-on's settings file, read while the add-on is made, a FIFO that nobody writes; the host is told to
    stop 2 s after its start."""
    config = run.path("data", "Korvex", "KorvexTools", pwd.getpwuid(os.geteuid()).pw_name, "config.ini")
    os.makedirs(os.path.dirname(config), exist_ok=True)
    os.mkfifo(config)
    run.launch()
    time.sleep(SLOW_START_SIGNAL_AFTER)


def journey_stop_during_slow_start(options):
    """SIGTERM to a host whose start a FIFO in place of a file it reads makes slow: the host ends within
    START_STOP_BOUND with 0. The FIFO once held the start for good (the settings) or twice 35 s (the registry: the
    machine id's hash), and the signal waited, blocked, all the while."""
    for name, start in (("registry", fifo_registry), ("settings", fifo_settings)):
        run = HostRun(options, "stop-during-slow-start-" + name, sample_project(options))
        start(run)
        started = time.monotonic()
        run.process.send_signal(signal.SIGTERM)
        code = await_end(run, START_STOP_BOUND)
        report = run.read("stderr.log")
        print("stop-during-slow-start: with a FIFO for the %s, the host ended %s after SIGTERM with %s"
              % (name, "%.1f s" % (time.monotonic() - started) if code is not None else "not within the bound", code))
        expect(code == 0, "with a FIFO for the %s, the host did not end with 0 within %d s of SIGTERM (%s):\n%s"
               % (name, START_STOP_BOUND, code, report[-2000:]))
        expect_clean_report(report)


JOURNEYS = {
    "interrupt-from-a-script": journey_interrupt_from_a_script,
    "stop-while-addons-load": journey_stop_while_addons_load,
    "stop-while-project-reads": journey_stop_while_project_reads,
    "second-signal-during-start": journey_second_signal_during_start,
    "stop-during-slow-start": journey_stop_during_slow_start,
    "exit-deadline": journey_exit_deadline,
    "exit-second-signal": journey_exit_second_signal,
}
