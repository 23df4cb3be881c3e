"""Clients that a local web API behind a browser must withstand: many slow clients without a token, a flood of
refused requests, preflights with bodies, idle connections by the thousand, and client mistakes whose answers must
not show the host's insides."""
import http.client
import math
import os
import re
import resource
import select
import socket
import threading
import time

from harness import (REQUEST_BOUND, TOKEN_HEADER, WALLS, HostRun, JourneyFailure, JourneySkipped, expect,
                     sample_project, wait_for)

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
# OPTIONS requests whose bodies the host must not read: each announces this many bytes, and so many are sent at once.
PREFLIGHT_BODY = 64 * 1024 * 1024
PREFLIGHT_FLOOD = 4
BAD_CHUNKS = 1000
TOKEN_BAD_CHUNKS = 300
# What refusals may add to the data folder in a journey: the admission's budget of refusal lines and the server's
# budget of error lines, each line with room to spare.
REFUSAL_BUDGET_BYTES = 64 * 1024
SERVER_ERROR_LINES_PER_MINUTE = 60
# The host's descriptor limit in the idle-connections journey, the idle connections beyond it, the descriptors
# the host must keep free for files meanwhile, and the newest connections that must stay open.
IDLE_DESCRIPTOR_LIMIT = 1024
IDLE_CONNECTIONS_BEYOND = 200
IDLE_RESERVE = 64
IDLE_NEWEST = 100
# Requests held while the host stops: bridge long polls (more than the host's 64 workers), idle connections, and
# how long the host may take to end meanwhile (a few seconds, with room for a loaded machine and the sanitizers).
HELD_POLLERS = 80
HELD_IDLE = 20
STOP_BOUND = 30
# A code address as a backtrace shows one.
ADDRESS = re.compile(r"0x[0-9A-Fa-f]{8,}")


class DrippingClients:
    """Connections without a token that each send `first`, then `piece(n)` every DRIP_SECONDS (n = 1, 2, ...)."""

    def __init__(self, port, count, first, piece):
        self.sockets = []
        for _ in range(count):
            connection = socket.create_connection(("127.0.0.1", port), timeout=REQUEST_BOUND)
            connection.sendall(first)
            self.sockets.append(connection)
        self.piece = piece
        self.received = [b""] * count
        self.stopping = threading.Event()
        self.failure = None
        self.thread = threading.Thread(target=self.drip, daemon=True)
        self.thread.start()

    def drip(self):
        number = 0
        while not self.stopping.wait(DRIP_SECONDS):
            number += 1
            for connection in self.sockets:
                try:
                    connection.sendall(self.piece(number))
                except OSError as error:
                    self.failure = "a dripping connection was closed by the host: %s" % error

    def answered(self):
        """How many connections have had an answer, or were closed, so far."""
        poller = select.poll()
        for connection in self.sockets:
            poller.register(connection, select.POLLIN)
        return len(poller.poll(0))

    def statuses(self):
        """The status each connection has been answered with, 0 for none yet (or a close without an answer)."""
        for index, connection in enumerate(self.sockets):
            try:
                while readable(connection) and b"\r\n" not in self.received[index]:
                    chunk = connection.recv(4096)
                    if not chunk:
                        break
                    self.received[index] += chunk
            except OSError:
                pass
        return [status_of(received) for received in self.received]

    def close(self):
        self.stopping.set()
        self.thread.join()
        for connection in self.sockets:
            connection.close()


class SlowClients(DrippingClients):
    """A request head that never ends: one header line every DRIP_SECONDS."""

    def __init__(self, port, count):
        super().__init__(port, count, b"GET /info HTTP/1.1\r\nHost: 127.0.0.1\r\n",
                         lambda number: b"X-Drip-%d: 1\r\n" % number)


class ChunkDrippers(DrippingClients):
    """An OPTIONS request whose chunked body never ends: a chunk every DRIP_SECONDS."""

    def __init__(self, port, count):
        super().__init__(port, count, options_head("info", "Transfer-Encoding: chunked\r\n") + b"1\r\nx\r\n",
                         lambda number: b"1\r\nx\r\n")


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


def readable(connection):
    """Whether the connection has something to read now (an answer, or the host's close)."""
    poller = select.poll()
    poller.register(connection, select.POLLIN)
    return bool(poller.poll(0))


def status_of(received):
    """The status code of the first status line in the bytes, 0 when there is none."""
    found = re.match(rb"HTTP/1\.[01] (\d{3})", received)
    return int(found.group(1)) if found else 0


