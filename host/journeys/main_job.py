"""The main job as a newcomer starts it: scripts/run, with the host of this build in place of the one it would
build, driven with the calls it prints."""
import os
import re
import shutil
import signal
import stat
import subprocess
import time

from child_processes import command_line, processes
from harness import (END_BOUND, START_BOUND, TOKEN_HEADER, HostRun, JourneyFailure, expect, sample_project,
                     wait_for)

SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CURL_LINE = re.compile(r"curl -s -H '([^']+)' '(http://127\.0\.0\.1:\d+)/info'")


def write_program(path, text):
    with open(path, "w") as out:
        out.write(text)
    os.chmod(path, 0o755)


def script_root(run):
    """A copy of scripts/run whose installation and build steps do nothing, and a build folder whose korvex-host is
    the one of this build; answers the script and the log it writes."""
    root = run.path("main-job")
    os.makedirs(os.path.join(root, "scripts"))
    os.makedirs(os.path.join(root, "build", "host"))
    shutil.copy(os.path.join(SOURCE_ROOT, "scripts", "run"), os.path.join(root, "scripts", "run"))
    write_program(os.path.join(root, "scripts", "install-deps"), "#!/bin/sh\nexit 0\n")
    write_program(run.path("bin", "cmake"), "#!/bin/sh\nexit 0\n")
    os.symlink(run.options.host, os.path.join(root, "build", "host", "korvex-host"))
    return os.path.join(root, "scripts", "run"), os.path.join(root, "build", "korvex-host.log")


def start_script(run, script, log):
    """Starts the copy of scripts/run in a session of its own, as a terminal would run it; answers the process and
    the open file of the script's output."""
    env = run.environment()
    env["KORVEX_RUN_BUILD"] = os.path.dirname(log)
    output = open(run.path("stdout.log"), "wb")
    process = subprocess.Popen([script, "--addons", run.addons, "--project", run.project_file], stdout=output,
                               stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=env, cwd=run.root,
                               start_new_session=True)
    return process, output


def ctrl_c(process):
    """Ctrl-C as a terminal sends it: SIGINT to the script's whole process group; answers the script's exit code."""
    try:
        os.killpg(process.pid, signal.SIGINT)
        return process.wait(timeout=END_BOUND)
    except subprocess.TimeoutExpired:
        raise JourneyFailure("scripts/run did not end within %d s of Ctrl-C" % END_BOUND)


def end_script(process, output):
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    output.close()


def journey_main_job(options):
    """The log that holds the access token is its owner's alone, even where an earlier run's log was readable by
    all; the printed call is admitted, the same call without its header is refused; Ctrl-C ends the host."""
    run = HostRun(options, "main-job", sample_project(options))
    script, log = script_root(run)
    with open(log, "w") as old:
        old.write("an earlier run's log\n")
    os.chmod(log, 0o644)

    process, output = start_script(run, script, log)
    try:
        found = wait_for(lambda: CURL_LINE.search(run.read("stdout.log")), "example call from scripts/run",
                         START_BOUND)
        mode = stat.S_IMODE(os.stat(log).st_mode)
        expect(mode == 0o600, "the host's log is kept to its owner, not %o" % mode)
        expect("an earlier run's log" not in run.read(os.path.join("main-job", "build", "korvex-host.log")),
               "the earlier log is replaced")
        header, api = found.group(1), found.group(2)
        name, token = header.split(": ", 1)
        expect(name == TOKEN_HEADER, "the printed header: %r" % header)
        run.port, run.token = int(api.rsplit(":", 1)[1]), token
        expect(run.get("info").status == 200, "the printed call is admitted")
        expect(run.get("info", token=False).status == 403, "the call without the header is refused")
        code = ctrl_c(process)
    finally:
        end_script(process, output)
    report = run.read(os.path.join("main-job", "build", "korvex-host.log"))
    expect("Sanitizer" not in report and "runtime error:" not in report, "a sanitizer report")
    expect(code == 0, "scripts/run exited with %d" % code)


# Moments after the script's start at which Ctrl-C comes, all before the web API is announced: while the script
# waits for the host's line, in its pause or its reading of the log.
START_MOMENTS = (0.3, 0.6, 0.9, 1.2)
# How long the host of a slow machine takes to reach its watch for signals, in the journey that stands it in.
SLOW_START = 3


def hosts_of(run):
    """The processes that run this run's project: the host, or the program that stands in for a slow one."""
    return [pid for pid, _ in processes() if run.project_file in command_line(pid)]


def expect_ended_as_the_host(run, moment, code):
    """After a Ctrl-C during the start, scripts/run has ended with its host, and exits as the host did: with 0 when the
    host stopped, or with 130 when the signal ended the host before it could watch for signals and wrote nothing."""
    log = run.read(os.path.join("main-job", "build", "korvex-host.log"))
    left = hosts_of(run)
    expect(not left, "Ctrl-C at %.1f s: scripts/run ended while the host still ran (pids %s)" % (moment, left))
    expect(code == 0 or (code == 130 and not log),
           "Ctrl-C at %.1f s: scripts/run exited with %d:\n%s\n---- the host's log:\n%s"
           % (moment, code, run.read("stdout.log")[-2000:], log[-2000:]))


def stopped_during_start(options, name, moment, slow=False):
    """Ctrl-C to a copy of scripts/run at the moment given after its start; answers the run and the script's exit
    code, or None when the web API came first. A slow host is a program that waits before it starts the host."""
    run = HostRun(options, name, sample_project(options))
    script, log = script_root(run)
    if slow:
        program = os.path.join(os.path.dirname(log), "host", "korvex-host")
        os.unlink(program)
        write_program(program, "#!/bin/sh\nsleep %d\nexec %s \"$@\"\n" % (SLOW_START, options.host))
    process, output = start_script(run, script, log)
    try:
        time.sleep(moment)
        if CURL_LINE.search(run.read("stdout.log")):
            print("%s: the web API came before %.1f s; moment skipped" % (name, moment))
            return run, None
        code = ctrl_c(process)
    finally:
        end_script(process, output)
    print("%s: Ctrl-C at %.1f s, scripts/run exited with %d" % (name, moment, code))
    return run, code


def journey_main_job_stopped_during_start(options):
    """Ctrl-C while scripts/run waits for the host to start: the script waits for the host's end and exits as the
    host does, with 0 and no error, at whichever moment the signal comes. It used to exit with 130 at once, while the
    host still ran, or to spin. On a host slow to reach its watch for signals, the Ctrl-C was lost: the host ran on
    and the script waited for it without end."""
    for moment in START_MOMENTS:
        run, code = stopped_during_start(options, "main-job-stopped-during-start-%d" % int(moment * 10), moment)
        if code is not None:
            expect_ended_as_the_host(run, moment, code)
    run, code = stopped_during_start(options, "main-job-stopped-before-the-watch", 1.0, slow=True)
    expect(code == 130, "Ctrl-C before the host watched for signals: scripts/run exited with %s" % code)
    expect_ended_as_the_host(run, 1.0, code)


JOURNEYS = {
    "main-job": journey_main_job,
    "main-job-stopped-during-start": journey_main_job_stopped_during_start,
}
