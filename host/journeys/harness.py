"""What the journeys share: korvex-host with both add-ons in a folder of its own (HostRun), driven
over HTTP from this process, and the small helpers the journeys use to check what it answered
and what it left in the project it dumped."""
import argparse
import http.client
import io
import json
import os
import pwd
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

# Bounds of the waits; generous, as the host runs under the sanitizers.
START_BOUND = 240
REQUEST_BOUND = 180
END_BOUND = 240

ACCESS_LINE = re.compile(r"Korvex Tools web API: http://127\.0\.0\.1:(\d+)/ - access token ([A-Za-z0-9]+),")
TOKEN_HEADER = "X-Korvex-Access-Token"
BASE_OWNER = [1263489624, 2]  # the base add-on's module id: it keeps the user data

# What a run's folder holds besides the add-on's folders (data, home, tmp).
RUN_FILES = ("data", "home", "tmp", "runtime", "bin", "addons", "project.json", "dump.json", "stdout.log",
             "stderr.log", "bridge.log", "opened.log")

# The sample project's elements the journeys use.
WALLS = ["6F0E6A31-0D83-4C51-9E3B-1A0C5E6A000%d" % n for n in range(1, 5)]
SLABS = ["6F0E6A31-0D83-4C51-9E3B-1A0C5E6A0010", "6F0E6A31-0D83-4C51-9E3B-1A0C5E6A0011"]
WINDOW = "6F0E6A31-0D83-4C51-9E3B-1A0C5E6A0020"
ZONE = "6F0E6A31-0D83-4C51-9E3B-1A0C5E6A0030"


# The exit code of a journey that cannot run on this machine; CTest counts it as skipped.
SKIPPED = 77


class JourneyFailure(Exception):
    pass


class JourneySkipped(Exception):
    """The journey cannot run on this machine; the text says why."""


def expect(condition, message):
    if not condition:
        raise JourneyFailure(message)


def same_id(a, b):
    """GUID texts compare without braces and case."""
    return str(a).strip("{}").upper() == str(b).strip("{}").upper()


class Answer:
    def __init__(self, status, headers, body, reason=""):
        self.status = status
        self.headers = headers
        self.body = body
        self.reason = reason

    def json(self):
        try:
            return json.loads(self.body.decode("utf-8"))
        except ValueError as error:
            raise JourneyFailure("not JSON (%s): %r" % (error, self.body[:300]))

    def __repr__(self):
        return "%d %s %r" % (self.status, self.reason, self.body[:400])


