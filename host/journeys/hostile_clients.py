"""Clients that a local web API behind a browser must withstand: many slow clients without a token, a flood of
refused requests, and client mistakes whose answers must not show the host's insides."""
import http.client
import math
import os
import re
import select
import socket
import threading
import time

from harness import REQUEST_BOUND, TOKEN_HEADER, WALLS, HostRun, expect, sample_project

# More than the server's 64 workers by far; KORVEX_JOURNEY_SLOW_CLIENTS raises it (1,000 for the figure).
SLOW_CLIENTS = int(os.environ.get("KORVEX_JOURNEY_SLOW_CLIENTS", "150"))
DRIP_SECONDS = 2
TOKEN_REQUESTS = 100
# The figure is 3,000 refused requests growing the data folder by at most 5 MB; the journey sends fewer
# (KORVEX_JOURNEY_REFUSED_REQUESTS) and allows a share of the 5 MB in proportion.
REFUSED_REQUESTS = int(os.environ.get("KORVEX_JOURNEY_REFUSED_REQUESTS", "1000"))
GROWTH_PER_3000 = 5 * 1024 * 1024
LONG_PATH = "/" + "p" * 60000
FLOOD_THREADS = 4
# A code address as a backtrace shows one.
ADDRESS = re.compile(r"0x[0-9A-Fa-f]{8,}")


class SlowClients:
    """Connections without a token that send a request head one header line every DRIP_SECONDS and never end it."""

    def __init__(self, port, count):
        self.sockets = []
        for number in range(count):
            connection = socket.create_connection(("127.0.0.1", port), timeout=REQUEST_BOUND)
            connection.sendall(b"GET /info HTTP/1.1\r\nHost: 127.0.0.1\r\n")
            self.sockets.append(connection)
        self.stopping = threading.Event()
        self.failure = None
        self.thread = threading.Thread(target=self.drip, daemon=True)
        self.thread.start()

    def drip(self):
        line = 0
        while not self.stopping.wait(DRIP_SECONDS):
            line += 1
            for connection in self.sockets:
                try:
                    connection.sendall(b"X-Drip-%d: 1\r\n" % line)
                except OSError as error:
                    self.failure = "a slow connection was closed by the host: %s" % error
                    return

    def answered(self):
        """How many slow connections have had an answer, or were closed, so far."""
        poller = select.poll()
        for connection in self.sockets:
            poller.register(connection, select.POLLIN)
        return len(poller.poll(0))

    def close(self):
        self.stopping.set()
        self.thread.join()
        for connection in self.sockets:
            connection.close()


def percentile(values, share):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(share * len(ordered)) - 1)]


def journey_slow_clients(options):
    """Slow clients without a token hold no worker: a token holder is served while their heads still come in."""
    run = HostRun(options, "slow-clients", sample_project(options))
    run.start()
    expect(run.get("info").status == 200, "the status route before")
    slow = SlowClients(run.port, SLOW_CLIENTS)
    try:
        # Time for the host to take every slow connection in; each has begun its head.
        time.sleep(DRIP_SECONDS)
        latencies = []
        for _ in range(TOKEN_REQUESTS):
            started = time.monotonic()
            answer = run.get("info")
            latencies.append(time.monotonic() - started)
            expect(answer.status == 200, "the token holder's request: %r" % answer)
            # Ordered, not timed: the slow heads are not done yet, so none may have had its answer.
            expect(slow.answered() == 0, "the token holder was served only after the slow connections were "
                   "answered (%.1f s)" % latencies[-1])
        expect(slow.failure is None, slow.failure)
        print("slow-clients: %d slow connections; the token holder's %d requests took p50 %.1f ms, p99 %.1f ms, "
              "max %.1f ms" % (SLOW_CLIENTS, TOKEN_REQUESTS, 1000 * percentile(latencies, 0.5),
                               1000 * percentile(latencies, 0.99), 1000 * max(latencies)))
    finally:
        slow.close()
    expect(run.get("info").status == 200, "the status route after")
    run.stop()


def folder_size(folder):
    total = 0
    for parent, _, files in os.walk(folder):
        for name in files:
            try:
                total += os.path.getsize(os.path.join(parent, name))
            except FileNotFoundError:
                pass
    return total


