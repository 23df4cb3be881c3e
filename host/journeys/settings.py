"""The user's settings through the web API. A change of language while the server's workers look texts up gives
each of them a whole text of the old or the new language, and the host ends without a fault or a leak. A
configuration change that cannot be saved (a full disk) is answered as an error and leaves the saved file whole."""
import os
import pwd
import resource
import signal
import socket
import sqlite3
import threading
import time

from harness import REQUEST_BOUND, HostRun, JourneyFailure, expect, sample_project

BUSY_KEY = "STR_DOWNLOAD_ALREADY_IN_PROGRESS"
BUSY_TEXTS = {"en": "A download is already in progress.", "cs": "Stahování již probíhá."}
LANGUAGES = [(1, "en-GB", "en", "English", 9, "en"), (2, "cs-CZ", "cs", "Čeština", 5, "cs-CZ")]


def write_strings_database(path):
    """The strings file beside the add-ons: English and Czech, with both texts of the busy answer."""
    connection = sqlite3.connect(path)
    with connection:
        connection.execute("CREATE TABLE language (id integer NOT NULL PRIMARY KEY AUTOINCREMENT, full_code TEXT, "
                           "short_code TEXT, display_name TEXT, windows_id integer, osx_id TEXT)")
        connection.execute("CREATE TABLE string (id integer NOT NULL PRIMARY KEY AUTOINCREMENT, key TEXT NOT NULL, "
                           "language integer, value TEXT NOT NULL, approved integer)")
        connection.executemany("INSERT INTO language VALUES (?, ?, ?, ?, ?, ?)", LANGUAGES)
        for language in LANGUAGES:
            connection.execute("INSERT INTO string (key, language, value, approved) VALUES (?, ?, ?, 1)",
                               (BUSY_KEY, language[0], BUSY_TEXTS[language[2]]))
    connection.close()


class HeldDownload:
    """A web server on 127.0.0.1 whose one file arrives only when released: the add-on's download stays under
    way, and the file routes answer that one is in progress, meanwhile."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.url = "http://127.0.0.1:%d/held.bin" % self.listener.getsockname()[1]
        self.requested = threading.Event()
        self.released = threading.Event()
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        self.listener.settimeout(REQUEST_BOUND)
        try:
            connection, _ = self.listener.accept()
        except OSError:
            return
        with connection:
            connection.recv(65536)
            self.requested.set()
            connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                               b"Content-Length: 8\r\nConnection: close\r\n\r\nheld")
            self.released.wait(REQUEST_BOUND)
            connection.sendall(b"back")

    def release(self):
        self.released.set()
        self.thread.join(REQUEST_BOUND)
        self.listener.close()


class BusyLookups:
    """A download held under way while clients have the server's workers look a text up over and over: the file
    routes' answer that a download is in progress. Each answer is kept as (time, status, text)."""

    def __init__(self, run, clients):
        self.held = HeldDownload()
        self.fetching = threading.Thread(target=lambda: run.get("download?url=" + self.held.url))
        self.fetching.start()
        expect(self.held.requested.wait(REQUEST_BOUND), "the download never got under way")
        self.answers = []
        self.running = threading.Event()
        self.running.set()
        self.clients = [threading.Thread(target=self.look_up, args=(run,)) for _ in range(clients)]
        for client in self.clients:
            client.start()

    def look_up(self, run):
        while self.running.is_set():
            answer = run.post("process", b"x")
            self.answers.append((time.monotonic(), answer.status, answer.body.decode("utf-8", "replace")))

    def stop(self):
        self.running.clear()
        for client in self.clients:
            client.join(REQUEST_BOUND)
        self.held.release()
        self.fetching.join(REQUEST_BOUND)


