"""Crashes and a second instance lose nothing. A file written for the user is, after a SIGKILL at any moment
of its writing, the old one or the new one, whole; a reader meanwhile gets one of them whole. Two hosts on the
same data folders keep each other's temporary files. The bridge's access token is not visible to another user.
A package that fails leaves nothing behind, and module names that would reach another file are refused."""
import json
import os
import pwd
import shutil
import signal
import stat
import subprocess
import sys
import threading
import time

from harness import (REQUEST_BOUND, HostRun, JourneyFailure, JourneySkipped, expect, post_package,
                     sample_project)

MODULE_SIZE = 16 * 1024 * 1024
MODULE = "addon_data?type=file&module=big.bin"

# Run as another user: looks for the token (read from standard input) in every process's command line and
# environment it can read, and says whether it saw the bridge's command line at all.
TOKEN_PROBE = r"""
import os, sys
token = sys.stdin.read().strip().encode()
seen = False
for pid in os.listdir("/proc"):
    if not pid.isdigit():
        continue
    for name in ("cmdline", "environ"):
        try:
            with open("/proc/%s/%s" % (pid, name), "rb") as source:
                data = source.read()
        except OSError:
            continue
        if name == "cmdline" and b"port=[" in data and b"pid=[" in data:
            seen = True
        if token in data:
            print("FOUND in /proc/%s/%s" % (pid, name))
print("bridge-seen" if seen else "bridge-unseen")
"""


def find_file(folder, name):
    for parent, _, files in os.walk(folder):
        if name in files:
            return os.path.join(parent, name)
    raise JourneyFailure("no file %s under %s" % (name, folder))


def read_bytes(path):
    with open(path, "rb") as source:
        return source.read()


def kill_when(run, changed):
    """SIGKILL the host the moment `changed()` is true (or when it has ended by itself); true when it was seen."""
    deadline = time.monotonic() + REQUEST_BOUND
    while time.monotonic() < deadline:
        ended = run.process.poll() is not None
        if changed():
            run.kill()
            return True
        if ended:
            break
    run.kill()
    return False


def file_changing(path, names):
    """A test that is true once the file at the path is no longer the one it is now (its size or inode), or once
    a file whose name starts with one of `names` appears beside it: a write of it has begun."""
    folder = os.path.dirname(path)
    before = os.stat(path)
    present = {entry for entry in os.listdir(folder) if entry.startswith(names)}

    def changed():
        try:
            now = os.stat(path)
        except FileNotFoundError:
            return True
        if now.st_size != before.st_size or now.st_ino != before.st_ino:
            return True
        return any(entry.startswith(names) and entry not in present for entry in os.listdir(folder))
    return changed


def restart(run):
    run.stdout.close()
    run.stderr.close()
    run.start()


def post_ignoring_the_end(run, route, body):
    """A POST whose connection the host's end may cut."""
    try:
        run.post(route, body)
    except OSError:
        pass


def journey_token_private(options):
    """Another user of the machine cannot find the bridge's access token in any process's command line or
    environment."""
    if os.geteuid() != 0:
        raise JourneySkipped("running a probe as another user needs root")
    if shutil.which("setpriv") is None:
        raise JourneySkipped("setpriv is not installed")
    try:
        nobody = pwd.getpwnam("nobody")
    except KeyError:
        raise JourneySkipped("there is no user nobody")
    run = HostRun(options, "token-private", sample_project(options))
    run.start()
    expect(run.get("info").status == 200, "the token is admitted")
    probe = subprocess.run(["setpriv", "--reuid=%d" % nobody.pw_uid, "--regid=%d" % nobody.pw_gid,
                            "--clear-groups", sys.executable, "-c", TOKEN_PROBE],
                           input=run.token.encode(), capture_output=True, timeout=REQUEST_BOUND, cwd="/")
    output = probe.stdout.decode("utf-8", "replace")
    expect(probe.returncode == 0, "the probe ran as nobody: %s" % probe.stderr.decode("utf-8", "replace"))
    if "bridge-unseen" in output:
        raise JourneySkipped("other users' processes are hidden here (/proc hidepid)")
    expect("FOUND" not in output, "user nobody found the access token: %s" % output.strip())
    run.stop()