class HostRun:
    """korvex-host with both add-ons in a folder of its own, until stopped."""

    # Every run of this process, for the report and the clean-up at the end.
    made = []

    # A run's own output files; a second host on the same folders names them with a prefix.
    OUTPUTS = ("stdout.log", "stderr.log", "bridge.log", "dump.json")

    def __init__(self, options, name, project):
        HostRun.made.append(self)
        self.options = options
        self.prefix = ""
        self.root = tempfile.mkdtemp(prefix="korvex-journey-%s-" % name)
        self.addons = os.path.join(self.root, "addons")
        os.makedirs(self.addons)
        # The add-ons' module folder: the add-ons, the bridge stand-in and the
        # resource folders, linked from the build.
        for entry in ["KorvexTools.apx", "KorvexBase.apx", "Korvex Tools.exe", "ETICS", "Graphics"]:
            source = os.path.join(options.addons, entry)
            if os.path.exists(source):
                os.symlink(source, os.path.join(self.addons, entry))
        # The strings database beside the add-ons, as the host in the build's folder finds it; copied, since the
        # add-ons add the keys it lacks.
        for entry in ["korvextools_loc.db", "loc.db"]:
            source = os.path.join(options.addons, entry)
            if os.path.exists(source):
                shutil.copyfile(source, os.path.join(self.addons, entry))
        for folder in ["data", "home", "tmp", "runtime", "bin"]:
            os.makedirs(os.path.join(self.root, folder), mode=0o700)
        # Files and web pages the add-ons open go to this stand-in, which only records them.
        opener = self.path("bin", "xdg-open")
        with open(opener, "w") as out:
            out.write('#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\n' % self.path("opened.log"))
        os.chmod(opener, 0o755)
        self.project_file = self.path("project.json")
        with open(self.project_file, "w") as out:
            json.dump(project, out, indent=1)
        self.dump_file = self.path("dump.json")
        self.process = None
        self.port = None
        self.token = None

    @classmethod
    def beside(cls, first, prefix):
        """A second host on the first one's folders (data, home, temporary files) and project, with output
        files of its own (named with the prefix)."""
        run = cls.__new__(cls)
        HostRun.made.append(run)
        run.__dict__.update(options=first.options, prefix=prefix, root=first.root, addons=first.addons,
                            project_file=first.project_file, process=None, port=None, token=None)
        run.dump_file = run.path(prefix + "dump.json")
        return run

    def path(self, *parts):
        if len(parts) == 1 and parts[0] in HostRun.OUTPUTS:
            parts = (self.prefix + parts[0],)
        return os.path.join(self.root, *parts)

    def environment(self):
        env = dict(os.environ)
        env.update({
            "KORVEX_PROGRAMDATA": self.path("data"),
            "HOME": self.path("home"),
            "XDG_DATA_HOME": self.path("home", "share"),
            "XDG_CONFIG_HOME": self.path("home", "config"),
            "XDG_CACHE_HOME": self.path("home", "cache"),
            "XDG_RUNTIME_DIR": self.path("runtime"),
            "TMPDIR": self.path("tmp"),
            "KORVEX_BRIDGE_STANDIN_RECORD": self.path("bridge.log"),
            "LC_ALL": "C.UTF-8",
            "TZ": "UTC",
            "PATH": self.path("bin") + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
        })
        env.pop("http_proxy", None)
        env.pop("https_proxy", None)
        return env

    def command(self):
        """The host's command line before a launch's extra arguments."""
        return [self.options.host, "--addons", self.addons, "--project", self.project_file, "--open-web-interface",
                "--dump-to", self.dump_file]

    def launch(self, extra=(), preexec=None, environment=None):
        """Starts the host and returns at once; `preexec` runs in the child before the host does, `environment`
        changes the host's environment (a value None removes the variable)."""
        command = self.command() + list(extra)
        self.stdout = open(self.path("stdout.log"), "wb")
        self.stderr = open(self.path("stderr.log"), "wb")
        env = self.environment()
        for name, value in (environment or {}).items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        self.process = subprocess.Popen(command, stdout=self.stdout, stderr=self.stderr, stdin=subprocess.DEVNULL,
                                        env=env, cwd=self.root, preexec_fn=preexec)

    def start(self, extra=(), preexec=None, environment=None, bound=START_BOUND):
        """Starts the host (as launch does) and waits until the bridge stand-in has announced the web API; fails when
        it is not announced within `bound` seconds."""
        self.launch(extra, preexec, environment)
        deadline = time.monotonic() + bound
        while time.monotonic() < deadline:
            found = ACCESS_LINE.search(self.read("stdout.log"))
            if found:
                self.port, self.token = int(found.group(1)), found.group(2)
                return
            if self.process.poll() is not None:
                raise JourneyFailure("korvex-host ended (%d) before the web API was announced" % self.process.returncode)
            time.sleep(0.2)
        raise JourneyFailure("the bridge stand-in announced no web API within %d s" % bound)

    def read(self, name):
        try:
            with open(self.path(name), "rb") as source:
                return source.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return ""

    def request(self, method, route, body=None, headers=None, token=True):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=REQUEST_BOUND)
        sent = dict(headers or {})
        if token:
            sent[TOKEN_HEADER] = self.token
        if isinstance(body, str):
            body = body.encode("utf-8")
        try:
            connection.request(method, "/" + route, body=body, headers=sent)
            response = connection.getresponse()
            return Answer(response.status, dict(response.getheaders()), response.read(), response.reason)
        finally:
            connection.close()

    def get(self, route, **kwargs):
        return self.request("GET", route, **kwargs)

    def post(self, route, body, **kwargs):
        return self.request("POST", route, body=body, **kwargs)

    def post_json(self, route, value):
        return self.post(route, json.dumps(value), headers={"Content-Type": "application/json"})

    def raw(self, data, read_answer=True):
        """Bytes on a connection of their own; the status line's code, 0 when the server closed without one."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=REQUEST_BOUND) as connection:
            connection.sendall(data)
            if not read_answer:
                return 0
            received = receive_until(connection, b"\r\n")
        found = re.match(rb"HTTP/1\.[01] (\d{3})", received)
        return int(found.group(1)) if found else 0

    def settle(self):
        """Waits for what the add-on queued on the host's main thread (placements after a package's answer):
        a request that runs there is served after it."""
        expect(self.get("element/wall").status == 200, "a request on the main thread after the queued work")

    def stop(self):
        """Ends the host as Ctrl-C would; checks its exit and its report; answers the dumped project."""
        self.process.send_signal(signal.SIGTERM)
        try:
            code = self.process.wait(timeout=END_BOUND)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise JourneyFailure("korvex-host did not end within %d s of SIGTERM" % END_BOUND)
        self.stdout.close()
        self.stderr.close()
        report = self.read("stderr.log")
        off_main = [line for line in report.splitlines() if "host call off the main thread" in line]
        expect(not off_main, "host calls off the main thread:\n" + "\n".join(off_main))
        expect("Sanitizer" not in report and "runtime error:" not in report, "a sanitizer report")
        expect(code == 0, "korvex-host exited with %d" % code)
        with open(self.dump_file) as source:
            return json.load(source)

    def undo_steps(self):
        return [line.split("undo step: ", 1)[1] for line in self.read("stderr.log").splitlines()
                if "korvex-host: undo step: " in line]

    def bridge_events(self):
        return [line.split(" event ", 1)[1] for line in self.read("bridge.log").splitlines() if " event " in line]

    def files_outside(self, *kept):
        """Files under the run's folder that lie outside the given folders (relative to the root)."""
        found = []
        for folder, _, files in os.walk(self.root):
            for name in files:
                relative = os.path.relpath(os.path.join(folder, name), self.root)
                if not any(relative == k or relative.startswith(k + os.sep) for k in kept):
                    found.append(relative)
        return found

    def kill(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def receive_until(connection, marker):
    """What arrives on the socket until the marker has come or the peer has closed."""
    received = b""
    while marker not in received:
        chunk = connection.recv(65536)
        if not chunk:
            break
        received += chunk
    return received


def sample_project(options):
    with open(options.sample) as source:
        return json.load(source)


def elements_of(dump, kind):
    return [element for element in dump["elements"] if element["kind"] == kind]


def element_by_id(dump, guid):
    for element in dump["elements"]:
        if same_id(element.get("guid", ""), guid):
            return element
    raise JourneyFailure("no element %s in the dump" % guid)


def base_user_data(item):
    """The text the base add-on keeps in an element's or attribute's user data; empty without."""
    for data in item.get("userData", []):
        if data.get("owner") == BASE_OWNER:
            return data.get("text", "")
    return ""


def zip_bytes(members):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in members:
            archive.writestr(name, data)
    return buffer.getvalue()


def post_package(run, name, data):
    """A package as the web interface posts a download to "process"; a busy route is asked again."""
    headers = {"Content-Type": "application/zip", "Content-Disposition": 'attachment; filename="%s"' % name}
    deadline = time.monotonic() + REQUEST_BOUND
    while True:
        answer = run.post("process", data, headers=headers)
        if answer.status != 400 or time.monotonic() > deadline:
            return answer
        time.sleep(0.2)


def plugin_services_at(run, url=None):
    """Points the tools add-on's services at `url`, or else at a port of this machine where nothing listens (closed
    with the journey), so that its plug-in update runs and downloads ask nobody else."""
    if url is None:
        closed = socket.socket()
        closed.bind(("127.0.0.1", 0))
        AT_END.append(closed.close)
        url = "http://127.0.0.1:%d/" % closed.getsockname()[1]
    config = run.path("data", "Korvex", "KorvexTools", pwd.getpwuid(os.geteuid()).pw_name, "config.ini")
    os.makedirs(os.path.dirname(config), exist_ok=True)
    with open(config, "w") as out:
        out.write("[KorvexTools]\ndefault_web_server=%s\n" % url)


def wait_for(condition, what, bound=REQUEST_BOUND, interval=0.2):
    deadline = time.monotonic() + bound
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(interval)
    raise JourneyFailure("no %s within %d s" % (what, bound))


def runner_main(kind, journeys, description):
    """A runner's main: "--list" prints the journeys' names (for CTest), otherwise one journey runs."""
    if sys.argv[1:] == ["--list"]:
        print(";".join(sorted(journeys)))
        return 0
    options = journey_options(description, journeys)
    return run_journey(kind, options.journey, journeys[options.journey], options)


def journey_options(description, journeys):
    """The command line of a runner: where the build's host, add-ons and sample project are, and one journey."""
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", required=True)
    parser.add_argument("--addons", required=True)
    parser.add_argument("--sample", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--plugin-fixtures", help="the folder of the tests' plug-in libraries (fixture_*.so)")
    parser.add_argument("--keep", action="store_true", help="keep the run's folder")
    parser.add_argument("journey", choices=sorted(journeys))
    options = parser.parse_args()
    for name in ["host", "addons", "sample", "data", "plugin_fixtures"]:
        if getattr(options, name) is not None:
            setattr(options, name, os.path.abspath(getattr(options, name)))
    return options


# What a journey started besides its hosts (browsers, page servers), ended after it in reverse order.
AT_END = []


class LoopbackServer:
    """A server of the journey's own on 127.0.0.1 that the host reaches as a web server: each accepted
    connection goes to serve(connection), one after another or, with `threaded`, each on a thread of its own.
    It ends with the journey."""

    def __init__(self, threaded=False):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.threaded = threaded
        threading.Thread(target=self.accept, daemon=True).start()
        AT_END.append(self.stop)

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def accept(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            if self.threaded:
                threading.Thread(target=self.serve, args=(connection,), daemon=True).start()
            else:
                self.serve(connection)

    def serve(self, connection):
        raise NotImplementedError

    def stop(self):
        self.listener.close()


def run_journey(kind, name, function, options):
    """Runs one journey; on a failure prints the end of each host's output; ends and removes what it started.
    Answers the exit code: 0 passed, 1 failed, SKIPPED."""
    failed = False
    try:
        function(options)
        print("%s %s: passed" % (kind, name))
        return 0
    except JourneySkipped as reason:
        print("%s %s: skipped: %s" % (kind, name, reason))
        return SKIPPED
    except (JourneyFailure, OSError, KeyError, IndexError, TypeError, ValueError) as failure:
        failed = True
        print("%s %s FAILED: %s: %s" % (kind, name, type(failure).__name__, failure))
        return 1
    finally:
        for end in reversed(AT_END):
            end()
        for run in HostRun.made:
            run.kill()
            if failed:
                print("---- %s: the end of korvex-host's output" % run.root)
                print("\n".join((run.read("stdout.log") + run.read("stderr.log")).splitlines()[-60:]))
            if not options.keep:
                shutil.rmtree(run.root, ignore_errors=True)