def journey_language_change_under_lookups(options):
    """The language changes over and over ("localization") while other clients have the server's workers look a
    text up (the file routes' answer that a download is under way): every answer holds that text whole, in the
    old or the new language, never the key's name in its place; the host ends cleanly."""
    run = HostRun(options, "language-change", sample_project(options))
    write_strings_database(run.path("addons", "korvextools_loc.db"))
    run.start()
    lookups = BusyLookups(run, 4)
    try:
        for change in range(40):
            language = "en" if change % 2 == 0 else "cs"
            answer = run.post("localization", language)
            expect(answer.status == 200, "change %d to %s: %r" % (change, language, answer))
    finally:
        lookups.stop()

    answers = [(status, text) for _, status, text in lookups.answers]
    expect(len(answers) > 40, "the clients were answered %d times only" % len(answers))
    wrong = [answer for answer in answers if answer != (400, BUSY_TEXTS["en"]) and answer != (400, BUSY_TEXTS["cs"])]
    expect(not wrong, "%d of %d answers were not the whole text of a language, for example %r"
           % (len(wrong), len(answers), wrong[:5]))
    expect({BUSY_TEXTS["en"], BUSY_TEXTS["cs"]} <= {body for _, body in answers}, "both languages answered")
    run.stop()


def configuration_file(run):
    """The tools add-on's configuration file in the run's data folder."""
    for folder, _, files in os.walk(run.path("data", "Korvex")):
        if "config.ini" in files and "KorvexTools" in folder:
            return os.path.join(folder, "config.ini")
    raise JourneyFailure("no configuration file of the tools add-on under %s" % run.path("data"))


def configuration_path(run):
    """Where the tools add-on keeps its configuration file, its folder made."""
    path = run.path("data", "Korvex", "KorvexTools", pwd.getpwuid(os.geteuid()).pw_name, "config.ini")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


def plant_configuration(run, lines):
    """Writes the tools add-on's configuration file before the host starts: its section and the lines; its path."""
    path = configuration_path(run)
    with open(path, "w") as out:
        out.write("[KorvexTools]\n" + "".join(line + "\n" for line in lines))
    return path


def read_bytes(path):
    with open(path, "rb") as source:
        return source.read()


def limit_file_size(run, size):
    """Lets the host write no file beyond `size` bytes from now on, as a full disk would: a write past it fails
    (EFBIG, the host ignores SIGXFSZ). None lifts the limit. Only the soft limit moves, which needs no privilege."""
    _, hard = resource.prlimit(run.process.pid, resource.RLIMIT_FSIZE)
    resource.prlimit(run.process.pid, resource.RLIMIT_FSIZE, (hard if size is None else size, hard))


def journey_config_full_disk(options):
    """POST "config" on a disk that takes no more data: the answer is the error 500 "Unable to modify config file",
    the saved file is the one before, whole, with nothing beside it, and the configuration the web API shows is
    the saved one. Once the disk takes data again the same change is saved and answered 200."""
    run = HostRun(options, "config-full-disk", sample_project(options))
    # A write past the limit fails with EFBIG instead of ending the host.
    run.start(preexec=lambda: signal.signal(signal.SIGXFSZ, signal.SIG_IGN))
    expect(run.post_json("config", {"proxyBypass": "localhost"}).status == 200, "a first change is saved")
    path = configuration_file(run)
    before = read_bytes(path)
    expect(b"proxybypass=localhost" in before, "the first change is in the file: %r" % before)
    neighbours = sorted(os.listdir(os.path.dirname(path)))
    database = run.path("data", "materials.db")
    change = {"proxyBypass": "localhost;*.example.test", "ifcdb": database}

    limit_file_size(run, 16)
    try:
        answer = run.post_json("config", change)
    finally:
        limit_file_size(run, None)
    expect(answer.status == 500 and answer.reason == "Unable to modify config file",
           "a change that was not saved is answered as an error: %r %r" % (answer, answer.reason))
    expect(read_bytes(path) == before, "the saved file changed: %r" % read_bytes(path))
    expect(sorted(os.listdir(os.path.dirname(path))) == neighbours,
           "a failed write left files beside the configuration: %s" % os.listdir(os.path.dirname(path)))
    shown = run.get("config").json()
    expect(shown.get("proxybypass") == "localhost" and shown.get("ifcdb") != database,
           "the web API shows the saved configuration: %r" % shown)

    answer = run.post_json("config", change)
    expect(answer.status == 200, "the change is saved once the disk takes data: %r" % answer)
    after = read_bytes(path)
    expect(b"proxybypass=localhost;*.example.test" in after and ("ifcdb=" + database).encode() in after,
           "saved: %r" % after)
    run.stop()


JOURNEYS = {
    "language-change-under-lookups": journey_language_change_under_lookups,
    "config-full-disk": journey_config_full_disk,
}