def read_status_line(connection):
    """The bytes received up to the end of the first line (fewer when the connection ends first)."""
    received = b""
    try:
        while b"\r\n" not in received:
            chunk = connection.recv(4096)
            if not chunk:
                break
            received += chunk
    except ConnectionResetError:
        pass
    return received


def answer_while_sending(port, head, body_bytes, piece=1024 * 1024):
    """Sends the head, then up to `body_bytes` of body in pieces while no answer has come; the answer's status
    (0 when the host closed without one) and the body bytes sent before it."""
    with socket.create_connection(("127.0.0.1", port), timeout=REQUEST_BOUND) as connection:
        connection.sendall(head)
        sent = 0
        zeros = b"\0" * piece
        try:
            while sent < body_bytes and not readable(connection):
                connection.sendall(zeros[:min(piece, body_bytes - sent)])
                sent += min(piece, body_bytes - sent)
        except (BrokenPipeError, ConnectionResetError):
            # The host closed on a body it does not read; its answer came before.
            pass
        return status_of(read_status_line(connection)), sent


def options_head(route, body_header, origin="http://page.example"):
    return ("OPTIONS /%s HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: %s\r\nAccess-Control-Request-Method: POST\r\n"
            "Access-Control-Request-Headers: %s\r\n%s\r\n" % (route, origin, TOKEN_HEADER, body_header)).encode()


def token_line(token):
    return "%s: %s\r\n" % (TOKEN_HEADER, token) if token else ""


def memory_peak(run):
    """The host's peak resident memory so far, in bytes."""
    with open("/proc/%d/status" % run.process.pid) as source:
        for line in source:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise JourneyFailure("no VmHWM for the host")


def open_descriptors(run):
    return len(os.listdir("/proc/%d/fd" % run.process.pid))


def send_all(port, requests):
    """Each request on a connection of its own; the statuses (0 for a close without an answer)."""
    statuses = []
    for request in requests:
        with socket.create_connection(("127.0.0.1", port), timeout=REQUEST_BOUND) as connection:
            try:
                connection.sendall(request)
            except (BrokenPipeError, ConnectionResetError):
                pass
            statuses.append(status_of(read_status_line(connection)))
    return statuses