def log_lines(run):
    lines = []
    for parent, _, files in os.walk(run.path("data")):
        for name in files:
            if name.endswith(".log"):
                with open(os.path.join(parent, name), "rb") as source:
                    lines += source.read().decode("utf-8", "replace").replace("\r\n", "\n").split("\n")
    return lines


def refuse_many(run, count, statuses):
    """Sends `count` requests without a token for the long path on one kept-alive connection."""
    connection = http.client.HTTPConnection("127.0.0.1", run.port, timeout=REQUEST_BOUND)
    try:
        for _ in range(count):
            connection.request("GET", LONG_PATH)
            response = connection.getresponse()
            response.read()
            statuses.append(response.status)
    finally:
        connection.close()


def journey_log_flood(options):
    """Refused requests neither fill the disk through the log nor forge log entries."""
    run = HostRun(options, "log-flood", sample_project(options))
    run.start()
    forged = run.get("x%0d%0a12:00:00%20[%20Admit%20]%20FAKE%20admitted%0d%0a", token=False)
    expect(forged.status == 403, "a request without a token: %r" % forged)
    before = folder_size(run.path("data"))
    statuses = []
    share = REFUSED_REQUESTS // FLOOD_THREADS
    threads = [threading.Thread(target=refuse_many, args=(run, share, statuses)) for _ in range(FLOOD_THREADS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    expect(len(statuses) == share * FLOOD_THREADS and set(statuses) == {403},
           "every request without a token refused: %r" % sorted(set(statuses)))
    grown = folder_size(run.path("data")) - before
    allowed = GROWTH_PER_3000 * share * FLOOD_THREADS // 3000
    print("log-flood: %d refused requests with %d-character paths grew the data folder by %d bytes (allowed %d)"
          % (share * FLOOD_THREADS, len(LONG_PATH), grown, allowed))
    expect(grown <= allowed, "the data folder grew by %d bytes, more than %d" % (grown, allowed))

    lines = log_lines(run)
    forged_lines = [line for line in lines if "FAKE admitted" in line and "Web API request" not in line]
    expect(not forged_lines, "a path wrote a log line of its own: %r" % forged_lines[:3])
    expect(any("FAKE admitted" in line for line in lines), "the refusal with the line breaks is logged")
    expect(any("(%d characters)" % (len(LONG_PATH) - 1) in line for line in lines), "a long path is logged cut")
    expect(run.get("info").status == 200, "the token holder is served after the flood")
    run.stop()


def check_error_answer(answer, what, message):
    """A client mistake: status 500 and the members error, error_message and exception, without a backtrace."""
    expect(answer.status == 500, "%s: %r" % (what, answer))
    body = answer.json()
    for member in ["error", "error_message", "exception"]:
        expect(member in body, "%s: no member %s: %r" % (what, member, answer))
    expect(message in body["exception"], "%s: the report names the failure: %r" % (what, answer))
    expect("[Backtrace]" not in answer.body.decode("utf-8", "replace"), "%s: a backtrace: %r" % (what, answer))
    expect(not ADDRESS.search(answer.body.decode("utf-8", "replace")), "%s: a code address: %r" % (what, answer))


def journey_error_answers(options):
    """Answers to client mistakes keep their status and members and show no backtrace or code address."""
    run = HostRun(options, "error-answers", sample_project(options))
    run.start()
    unknown = "6F0E6A31-0D83-4C51-9E3B-1A0C5E6A9999"
    check_error_answer(run.get("element/wall/%s" % unknown), "an unknown id", "Failed to get element data")
    check_error_answer(run.get("temp/nothing-here.txt?type=get"), "a missing temporary file", "Invalid path parameter")
    json_headers = {"Content-Type": "application/json"}
    check_error_answer(run.post("element/wall/%s" % WALLS[1], '{"header": 7}', headers=json_headers),
                       "a header that is no object", "Missing header info")
    check_error_answer(run.post("element/wall", "[1, 2]", headers=json_headers), "an array for an element",
                       "Missing header info")
    check_error_answer(run.post("element/wall/%s" % WALLS[1], '{"header": {"type": "zone"}}', headers=json_headers),
                       "a header of another kind", "doesn't match")
    expect(run.get("info").status == 200, "the status route after")
    run.stop()


JOURNEYS = {
    "slow-clients": journey_slow_clients,
    "log-flood": journey_log_flood,
    "error-answers": journey_error_answers,
}
