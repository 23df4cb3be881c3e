"""Locks and files that another process controls do not hold the host. A write of the configuration, the language,
an add-on module or a file beside the project waits a few seconds at most for the lock of its folder that another
process holds, and is then answered as a failed write with nothing changed; the host serves meanwhile and ends
promptly when told to. A FIFO in place of a module file is answered as unreadable at once. The add-on's data
folders are its user's alone, so that another user cannot take their locks in the first place."""
import json
import os
import stat
import subprocess
import sys
import threading
import time
import http.client

from crash_safety import skip_unless_other_users_can_run
from harness import TOKEN_HEADER, HostRun, JourneyFailure, expect, sample_project
from settings import write_strings_database
from stopping import timed_stop

# What a write may take while another process holds its folder's lock: the host's few seconds of waiting, with
# room for a loaded machine and the sanitizers. A write that is still waiting by WRITE_TIMEOUT has hung.
WRITE_BOUND = 20
WRITE_TIMEOUT = 40
# What another request may take meanwhile, and what a read of a FIFO module may take.
SERVE_BOUND = 15
# How long the host may take to end after SIGTERM while it waits for a lock.
STOP_BOUND = 15

# Holds an exclusive lock on the folder given as its argument (as another program, or another user, would) until its
# standard input closes; says "held" once it has the lock.
HOLDER = r"""
import fcntl, os, sys
descriptor = os.open(sys.argv[1], os.O_RDONLY | os.O_DIRECTORY)
fcntl.flock(descriptor, fcntl.LOCK_EX)
print("held", flush=True)
sys.stdin.read()
"""