def in_threads(count, function):
    results = [None] * count

    def run_one(index):
        results[index] = function(index)
    threads = [threading.Thread(target=run_one, args=(index,)) for index in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return results


def journey_preflight_bodies(options):
    """A CORS preflight passes without a token and has no body: an OPTIONS request with a body is refused before
    any of it is read, costs the host no memory, holds no worker and writes no line beyond the refusal budget."""
    run = HostRun(options, "preflight-bodies", sample_project(options))
    run.start()
    preflight = run.request("OPTIONS", "info", token=False, headers={
        "Origin": "http://page.example", "Access-Control-Request-Method": "POST",
        "Access-Control-Request-Headers": TOKEN_HEADER})
    expect(preflight.status == 200 and preflight.headers.get("Access-Control-Allow-Headers") == TOKEN_HEADER,
           "a preflight without a token is answered: %r %r" % (preflight, preflight.headers))

    # Refused on its head, without a token (403) and with one (400): the answer comes while the announced body is
    # still being sent.
    for token, refusal in [("", 403), (run.token, 400)]:
        head = options_head("info", "Content-Length: %d\r\n%s" % (PREFLIGHT_BODY, token_line(token)))
        status, sent = answer_while_sending(run.port, head, PREFLIGHT_BODY, piece=4096)
        expect(status == refusal and sent < PREFLIGHT_BODY, "an OPTIONS request with a body%s: %d after %d of its %d "
               "bytes" % (" and the token" if token else "", status, sent, PREFLIGHT_BODY))

    before = memory_peak(run)
    in_threads(PREFLIGHT_FLOOD, lambda _: answer_while_sending(
        run.port, options_head("info", "Content-Length: %d\r\n" % PREFLIGHT_BODY), PREFLIGHT_BODY))
    grown = memory_peak(run) - before
    print("preflight-bodies: %d OPTIONS requests announcing %d MB each raised the host's peak memory by %.1f MB"
          % (PREFLIGHT_FLOOD, PREFLIGHT_BODY // (1024 * 1024), grown / (1024 * 1024)))
    expect(grown < PREFLIGHT_BODY // 2, "the host's peak memory grew by %d bytes" % grown)

    drippers = ChunkDrippers(run.port, SLOW_CLIENTS)
    try:
        answered = wait_for(lambda: all(drippers.statuses()) or None, "answers to every dripping OPTIONS request",
                            bound=DRIP_SECONDS * 5)
        started = time.monotonic()
        info = run.get("info")
        took = time.monotonic() - started
        expect(info.status == 200, "the token holder's request beside the drippers: %r" % info)
        statuses = drippers.statuses()
        expect(set(statuses) == {403}, "the dripping OPTIONS requests were answered %r" % sorted(set(statuses)))
        print("preflight-bodies: %d connections dripping OPTIONS bodies were refused; the token holder's request "
              "took %.1f ms" % (len(statuses), 1000 * took))
    finally:
        drippers.close()

    before = folder_size(run.path("data"))
    bad_chunk = options_head("info", "Transfer-Encoding: chunked\r\n") + b"zz\r\nxx\r\n0\r\n\r\n"
    share = BAD_CHUNKS // FLOOD_THREADS
    results = in_threads(FLOOD_THREADS, lambda _: send_all(run.port, [bad_chunk] * share))
    statuses = {status for result in results for status in result}
    expect(statuses <= {400, 403}, "OPTIONS requests with a bad chunk size: %r" % sorted(statuses))
    grown = folder_size(run.path("data")) - before
    print("preflight-bodies: %d OPTIONS requests with a bad chunk size grew the data folder by %d bytes"
          % (share * FLOOD_THREADS, grown))
    expect(grown <= REFUSAL_BUDGET_BYTES, "the data folder grew by %d bytes, more than %d"
           % (grown, REFUSAL_BUDGET_BYTES))

    # A token holder's bad chunks are logged too, within the server's budget of error lines.
    started = time.monotonic()
    token_bad_chunk = ("POST /info HTTP/1.1\r\nHost: 127.0.0.1\r\n%s: %s\r\nTransfer-Encoding: chunked\r\n\r\n"
                       "zz\r\n" % (TOKEN_HEADER, run.token)).encode()
    statuses = set(send_all(run.port, [token_bad_chunk] * TOKEN_BAD_CHUNKS))
    expect(statuses == {400}, "a token holder's bad chunk size: %r" % sorted(statuses))
    minutes = math.ceil((time.monotonic() - started) / 60) + 1
    logged = sum(1 for line in log_lines(run) if "while processing request" in line)
    expect(logged <= SERVER_ERROR_LINES_PER_MINUTE * minutes, "%d request errors logged for %d bad chunks"
           % (logged, TOKEN_BAD_CHUNKS))
    expect(run.get("info").status == 200, "the status route after")
    run.stop()


def host_with_descriptor_limit(options, name, limit, connections):
    """A started host that may open `limit` descriptors, with this process raised to open `connections` to it
    besides its own; skipped where this process may not."""
    wanted = connections + 256
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if hard != resource.RLIM_INFINITY and hard < wanted:
        raise JourneySkipped("this process may open %d descriptors, the journey needs %d" % (hard, wanted))
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, wanted), hard))
    run = HostRun(options, name, sample_project(options))
    run.start(preexec=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (limit, hard)))
    return run


def wait_for_steady_descriptors(run):
    """Waits until the host has taken in the connections opened to it: the number of its descriptors stays as it
    is."""
    counts = []
    wait_for(lambda: (counts.append(open_descriptors(run)) or len(counts) > 3 and counts[-1] == counts[-4]),
             "a steady number of the host's descriptors")


