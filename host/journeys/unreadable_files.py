"""Files of the data folder that are FIFOs hold nothing. A FIFO in place of the configuration file, the machine's
registry file or the system proxy settings is a file that cannot be read, answered at once as its reader answers an
unreadable file: the configuration is empty (the defaults), every registry key is absent, the environment's proxy
settings stand. The host starts as quickly as without them, serves, and ends promptly and cleanly.

The same holds for the files that libraries open by their names in the add-ons' folder: a FIFO in place of the strings
database or its journal is a database that cannot be opened (every text is its key), and a FIFO named as an add-on is
an add-on that cannot be loaded."""
import ctypes
import os
import signal
import subprocess
import sys
import time
import urllib.parse

from exit import await_end
from harness import HostRun, JourneyFailure, JourneySkipped, expect, sample_project
from local_locks import SERVE_BOUND, STOP_BOUND, end_with_sigterm, release_reader, timed_request
from outside_inputs import FileServer
from settings import configuration_path, read_bytes, write_strings_database

# How long the host may take to announce its web API: a start with the sanitizers on a loaded machine, far below
# the machine id's 35 s wait for the registry that a waiting read of registry.ini would cost twice. A start still
# waiting at START_TIMEOUT has hung.
START_BOUND = 25
START_TIMEOUT = 90
# The members of the configuration that an empty store shows: each the getter's default.
DEFAULT_MEMBERS = {"clientdownload", "ifcdb", "Korvex objects", "Korvex textures"}


def plant_fifo(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    os.mkfifo(path)
    return path


def timed_start(run):
    """Starts the host and answers the seconds until its web API was announced."""
    started = time.monotonic()
    run.start(bound=START_TIMEOUT)
    seconds = time.monotonic() - started
    print("the web API was announced %.2f s after the start" % seconds)
    return seconds


def timed_stop(run):
    """Ends the host with SIGTERM, checks a clean exit (run.stop) and answers the seconds the exit took."""
    seconds = end_with_sigterm(run)
    run.stop()
    return seconds


def expect_default_configuration(run):
    answer, seconds = timed_request(run, "GET", "config", timeout=SERVE_BOUND * 2)
    expect(answer[0] == 200 and seconds < SERVE_BOUND, "GET config: %r after %.2f s" % (answer, seconds))
    shown = run.get("config").json()
    expect(set(shown) == DEFAULT_MEMBERS and shown["clientdownload"] is True,
           "an unreadable configuration shows the defaults: %r" % shown)


def expect_configuration_saved(run, path):
    """POST config while the file cannot be read: it reads as empty, so the change is saved in a configuration file
    of its own, in place of the FIFO."""
    answer, seconds = timed_request(run, "POST", "config", body='{"proxyBypass": "localhost"}')
    print("POST config on a FIFO: %r after %.2f s" % (answer, seconds))
    if seconds >= SERVE_BOUND:
        release_reader(path)
    expect(answer[0] == 200 and seconds < SERVE_BOUND,
           "a change is saved within %d s, not %r after %.2f s" % (SERVE_BOUND, answer, seconds))
    expect(read_bytes(path) == b"[KorvexTools]\r\nproxybypass=localhost\r\n", "saved: %r" % read_bytes(path))
    expect(run.get("config").json().get("proxybypass") == "localhost", "the web API shows the saved change")


def journey_fifo_config_at_start(options):
    """A FIFO in place of the configuration file when the host starts: the host starts as usual, shows the default
    configuration, saves a change in a new file in the FIFO's place, and ends cleanly."""
    run = HostRun(options, "fifo-config-at-start", sample_project(options))
    path = plant_fifo(configuration_path(run))
    seconds = timed_start(run)
    expect(seconds < START_BOUND, "the host started within %d s, not %.2f s" % (START_BOUND, seconds))
    answer, seconds = timed_request(run, "GET", "info", timeout=SERVE_BOUND * 2)
    expect(answer[0] == 200 and seconds < SERVE_BOUND, "/info: %r after %.2f s" % (answer, seconds))
    expect_default_configuration(run)
    expect_configuration_saved(run, path)
    timed_stop(run)


def journey_fifo_config_mid_run(options):
    """The configuration file replaced by a FIFO while the host runs: a change through POST config is answered at
    once (and saved as on an unreadable file), /info is served meanwhile, and the host ends cleanly."""
    run = HostRun(options, "fifo-config-mid-run", sample_project(options))
    run.start()
    path = configuration_path(run)
    if os.path.exists(path):
        os.remove(path)
    plant_fifo(path)
    expect_configuration_saved(run, path)
    answer, seconds = timed_request(run, "GET", "info", timeout=SERVE_BOUND * 2)
    expect(answer[0] == 200 and seconds < SERVE_BOUND, "/info: %r after %.2f s" % (answer, seconds))
    timed_stop(run)


def journey_fifo_registry_at_start(options):
    """A FIFO in place of the machine's registry file: every key reads as absent at once, so the machine id is made
    without its waits and the host starts as usual."""
    run = HostRun(options, "fifo-registry-at-start", sample_project(options))
    plant_fifo(run.path("data", "registry.ini"))
    seconds = timed_start(run)
    expect(seconds < START_BOUND, "the host started within %d s, not %.2f s" % (START_BOUND, seconds))
    expect(run.get("info").status == 200, "the host serves /info")
    timed_stop(run)


def journey_fifo_system_proxy(options):
    """A FIFO in place of the system proxy settings: the environment's settings stand, so a download from a server
    on 127.0.0.1 is served directly and at once, and the host ends promptly with exit code 0."""
    run = HostRun(options, "fifo-system-proxy", sample_project(options))
    plant_fifo(run.path("data", "Korvex", "system_proxy.ini"))
    timed_start(run)
    server = FileServer()
    route = "download?url=" + urllib.parse.quote(server.url("/plan.txt"), safe="")
    answer, seconds = timed_request(run, "GET", route, timeout=SERVE_BOUND * 2)
    print("a download: %r after %.2f s" % (answer, seconds))
    expect(answer[0] == 202 and seconds < SERVE_BOUND, "the download is served within %d s: %r after %.2f s"
           % (SERVE_BOUND, answer, seconds))
    expect(timed_stop(run) < STOP_BOUND, "the host ends promptly")


# prctl's request to drop a capability from the bounding set, and the capability to override file permissions.
PR_CAPBSET_DROP = 24
CAP_DAC_OVERRIDE = 1


def without_overriding_permissions():
    """Run in the host's process before it starts: root keeps every power but that of overriding a file's mode, so a
    file that its mode makes read-only cannot be opened for writing, as for any other user."""
    if os.geteuid() == 0 and ctypes.CDLL(None, use_errno=True).prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_CAPBSET_DROP)")


