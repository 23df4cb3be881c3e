"""Debian's Chromium, headless, driven through its DevTools protocol on a pair of pipes
(--remote-debugging-pipe: JSON messages ended by a NUL byte, the browser reading fd 3 and writing fd 4).

One browser per run, with a new empty profile; each page opens in a tab of its own, whose console
messages, script errors and failed loads (with their CORS verdicts) are kept, so that a failed check
can say what the browser saw."""
import json
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

CHROMIUM = "/usr/bin/chromium"
# Without the background-networking flags Chromium reaches out to the network at start; this
# machine has none beyond loopback, and the tests want none.
FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--disable-default-apps", "--disable-extensions", "--no-default-browser-check", "--mute-audio",
         "--remote-debugging-pipe",
         # Shared memory in the temporary folder: a container's /dev/shm is often too small for it.
         "--disable-dev-shm-usage"]
START_BOUND = 90
CALL_BOUND = 60


class ChromiumUnavailable(Exception):
    """Chromium cannot start on this machine (not installed, or it ends or stays silent at start)."""


class BrowserFailure(Exception):
    pass


class Page:
    """One tab, attached with a session of its own."""

    def __init__(self, browser, target, session):
        self.browser = browser
        self.target = target
        self.session = session

    def call(self, method, params=None, bound=CALL_BOUND):
        return self.browser.call(method, params, self.session, bound)

    def evaluate(self, expression, bound):
        """The value of an expression, a promise's value when it is one."""
        answer = self.call("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                "returnByValue": True}, bound)
        if "exceptionDetails" in answer:
            details = answer["exceptionDetails"]
            raise BrowserFailure("the page's script failed: %s" % details.get("exception", {}).get(
                "description", details.get("text")))
        return answer["result"].get("value")

    def seen(self):
        """What the browser reported for this tab, one line each."""
        return self.browser.seen.get(self.session, [])


class Chromium:
    def __init__(self):
        # Under the system's temporary folder, which has a short path: the browser's own socket lies
        # within it, and a socket's path may not be longer than 107 bytes.
        self.folder = tempfile.mkdtemp(prefix="korvex-chromium-")
        self.process = None
        self.next_id = 0
        self.received = b""
        self.seen = {}
        self.requests = {}

    def start(self):
        if not os.access(CHROMIUM, os.X_OK):
            raise ChromiumUnavailable("%s is not installed (Debian's package chromium)" % CHROMIUM)
        to_browser = os.pipe()
        from_browser = os.pipe()
        self.stderr = open(os.path.join(self.folder, "stderr.log"), "wb")
        profile = os.path.join(self.folder, "profile")
        environment = {key: value for key, value in os.environ.items() if "proxy" not in key.lower()}
        environment.update({"HOME": self.folder, "TMPDIR": self.folder, "XDG_CONFIG_HOME": self.folder,
                            "XDG_CACHE_HOME": self.folder})

        def onto_three_and_four():
            reading, writing = os.dup(to_browser[0]), os.dup(from_browser[1])
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        try:
            self.process = subprocess.Popen([CHROMIUM] + FLAGS + ["--user-data-dir=" + profile, "about:blank"],
                                            stdin=subprocess.DEVNULL, stdout=self.stderr, stderr=self.stderr,
                                            env=environment, preexec_fn=onto_three_and_four, close_fds=False,
                                            start_new_session=True)
        finally:
            os.close(to_browser[0])
            os.close(from_browser[1])
        self.to_browser, self.from_browser = to_browser[1], from_browser[0]
        try:
            version = self.call("Browser.getVersion", bound=START_BOUND)
        except BrowserFailure as failure:
            raise ChromiumUnavailable("%s did not start: %s\n%s" % (CHROMIUM, failure, self.stderr_tail()))
        return version["product"]

    def stderr_tail(self):
        self.stderr.flush()
        with open(self.stderr.name, "rb") as source:
            return "\n".join(source.read().decode("utf-8", "replace").splitlines()[-15:])

    def call(self, method, params=None, session=None, bound=CALL_BOUND):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        try:
            os.write(self.to_browser, json.dumps(message).encode("utf-8") + b"\0")
        except OSError as error:
            raise BrowserFailure("Chromium took no more messages (%s)" % error)
        wanted = self.next_id
        answer = self.wait_for(lambda message: message.get("id") == wanted, "answer to " + method, bound)
        if "error" in answer:
            raise BrowserFailure("%s: %s" % (method, answer["error"].get("message")))
        return answer["result"]

    def wait_for(self, wanted, what, bound):
        """The first message that wanted takes; every other one is noted on the way."""
        deadline = time.monotonic() + bound
        while True:
            while b"\0" in self.received:
                text, self.received = self.received.split(b"\0", 1)
                message = json.loads(text)
                self.note(message)
                if wanted(message):
                    return message
            left = deadline - time.monotonic()
            ready = select.select([self.from_browser], [], [], max(left, 0))[0] if left > 0 else []
            if not ready:
                raise BrowserFailure("no %s within %d s" % (what, bound))
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise BrowserFailure("Chromium ended (%s) while waiting for %s" % (self.process.poll(), what))
            self.received += chunk

    def note(self, message):
        """Keeps what a tab reports that a failed check may need: console lines, script errors, failed loads."""
        lines = self.seen.setdefault(message.get("sessionId"), [])
        params = message.get("params", {})
        method = message.get("method")
        if method == "Network.requestWillBeSent":
            self.requests[params["requestId"]] = "%s %s" % (params["request"]["method"], params["request"]["url"])
        elif method == "Network.loadingFailed" and not params.get("canceled"):
            cors = params.get("corsErrorStatus")
            verdict = " (CORS: %s %s)" % (cors.get("corsError"), cors.get("failedParameter", "")) if cors else ""
            lines.append("load failed: %s: %s%s" % (self.requests.get(params["requestId"], "?"),
                                                   params.get("errorText"), verdict))
        elif method == "Log.entryAdded":
            entry = params["entry"]
            if entry["level"] in ("error", "warning"):
                lines.append("console %s: %s" % (entry["level"], entry["text"]))
        elif method == "Runtime.consoleAPICalled" and params["type"] in ("error", "warning"):
            texts = [str(argument.get("value", argument.get("description", ""))) for argument in params["args"]]
            lines.append("console.%s: %s" % (params["type"], " ".join(texts)))
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            lines.append("uncaught: %s" % details.get("exception", {}).get("description", details.get("text")))

    def open(self, url, bound):
        """A new tab that has loaded url, with its reports switched on before the first request."""
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, target, session)
        for domain in ["Runtime", "Log", "Network", "Page"]:
            page.call(domain + ".enable")
        navigation = page.call("Page.navigate", {"url": url}, bound)
        if navigation.get("errorText"):
            raise BrowserFailure("%s did not load: %s" % (url, navigation["errorText"]))
        self.wait_for(lambda message: message.get("method") == "Page.loadEventFired"
                      and message.get("sessionId") == session, "load of " + url, bound)
        return page

    def close(self, page):
        self.call("Target.closeTarget", {"targetId": page.target})

    def stop(self):
        """Ends the browser and every process it started (they share its session's process group)."""
        if self.process is None:
            return
        for end in [self.to_browser, self.from_browser]:
            try:
                os.close(end)
            except OSError:
                pass
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        except ProcessLookupError:
            pass
        # Helpers of the browser that outlived it still belong to its group.
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.stderr.close()
        self.process = None
        shutil.rmtree(self.folder, ignore_errors=True)