def journey_idle_connections(options):
    """Idle connections without a token cannot take the host's descriptors: it keeps a reserve for files and
    closes the idle connection that waited longest to let a new one in, so a token holder's file write is served
    at once while thousands of idle connections stay open."""
    limit = IDLE_DESCRIPTOR_LIMIT
    run = host_with_descriptor_limit(options, "idle-connections", limit, limit + IDLE_CONNECTIONS_BEYOND)
    expect(run.get("info").status == 200, "the status route before")
    before = folder_size(run.path("data"))
    idle = []
    try:
        for _ in range(limit + IDLE_CONNECTIONS_BEYOND):
            idle.append(socket.create_connection(("127.0.0.1", run.port), timeout=REQUEST_BOUND))
        wait_for_steady_descriptors(run)
        held = open_descriptors(run)
        expect(held <= limit - IDLE_RESERVE, "with %d idle connections the host holds %d of its %d descriptors"
               % (len(idle), held, limit))

        data = os.urandom(64 * 1024)
        written = run.post("addon_data?type=file&module=idle-connections.bin", data)
        expect(written.status == 200, "a token holder's file write beside the idle connections: %r" % written)
        read = run.get("addon_data?type=file&module=idle-connections.bin")
        expect(read.status == 200 and read.body == data, "the file reads back: %r" % read)
        expect(run.get("info").status == 200, "the status route beside the idle connections")

        # Ordered, not timed: the host served the token holder without waiting for the idle connections to end.
        closed = [index for index, connection in enumerate(idle) if readable(connection)]
        still_open = len(idle) - len(closed)
        print("idle-connections: %d idle connections against a limit of %d descriptors; the host held %d, closed "
              "%d idle ones and kept %d open" % (len(idle), limit, held, len(closed), still_open))
        expect(closed, "the host closed no idle connection")
        expect(still_open >= len(idle) // 2, "the token holder was served only after the idle connections "
               "ended (%d of %d closed)" % (len(closed), len(idle)))
        newest = set(range(len(idle) - IDLE_NEWEST, len(idle)))
        expect(not newest & set(closed), "the newest idle connections were closed before older ones")
    finally:
        for connection in idle:
            connection.close()
    grown = folder_size(run.path("data")) - before
    print("idle-connections: the data folder grew by %d bytes" % grown)
    expect(grown <= REFUSAL_BUDGET_BYTES + len(data), "the data folder grew by %d bytes" % grown)
    expect(run.get("info").status == 200, "the status route after")
    run.stop()


class HeldRequests:
    """Requests that wait in the host, on connections that stay open: bridge long polls on more connections than
    the host has workers, each asked again as soon as it is answered; a long poll whose answers are never read; a
    long poll whose announced body never comes; a status long poll; a request head that never ends; idle
    connections."""

    def __init__(self, run):
        self.run = run
        self.sockets = []
        self.stopping = threading.Event()
        self.threads = [threading.Thread(target=self.poll, daemon=True) for _ in range(HELD_POLLERS)]
        for thread in self.threads:
            thread.start()
        self.open(bridge_request(run, "IPC_LISTEN") * 50)
        self.open(bridge_request(run, "IPC_LISTEN", "Content-Length: 100\r\n"))
        self.open(("GET /event HTTP/1.1\r\nHost: 127.0.0.1\r\n%s\r\n" % token_line(run.token)).encode())
        self.open(bridge_request(run, "IPC_LISTEN")[:-2])
        for _ in range(HELD_IDLE):
            self.open(b"")

    def open(self, data):
        connection = socket.create_connection(("127.0.0.1", self.run.port), timeout=REQUEST_BOUND)
        connection.sendall(data)
        self.sockets.append(connection)

    def poll(self):
        request = bridge_request(self.run, "IPC_LISTEN")
        try:
            with socket.create_connection(("127.0.0.1", self.run.port), timeout=REQUEST_BOUND) as connection:
                while not self.stopping.is_set():
                    connection.sendall(request)
                    received = b""
                    while b"KeepAlive" not in received and b"event" not in received:
                        chunk = connection.recv(65536)
                        if not chunk:
                            return
                        received += chunk
        except OSError:
            # The host has closed the connection on its way out.
            pass

    def close(self):
        self.stopping.set()
        for thread in self.threads:
            thread.join()
        for connection in self.sockets:
            connection.close()


def bridge_request(run, command, extra=""):
    return ("GET /cef HTTP/1.1\r\nHost: 127.0.0.1\r\n%sX-Korvex-CEF-Command: %s\r\n%s\r\n"
            % (token_line(run.token), command, extra)).encode()


def journey_stop_with_held_requests(options):
    """SIGTERM ends the host within a few seconds while requests wait in it, bridge long polls among them: stopping
    closes the open connections and ends every wait."""
    run = HostRun(options, "stop-with-held-requests", sample_project(options))
    run.start()
    expect(run.get("info").status == 200, "the status route before")
    held = HeldRequests(run)
    try:
        # Time for every held request to reach its wait in the host.
        time.sleep(DRIP_SECONDS)
        started = time.monotonic()
        run.stop()
        took = time.monotonic() - started
    finally:
        held.close()
    print("stop-with-held-requests: the host ended %.1f s after SIGTERM, with %d bridge long polls and %d other "
          "requests and connections waiting" % (took, HELD_POLLERS, len(held.sockets)))
    expect(took <= STOP_BOUND, "the host took %.1f s to end, more than %d" % (took, STOP_BOUND))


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
    "preflight-bodies": journey_preflight_bodies,
    "idle-connections": journey_idle_connections,
    "stop-with-held-requests": journey_stop_with_held_requests,
}