def journey_module_write_kill(options):
    """addon_data: a reader during writes gets a module whole; a SIGKILL during a write leaves the old or the new
    module whole, a host started again on the same folders serves it, and its next write clears what the killed
    write left beside it."""
    run = HostRun(options, "module-write-kill", sample_project(options))
    run.start()
    old, new = b"o" * MODULE_SIZE, b"n" * MODULE_SIZE
    expect(run.post(MODULE, old).status == 200, "the first write")
    path = find_file(run.path("data"), "big.bin")

    torn = []
    done = threading.Event()

    def read_meanwhile():
        while not done.is_set():
            answer = run.get(MODULE)
            if answer.status != 200 or answer.body not in (old, new):
                torn.append("%d with %d bytes" % (answer.status, len(answer.body)))
    reader = threading.Thread(target=read_meanwhile)
    reader.start()
    try:
        for content in (new, old, new):
            expect(run.post(MODULE, content).status == 200, "a write")
    finally:
        done.set()
        reader.join()
    expect(not torn, "a reader during a write got a part of the module: %s" % ", ".join(torn[:5]))

    before = read_bytes(path)
    writer = threading.Thread(target=post_ignoring_the_end, args=(run, MODULE, old))
    writer.start()
    kill_when(run, file_changing(path, ("big.bin",)))
    writer.join()
    after = read_bytes(path)
    expect(after in (before, old), "after a SIGKILL during the write the module holds %d bytes, neither the old "
           "nor the new one whole" % len(after))

    restart(run)
    answer = run.get(MODULE)
    expect(answer.status == 200 and answer.body == after, "the host started again serves the module whole")
    expect(run.post(MODULE, new).status == 200, "a write after the start")
    left = [name for name in os.listdir(os.path.dirname(path)) if name != "big.bin"]
    expect(not left, "the killed write's temporary file stays beside the module: %s" % left)
    run.stop()


def journey_dump_kill(options):
    """korvex-host --dump-to: a SIGKILL while it writes the dump at its end leaves the previous dump whole."""
    project = sample_project(options)
    # A large dump takes long enough to write that the kill lands inside it.
    project["elements"][0].setdefault("userData", []).append(
        {"owner": [7, 7], "version": 1, "platformSign": 22359, "flags": 0, "text": "x" * (8 * 1024 * 1024)})
    run = HostRun(options, "dump-kill", project)
    run.start()
    first = run.stop()
    previous = read_bytes(run.dump_file)

    restart(run)
    changed = file_changing(run.dump_file, ("dump.json",))
    run.process.send_signal(signal.SIGTERM)
    expect(kill_when(run, changed), "the host wrote no dump")
    after = read_bytes(run.dump_file)
    try:
        dumped = json.loads(after.decode("utf-8"))
    except ValueError:
        raise JourneyFailure("a SIGKILL while the dump was written left %d bytes of it (%d before)"
                             % (len(after), len(previous)))
    expect(len(dumped["elements"]) == len(first["elements"]), "the dump left is a whole project")


def instance_folder(shared, pid):
    """The temporary folder of the host with that process id, or the shared one when it has none of its own."""
    for name in sorted(os.listdir(shared)):
        if name.startswith("%d-" % pid) and os.path.isdir(os.path.join(shared, name)):
            return os.path.join(shared, name)
    return shared


def journey_second_instance(options):
    """Two hosts on the same data folders: each writes a log file of its own; the end of one leaves the other's
    temporary files; a host started after one was killed clears what the killed one left."""
    first = HostRun(options, "second-instance", sample_project(options))
    # Every message is logged, so that both hosts write log files at once.
    config = first.path("data", "Korvex", "KorvexTools", pwd.getpwuid(os.geteuid()).pw_name, "config.ini")
    os.makedirs(os.path.dirname(config))
    with open(config, "w") as out:
        out.write("[KorvexTools]\nfileLog=2\n")
    first.start()
    second = HostRun.beside(first, "second-")
    second.start()
    expect(first.get("info").status == 200 and second.get("info").status == 200, "both hosts serve")
    hosts = [first.process.pid, second.process.pid]
    shared = first.path("data", "Korvex", "Temp")
    own = instance_folder(shared, first.process.pid)
    marker = os.path.join(own, "downloaded-by-the-first.zip")
    with open(marker, "wb") as out:
        out.write(b"a download the first host still works with")

    second.stop()
    expect(os.path.exists(marker), "the second host's end removed the first host's temporary files")
    expect(first.get("info").status == 200, "the first host still serves")
    logs = [name for folder, _, files in os.walk(first.path("data", "Korvex")) for name in files
            if name.endswith(".log") and "Logs" in folder]
    for pid in hosts:
        expect(any(name.endswith("_%d.log" % pid) for name in logs),
               "host %d has no log file of its own, two hosts write one: %s" % (pid, logs))

    first.kill()
    third = HostRun.beside(first, "third-")
    third.start()
    expect(not os.path.exists(marker), "the files of a killed host stay after the next start")
    third.stop()


def journey_failed_package(options):
    """A package whose processing fails leaves neither its body nor its copy in the temporary folder; the answer
    is 200 with the processing's text."""
    run = HostRun(options, "failed-package", sample_project(options))
    run.start()
    junk = os.urandom(4 * 1024 * 1024)
    answer = post_package(run, "junk.bin", junk)
    expect(answer.status == 200 and answer.body, "processing that fails answers 200 with its text: %r" % answer)
    answer = post_package(run, "junk.zip", junk)
    expect(answer.status in (200, 500), "a zip that cannot be unpacked: %r" % answer)
    run.settle()
    temp = run.path("data", "Korvex", "Temp")
    left = [os.path.join(folder, name) for folder, _, files in os.walk(temp) for name in files]
    expect(not left, "failed packages left %s" % left)
    run.stop()