class FolderLockHolder:
    """Another process that holds the lock of a folder while the `with` block runs."""

    def __init__(self, folder, preexec=None):
        self.folder = folder
        self.preexec = preexec

    def __enter__(self):
        self.process = subprocess.Popen([sys.executable, "-c", HOLDER, self.folder], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=self.preexec)
        line = self.process.stdout.readline()
        if line.strip() != b"held":
            self.release()
            raise JourneyFailure("the holder did not take the lock of %s: %r %r"
                                 % (self.folder, line, self.process.stderr.read()))
        return self

    def release(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()

    def __exit__(self, *exception):
        self.release()


def timed_request(run, method, route, body=None, timeout=WRITE_TIMEOUT):
    """The answer (status and reason, or what ended the connection) and the seconds it took."""
    started = time.monotonic()
    connection = http.client.HTTPConnection("127.0.0.1", run.port, timeout=timeout)
    try:
        connection.request(method, "/" + route, body=body, headers={TOKEN_HEADER: run.token})
        response = connection.getresponse()
        response.read()
        answer = (response.status, response.reason)
    except OSError as error:
        answer = (0, "%s: %s" % (type(error).__name__, error))
    finally:
        connection.close()
    return answer, time.monotonic() - started


class Pending:
    """A request on a thread of its own, whose answer and time are read once it is over."""

    def __init__(self, run, method, route, body=None):
        self.result = None
        self.thread = threading.Thread(target=self.send, args=(run, method, route, body), daemon=True)
        self.thread.start()

    def send(self, run, method, route, body):
        self.result = timed_request(run, method, route, body)

    def wait(self):
        self.thread.join(WRITE_TIMEOUT + 10)
        expect(self.result is not None, "the request has not ended")
        return self.result


def configuration_folder(run):
    for folder, _, files in os.walk(run.path("data", "Korvex")):
        if "config.ini" in files and "KorvexTools" in folder:
            return folder
    raise JourneyFailure("no configuration file of the tools add-on under %s" % run.path("data"))


def module_folder(run, module):
    """The add-on's folder of the user data folder, found by a module written there."""
    for folder, _, files in os.walk(run.path("data", "Korvex")):
        if module in files:
            return folder
    raise JourneyFailure("no module %s under %s" % (module, run.path("data")))


def folder_state(folder):
    """The names and bytes of the files in the folder, to tell that a refused write changed nothing."""
    state = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as source:
                state[name] = source.read()
    return state


def journey_locked_folders_refuse_writes(options):
    """Another process holds the lock of the folder a write goes to: the configuration's (POST config and
    localization), the add-on module's (addon_data) and the project's (project_data of type file). Each write is
    answered within a few seconds as the failed write it is, with nothing of its folder changed, and the host serves
    /info and an element read meanwhile. Once the lock is free the same write is stored."""
    run = HostRun(options, "locked-folders-refuse-writes", sample_project(options))
    # English and Czech, so that a change of the language is one.
    write_strings_database(run.path("addons", "korvextools_loc.db"))
    run.start()
    expect(run.post("addon_data?type=file&module=kept.txt", "kept").status == 200, "a first module is stored")
    expect(run.post("project_data?type=file&module=kept", "kept").status == 200, "a first project file is stored")
    expect(run.post("localization", "en").status == 200, "English to start with")
    cases = [
        ("config", configuration_folder(run), "config", json.dumps({"proxyBypass": "locked.example"}),
         "Unable to modify config file"),
        ("language", configuration_folder(run), "localization", "cs", "Unable to modify config file"),
        ("add-on module", module_folder(run, "kept.txt"), "addon_data?type=file&module=locked.txt", "locked",
         "Failed to write desired file data"),
        ("project file", run.root, "project_data?type=file&module=locked", "locked", "Failed to write file"),
    ]
    failures = []
    for name, folder, route, body, reason in cases:
        before = folder_state(folder)
        with FolderLockHolder(folder):
            write = Pending(run, "POST", route, body)
            (info, info_seconds) = timed_request(run, "GET", "info", timeout=SERVE_BOUND * 2)
            (answer, seconds) = write.wait()
            (element, element_seconds) = timed_request(run, "GET", "element/wall", timeout=SERVE_BOUND * 2)
            print("%s: the write answered %r after %.2f s; /info %r after %.2f s; an element read %r after %.2f s"
                  % (name, answer, seconds, info, info_seconds, element, element_seconds))
            if answer != (500, reason) or seconds >= WRITE_BOUND:
                failures.append("%s: a write to the locked folder is answered 500 %r within %d s, not %r after %.2f s"
                                % (name, reason, WRITE_BOUND, answer, seconds))
            if info[0] != 200 or info_seconds >= SERVE_BOUND:
                failures.append("%s: /info is answered meanwhile: %r after %.2f s" % (name, info, info_seconds))
            if element[0] != 200 or element_seconds >= SERVE_BOUND:
                failures.append("%s: an element read is answered: %r after %.2f s" % (name, element, element_seconds))
            if folder_state(folder) != before:
                failures.append("%s: the refused write changed its folder" % name)
        # Once the lock is free (and a write that waited for it is over), the same write is stored.
        (answer, _) = timed_request(run, "POST", route, body)
        if answer[0] != 200:
            failures.append("%s: the write is stored once the lock is free: %r" % (name, answer))
    expect(not failures, "\n".join(failures))
    run.stop()


def end_with_sigterm(run):
    """Sends the host SIGTERM and waits for its end, which must come within STOP_BOUND; answers the seconds it took."""
    seconds = timed_stop(run)
    print("the host ended %.2f s after SIGTERM" % seconds)
    expect(run.process.poll() is not None and seconds <= STOP_BOUND,
           "the host did not end within %d s of SIGTERM" % STOP_BOUND)
    return seconds


def journey_stop_while_folder_locked(options):
    """SIGTERM while the host's main thread waits for the lock of the project's folder, which another process holds
    (project_data of type file): the host ends within STOP_BOUND, and cleanly."""
    run = HostRun(options, "stop-while-folder-locked", sample_project(options))
    run.start()
    with FolderLockHolder(run.root):
        write = Pending(run, "POST", "project_data?type=file&module=locked", "locked")
        # The write waits now on the main thread; an element read, which needs that thread, waits behind it.
        time.sleep(1)
        expect(write.result is None, "the write waited for the lock: %r" % (write.result,))
        end_with_sigterm(run)
    run.stop()


def journey_fifo_module_unreadable(options):
    """A FIFO in place of a module file, beside the project (project_data of type file) and in the add-on's folder
    (addon_data): reading it is answered 500 "Desired file is not accessible" at once, and the host serves on."""
    run = HostRun(options, "fifo-module-unreadable", sample_project(options))
    run.start()
    expect(run.post("addon_data?type=file&module=kept.txt", "kept").status == 200, "a first module is stored")
    places = [
        ("beside the project", os.path.splitext(run.project_file)[0] + ".pipe", "project_data?type=file&module=pipe"),
        ("in the add-on's folder", os.path.join(module_folder(run, "kept.txt"), "pipe"),
         "addon_data?type=file&module=pipe"),
    ]
    failures = []
    for name, path, route in places:
        os.mkfifo(path)
        (answer, seconds) = timed_request(run, "GET", route, timeout=SERVE_BOUND * 2)
        if seconds >= SERVE_BOUND:
            release_reader(path)
        (element, element_seconds) = timed_request(run, "GET", "element/wall", timeout=SERVE_BOUND * 2)
        print("%s: %r after %.2f s; an element read %r after %.2f s" % (name, answer, seconds, element,
                                                                      element_seconds))
        if answer != (500, "Desired file is not accessible") or seconds >= SERVE_BOUND:
            failures.append("%s: a FIFO is answered as unreadable within %d s, not %r after %.2f s"
                            % (name, SERVE_BOUND, answer, seconds))
        if element[0] != 200 or element_seconds >= SERVE_BOUND:
            failures.append("%s: the host serves on: %r after %.2f s" % (name, element, element_seconds))
    expect(not failures, "\n".join(failures))
    expect(run.get("info").status == 200, "the host serves /info")
    run.stop()


def release_reader(path):
    """Lets a host that waits to read the FIFO go on: a writer opens it and closes it at once."""
    try:
        os.close(os.open(path, os.O_WRONLY | os.O_NONBLOCK))
    except OSError:
        pass  # nobody reads it


def private_to(path, uid):
    status = os.lstat(path)
    return stat.S_ISDIR(status.st_mode) and status.st_uid == uid and status.st_mode & 0o077 == 0


def journey_data_folders_private(options):
    """The host run as a user of its own under the usual umask (022), on a machine-wide data folder open to all
    (0755): the user data folder (the configuration's) and the add-on's folder in it are the user's alone (0700), so
    that a third user can neither open them nor take their locks. A user data folder that an earlier version left
    open to others is closed when the host starts."""
    skip_unless_other_users_can_run(options, "running the host as other users needs root")
    uid = 2000000000 + os.getpid() % 100000
    third = uid + 1
    run = HostRun(options, "data-folders-private", sample_project(options))
    for folder in (run.root, run.path("data")):
        os.chmod(folder, 0o755)
    for folder, folders, files in os.walk(run.root):
        for name in [folder] + [os.path.join(folder, entry) for entry in folders + files]:
            os.lchown(name, uid, uid)

    def as_user(user):
        def switch():
            os.umask(0o022)
            os.setgroups([])
            os.setgid(user)
            os.setuid(user)
        return switch

    def third_user_reaches(folder):
        """Whether a process of a third user can open the folder (and so take its lock)."""
        child = os.fork()
        if child == 0:
            try:
                os.setgroups([])
                os.setgid(third)
                os.setuid(third)
                os.close(os.open(folder, os.O_RDONLY))
                os._exit(0)
            except BaseException:
                os._exit(1)
        return os.waitpid(child, 0)[1] == 0

    run.start(preexec=as_user(uid))
    expect(run.post("addon_data?type=file&module=kept.txt", "kept").status == 200, "a module is stored")
    expect(run.post_json("config", {"proxyBypass": "private.example"}).status == 200, "a setting is stored")
    folders = [("the user data folder", configuration_folder(run)),
               ("the add-on's folder", module_folder(run, "kept.txt"))]
    for name, folder in folders:
        mode = os.lstat(folder).st_mode & 0o777
        print("%s %s: %o" % (name, folder, mode))
        expect(private_to(folder, uid), "%s is the user's alone: %s has mode %o" % (name, folder, mode))
        expect(not third_user_reaches(folder), "a third user opens %s" % folder)
    run.stop()

    # An earlier version left the user data folder open to others: the next start closes it.
    user_folder = configuration_folder(run)
    os.chmod(user_folder, 0o755)
    again = HostRun.beside(run, "again-")
    again.start(preexec=as_user(uid))
    mode = os.lstat(user_folder).st_mode & 0o777
    expect(private_to(user_folder, uid), "the next start closed the user data folder: mode %o" % mode)
    expect(not third_user_reaches(user_folder), "a third user opens %s after the next start" % user_folder)
    again.stop()


JOURNEYS = {
    "locked-folders-refuse-writes": journey_locked_folders_refuse_writes,
    "stop-while-folder-locked": journey_stop_while_folder_locked,
    "fifo-module-unreadable": journey_fifo_module_unreadable,
    "data-folders-private": journey_data_folders_private,
}