def skip_unless_unwritable(path):
    """Skips the journey where the host could open the file at `path` for writing all the same."""
    try:
        probe = subprocess.run([sys.executable, "-c", "import os, sys; os.open(sys.argv[1], os.O_RDWR | os.O_NONBLOCK)",
                                path], capture_output=True, preexec_fn=without_overriding_permissions)
    except subprocess.SubprocessError as error:
        raise JourneySkipped("the host cannot be kept from writing a read-only file: %s" % error)
    if probe.returncode == 0:
        raise JourneySkipped("the host could write %s all the same" % path)


def start_despite(run, preexec=None):
    """Starts the host, which announces its web API within START_BOUND; when it does not, it is told to stop and must
    end within STOP_BOUND with 0 all the same."""
    started = time.monotonic()
    try:
        run.start(preexec=preexec, bound=START_BOUND)
    except JourneyFailure as failure:
        signalled = time.monotonic()
        run.process.send_signal(signal.SIGTERM)
        code = await_end(run, STOP_BOUND)
        took = time.monotonic() - signalled
        print("%s; SIGTERM ended it after %.1f s with %s" % (failure, took, code))
        expect(code == 0, "%s, and SIGTERM did not end it with 0 within %d s (%s after %.1f s):\n%s"
               % (failure, STOP_BOUND, code, took, run.read("stderr.log")[-2000:]))
        return False
    print("the web API was announced %.2f s after the start" % (time.monotonic() - started))
    answer, seconds = timed_request(run, "GET", "info", timeout=SERVE_BOUND * 2)
    expect(answer[0] == 200 and seconds < SERVE_BOUND, "/info: %r after %.2f s" % (answer, seconds))
    timed_stop(run)
    return True


def strings_database(run):
    """The strings database the add-ons open in their folder (none of the build's is copied there)."""
    for name in ["korvextools_loc.db", "loc.db"]:
        if os.path.exists(os.path.join(run.addons, name)):
            os.remove(os.path.join(run.addons, name))
    return os.path.join(run.addons, "loc.db")


def journey_fifo_strings_database(options):
    """A FIFO in place of the strings database that the host may only read (an installation of another user): SQLite's
    read-write open fails and its read-only retry waited for a writer, so the add-ons never finished loading. The
    database cannot be opened now: the host starts and ends cleanly."""
    run = HostRun(options, "fifo-strings-database", sample_project(options))
    path = plant_fifo(strings_database(run))
    os.chmod(path, 0o444)
    skip_unless_unwritable(path)
    start_despite(run, preexec=without_overriding_permissions)


def journey_fifo_strings_journal(options):
    """A FIFO in place of the journal beside a regular strings database: SQLite's look at a journal left behind waited
    for a writer. The database cannot be read now: the host starts and ends cleanly."""
    run = HostRun(options, "fifo-strings-journal", sample_project(options))
    path = strings_database(run)
    write_strings_database(path)
    plant_fifo(path + "-journal")
    start_despite(run)


def journey_fifo_addon(options):
    """A FIFO named as an add-on in the add-ons' folder ("A0.apx", loaded first): the loader's open waited for a
    writer. It cannot be loaded now, the host says so, loads the others, starts and ends cleanly."""
    run = HostRun(options, "fifo-addon", sample_project(options))
    plant_fifo(os.path.join(run.addons, "A0.apx"))
    if start_despite(run):
        expect("A0.apx: cannot be opened: not a regular file" in run.read("stderr.log"),
               "the host names the add-on it could not load:\n" + run.read("stderr.log")[-2000:])


JOURNEYS = {
    "fifo-addon": journey_fifo_addon,
    "fifo-strings-database": journey_fifo_strings_database,
    "fifo-strings-journal": journey_fifo_strings_journal,
    "fifo-config-at-start": journey_fifo_config_at_start,
    "fifo-config-mid-run": journey_fifo_config_mid_run,
    "fifo-registry-at-start": journey_fifo_registry_at_start,
    "fifo-system-proxy": journey_fifo_system_proxy,
}
