"""The host's exit is bounded: a thread that does not end after its stop was raised holds it no longer than the exit's
deadline, after which the host names what still waits and ends; a second SIGTERM or SIGINT ends it at once.

The held thread is korvex-host's switch for tests, --hold-exit-for-tests: the exit waits for a thread that ignores its
stop, as a faulty add-on's thread might (none of the suite's does)."""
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


JOURNEYS = {
    "interrupt-from-a-script": journey_interrupt_from_a_script,
    "exit-deadline": journey_exit_deadline,
    "exit-second-signal": journey_exit_second_signal,
}
