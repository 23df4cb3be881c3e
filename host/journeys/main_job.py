"""The main job as a newcomer starts it: scripts/run, with the host of this build in place of the one it would
build, driven with the calls it prints."""
import os
import re
import shutil
import signal
import stat
import subprocess
import time

from child_processes import processes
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


def ctrl_c(process, bound=END_BOUND):
    """Ctrl-C as a terminal sends it: SIGINT to the script's whole process group; answers the script's exit code."""
    try:
        os.killpg(process.pid, signal.SIGINT)
        return process.wait(timeout=bound)
    except subprocess.TimeoutExpired:
        raise JourneyFailure("scripts/run did not end within %d s of Ctrl-C" % bound)


def session_processes(session):
    """The live processes of the session (zombies left out): a run of scripts/run keeps every process it starts in
    the session the journey gives it, the host in a process group of its own."""
    found = []
    for pid, name in processes():
        try:
            with open("/proc/%d/stat" % pid) as source:
                fields = source.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if fields[0] != "Z" and int(fields[3]) == session:
            found.append("%d %s" % (pid, name))
    return found


def end_script(process, output):
    """Ends what is left of the run: the script's group and every other process of its session (the host's group)."""
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    for entry in session_processes(process.pid):
        try:
            os.kill(int(entry.split()[0]), signal.SIGKILL)
        except ProcessLookupError:
            pass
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


# Moments after the script started the host at which Ctrl-C comes: twenty in the host's first second, before and
# after the host watches for signals. A Ctrl-C in the host's first 100 ms was once lost in a third of the tries: the
# host had SIGINT ignored until it was given back its default action, and the script, which had recorded the signal,
# waited on.
START_MOMENTS = tuple(n / 20 for n in range(20))
# How long the script may take to end after a Ctrl-C during the start: the host's exit deadline (20 s) and some.
STOPPED_BOUND = 60
# How long the host of a slow machine takes to reach its watch for signals, in the journey that stands it in.
SLOW_START = 3


def fault_after_ctrl_c(run, moment, code, left):
    """What is wrong after a Ctrl-C during the start, or None. scripts/run has ended, with its host, leaving no process
    of the run, and exits as the host did: with 0 when the host stopped, or with 130 when the signal ended the host
    before it could watch for signals and wrote nothing."""
    log = run.read(os.path.join("main-job", "build", "korvex-host.log"))
    if code is None:
        return ("Ctrl-C at %.2f s was lost: scripts/run had not ended %d s later; its processes: %s"
                % (moment, STOPPED_BOUND, left))
    if left:
        return "Ctrl-C at %.2f s: scripts/run exited with %d and left %s" % (moment, code, left)
    if code == 0 or (code == 128 + signal.SIGINT and not log):
        return None
    return ("Ctrl-C at %.2f s: scripts/run exited with %d:\n%s\n---- the host's log:\n%s"
            % (moment, code, run.read("stdout.log")[-2000:], log[-2000:]))


def stopped_during_start(options, name, moment, slow=False):
    """Ctrl-C to a copy of scripts/run at the moment given after it started the host. Answers the run, the script's
    exit code (None when the script did not end within STOPPED_BOUND: the Ctrl-C was lost) and the processes of the
    run left once it ended; the code is "announced" when the web API came first. A slow host is a program that waits
    before it starts the host."""
    run = HostRun(options, name, sample_project(options))
    script, log = script_root(run)
    if slow:
        program = os.path.join(os.path.dirname(log), "host", "korvex-host")
        os.unlink(program)
        write_program(program, "#!/bin/sh\nsleep %d\nexec %s \"$@\"\n" % (SLOW_START, options.host))
    process, output = start_script(run, script, log)
    try:
        # The script makes the host's log just before it starts the host: the moments count from there, so that the
        # steps before (the stood-in build) are out of the timing.
        wait_for(lambda: os.path.exists(log), "the host's log from scripts/run", START_BOUND, interval=0.001)
        time.sleep(moment)
        if CURL_LINE.search(run.read("stdout.log")):
            print("%s: the web API came before %.2f s; moment skipped" % (name, moment))
            return run, "announced", []
        try:
            code = ctrl_c(process, STOPPED_BOUND)
        except JourneyFailure:
            code = None
        left = session_processes(process.pid)
    finally:
        end_script(process, output)
    print("%s: Ctrl-C at %.2f s, scripts/run exited with %s" % (name, moment, code))
    return run, code, left


def journey_main_job_stopped_during_start(options):
    """Ctrl-C at twenty moments of the host's first second under scripts/run, as a terminal sends it: each one ends
    the host, whether it comes before the host watches for signals or after, the script waits for the host's end and
    exits as the host did, and no process of the run is left. On a host slow to reach its watch for signals, the
    Ctrl-C ends it at once."""
    faults = []
    for moment in START_MOMENTS:
        run, code, left = stopped_during_start(options, "main-job-stopped-during-start-%03d" % round(moment * 1000),
                                               moment)
        if code != "announced":
            faults.append(fault_after_ctrl_c(run, moment, code, left))
    faults = [fault for fault in faults if fault]
    print("main-job-stopped-during-start: %d of %d Ctrl-C during the start lost or ended wrongly"
          % (len(faults), len(START_MOMENTS)))
    expect(not faults, "\n".join(faults))
    run, code, left = stopped_during_start(options, "main-job-stopped-before-the-watch", 1.0, slow=True)
    expect(code == 128 + signal.SIGINT, "Ctrl-C before the host watched for signals: scripts/run exited with %s"
           % code)
    fault = fault_after_ctrl_c(run, 1.0, code, left)
    expect(fault is None, fault)


def journey_main_job_failed_start(options):
    """A host that ends before its web API is announced gives scripts/run its exit code: 2 for an unknown option, 1 for
    a project it cannot read, 0 for --help, whose list of options the script shows. Each used to exit with 1."""
    run = HostRun(options, "main-job-failed-start", sample_project(options))
    script, log = script_root(run)
    env = run.environment()
    env["KORVEX_RUN_BUILD"] = os.path.dirname(log)
    for arguments, expected, shown in [(["--fast"], 2, "unknown option"), (["--help"], 0, "--open-web-interface"),
                                       (["--project", run.path("missing.json")], 1, "cannot read")]:
        ended = subprocess.run([script] + arguments, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               stdin=subprocess.DEVNULL, env=env, cwd=run.root, timeout=END_BOUND)
        output = ended.stdout.decode("utf-8", "replace")
        expect(ended.returncode == expected and shown in output,
               "scripts/run %s exited with %d, not %d:\n%s" % (" ".join(arguments), ended.returncode, expected, output))


JOURNEYS = {
    "main-job": journey_main_job,
    "main-job-stopped-during-start": journey_main_job_stopped_during_start,
    "main-job-failed-start": journey_main_job_failed_start,
}