def journey_module_names(options):
    """Module names with a NUL, control characters or more characters than a file name may have are refused
    with 400 and reach no file."""
    run = HostRun(options, "module-names", sample_project(options))
    run.start()
    for module, what in [("x%00y", "a NUL"), ("x%0ay", "a line feed"), ("x%09y", "a tab"), ("x%1by", "an escape"),
                         ("x%7fy", "a delete"), ("a" * 300, "300 characters")]:
        for route in ["addon_data?type=file&module=", "project_data?type=file&module="]:
            for method in ["GET", "POST"]:
                answer = run.request(method, route + module, body=b"data" if method == "POST" else None)
                expect(answer.status == 400, "%s %s with %s: %r" % (method, route, what, answer))
    expect(run.get("addon_data?type=file&module=x").body == b"", "the name cut at its NUL reached the file x")
    expect(run.post("addon_data?type=file&module=notes.txt", "kept").status == 200, "a plain name is written")
    expect(run.get("addon_data?type=file&module=notes.txt").body == b"kept", "and read back")
    run.stop()


# The name of the lock that the web API's start takes (the port lock).
PORT_LOCK = "KXNetworkUseGuard"


def private_to(path, uid):
    """Whether the path is a folder of that user (not a link) that no one else may write to."""
    status = os.lstat(path)
    return stat.S_ISDIR(status.st_mode) and status.st_uid == uid and status.st_mode & 0o022 == 0


def own_locks_in_tmp(uid):
    """Lock files of that user lying in the shared /tmp itself (removed: the journey leaves nothing there)."""
    found = []
    for name in (PORT_LOCK, "Global_Korvex.Plugin.Update"):
        path = os.path.join("/tmp", name)
        if os.path.lexists(path) and os.lstat(path).st_uid == uid:
            found.append(path)
            os.unlink(path)
    return found


def folder_closed_to_others(path):
    """The first folder on the way to `path` that a user outside its owner and group cannot pass through, or
    None (the host run as another user is started from the build, and loads its libraries from there)."""
    folder = os.path.dirname(os.path.abspath(path))
    while True:
        if not os.stat(folder).st_mode & stat.S_IXOTH:
            return folder
        parent = os.path.dirname(folder)
        if parent == folder:
            return None
        folder = parent


def skip_unless_other_users_can_run(options, why):
    """Skips the journey where the host cannot be run as another user: `why` says what needs it when not root, and a
    folder closed to others on the way to the build is named."""
    if os.geteuid() != 0:
        raise JourneySkipped(why)
    for program in (options.host, options.addons):
        closed = folder_closed_to_others(program)
        if closed:
            raise JourneySkipped("another user cannot reach the build: the folder %s is closed to others" % closed)


def journey_planted_lock_folder(options):
    """Without XDG_RUNTIME_DIR, another user has made /tmp/korvex-<uid> first: the web API starts all the same, and
    its lock lies in a folder of the host's own user that no one else may write to, never in the shared /tmp."""
    skip_unless_other_users_can_run(options, "running the host as another user needs root")
    # A user of its own, so that no other run on this machine shares its folders.
    uid = 2000000000 + os.getpid() % 100000
    planted = "/tmp/korvex-%d" % uid
    if os.path.lexists(planted):
        raise JourneySkipped("%s exists already" % planted)
    run = HostRun(options, "planted-lock-folder", sample_project(options))
    os.mkdir(planted)
    try:
        os.chmod(planted, 0o777)  # root's, though open to all
        for folder, folders, files in os.walk(run.root):
            for name in [folder] + [os.path.join(folder, entry) for entry in folders + files]:
                os.lchown(name, uid, uid)

        def as_the_user():
            os.setgroups([])
            os.setgid(uid)
            os.setuid(uid)

        run.start(preexec=as_the_user, environment={"XDG_RUNTIME_DIR": None})
        expect(run.get("info").status == 200, "the web API serves")
        locks = [os.path.join(folder, PORT_LOCK) for folder, _, files in os.walk(run.root) if PORT_LOCK in files]
        in_tmp = own_locks_in_tmp(uid)
        expect(not in_tmp, "the host's locks lie in the shared /tmp: %s" % in_tmp)
        expect(not os.listdir(planted), "the host used the planted folder: %s" % os.listdir(planted))
        expect(len(locks) == 1, "one port lock of the host's own: %s" % locks)
        expect(private_to(os.path.dirname(locks[0]), uid),
               "the folder of the lock %s is the user's alone" % locks[0])
        run.stop()
    finally:
        own_locks_in_tmp(uid)
        shutil.rmtree(planted, ignore_errors=True)


JOURNEYS = {
    "token-private": journey_token_private,
    "module-write-kill": journey_module_write_kill,
    "dump-kill": journey_dump_kill,
    "second-instance": journey_second_instance,
    "failed-package": journey_failed_package,
    "module-names": journey_module_names,
    "planted-lock-folder": journey_planted_lock_folder,
}
