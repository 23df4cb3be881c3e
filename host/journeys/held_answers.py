"""Answers that wait for their clients: a download that its client does not read holds neither the host's main
thread nor its stop, a download that its client aborts is no error for the user, a module that shrinks while it
streams reaches its client as a broken transfer, and clients without a token that do not read their refusals or
their preflights' answers, or only hold connections open, keep neither the workers nor the connections of the
token holders."""
import http.client
import os
import signal
import socket
import struct
import subprocess
import time

from crash_safety import find_file
from harness import REQUEST_BOUND, TOKEN_HEADER, WALLS, HostRun, expect, sample_project, wait_for
from hostile_clients import (folder_size, host_with_descriptor_limit, in_threads, log_lines, readable,
                             wait_for_steady_descriptors)

# A module larger than what the socket buffers of a connection hold on both sides, and larger than the answer a
# worker keeps for the main thread.
LARGE_MODULE = "addon_data?type=file&module=held-answers.bin"
LARGE_BYTES = 16 * 1024 * 1024
# What a client that reads nothing lets its side of the connection take in.
STALLED_RECEIVE_BUFFER = 4096
# How long a request beside the stalled downloads may take: the host answers it in milliseconds; a main thread
# held by a download would keep it for the send's time-out of 30 s.
BESIDE_BOUND = 5
STALLED_READERS = 4
# How long the host may take to end after SIGTERM while downloads stall: a few seconds, with room for a loaded
# machine and the sanitizers, and well below the 30 s that a stalled send waits before it gives up.
STOP_BOUND = 20
# Aborted downloads: how many, from how many threads, and how much of each answer comes before the abort.
ABORTS = 200
ABORT_THREADS = 4
ABORT_AFTER_BYTES = 64 * 1024
# What aborted downloads may add to the data folder: the server's budget of lines that clients cause, each line
# with room to spare.
ABORT_GROWTH_BYTES = 64 * 1024
# Connections without a token that pipeline requests and never read the refusals: one for each of the host's
# workers; and what each sends, many requests at once.
UNREAD_REFUSALS = 64
PIPELINED_REQUESTS = 5000
SMALL_SEGMENT = 536
REFUSAL_WATCH_SECONDS = 8
# Connections without a token that pipeline CORS preflights and never read the answers: more than the host's
# workers; and how long the token holder asks beside them (the ordinary send time-out is 30 s).
UNREAD_PREFLIGHTS = 100
PREFLIGHT_WATCH_SECONDS = 12
# A preflight as Chromium sends it for a page's request with the access token.
CHROMIUM_PREFLIGHT = ("OPTIONS /info HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nConnection: keep-alive\r\nAccept: */*\r\n"
                      "Access-Control-Request-Method: GET\r\nAccess-Control-Request-Headers: x-korvex-access-token\r\n"
                      "Origin: http://127.0.0.1:%d\r\nUser-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 "
                      "(KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36\r\nSec-Fetch-Mode: cors\r\n"
                      "Sec-Fetch-Site: same-site\r\nSec-Fetch-Dest: empty\r\nReferer: http://127.0.0.1:%d/\r\n"
                      "Accept-Encoding: gzip, deflate, br\r\nAccept-Language: en-US,en;q=0.9\r\n\r\n")
# The answer the preflight gets, header by header.
PREFLIGHT_ANSWER = {"access-control-allow-origin": "*", "access-control-allow-methods": "POST, GET, OPTIONS",
                    "access-control-allow-headers": "x-korvex-access-token", "access-control-max-age": "86400",
                    "connection": "close"}
# A preflight that asks for a list of header names far longer than any page's, and how much longer than that
# request its answer's head may be.
LONG_NAME_LIST = 60 * 1024
PREFLIGHT_HEAD_BOUND = 1024
# A module that shrinks while a client that reads slowly streams it: where it is cut.
SHRUNK_TO = 8 * 1024 * 1024
# The host's descriptor limit in the connection-cap journey and the silent connections opened beyond its cap.
CAP_DESCRIPTOR_LIMIT = 512
SILENT_BEYOND_CAP = 100


def stalled_download(run, route=LARGE_MODULE):
    """A token holder's download whose client reads nothing; answers the connection once the answer has begun to
    come."""
    connection = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, STALLED_RECEIVE_BUFFER)
    connection.settimeout(REQUEST_BOUND)
    connection.connect(("127.0.0.1", run.port))
    connection.sendall(("GET /%s HTTP/1.1\r\nHost: 127.0.0.1\r\n%s: %s\r\n\r\n"
                        % (route, TOKEN_HEADER, run.token)).encode())
    wait_for(lambda: readable(connection), "the beginning of the download's answer")
    return connection


def timed_get(run, route):
    started = time.monotonic()
    answer = run.get(route)
    return answer, time.monotonic() - started


def write_large_module(run, size=LARGE_BYTES):
    data = os.urandom(size)
    expect(run.post(LARGE_MODULE, data).status == 200, "the large module written")
    return data


def journey_stalled_download(options):
    """A download that its client does not read is sent by a worker: the main thread answers the other routes
    meanwhile, and the stalled client gets the whole module, head and bytes as they were, once it reads."""
    run = HostRun(options, "stalled-download", sample_project(options))
    run.start()
    data = write_large_module(run)
    stalled = stalled_download(run)
    try:
        for route in ["info", "element/wall/%s" % WALLS[0], "element/wall?array=1"]:
            answer, took = timed_get(run, route)
            print("stalled-download: %s beside a stalled download took %.1f ms" % (route, 1000 * took))
            expect(answer.status == 200, "%s beside the stalled download: %r" % (route, answer))
            expect(took <= BESIDE_BOUND, "%s beside the stalled download took %.1f s" % (route, took))
        response = http.client.HTTPResponse(stalled)
        response.begin()
        expect(response.status == 200 and response.getheader("Transfer-Encoding") == "chunked"
               and response.getheader("Content-Type") == "application/octet-stream",
               "the stalled download's head: %d %r" % (response.status, response.getheaders()))
        expect(response.read() == data, "the stalled download's bytes")
    finally:
        stalled.close()
    expect(run.get(LARGE_MODULE).body == data, "the module read again")
    run.stop()


def journey_stop_with_stalled_downloads(options):
    """SIGTERM ends the host within a few seconds while downloads stall: their sends end with the connections."""
    run = HostRun(options, "stop-with-stalled-downloads", sample_project(options))
    run.start()
    write_large_module(run)
    stalled = [stalled_download(run) for _ in range(STALLED_READERS)]
    try:
        started = time.monotonic()
        run.process.send_signal(signal.SIGTERM)
        try:
            run.process.wait(timeout=STOP_BOUND)
        except subprocess.TimeoutExpired:
            expect(False, "the host did not end within %d s of SIGTERM with %d stalled downloads"
                   % (STOP_BOUND, STALLED_READERS))
        took = time.monotonic() - started
    finally:
        for connection in stalled:
            connection.close()
    print("stop-with-stalled-downloads: the host ended %.1f s after SIGTERM with %d stalled downloads"
          % (took, STALLED_READERS))
    # The host has ended: this checks its exit and its report.
    run.stop()


def abort_download(port, token, reset):
    """A download that its client abandons once the answer has begun: reset, or closed as a page that moves on
    closes it."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as connection:
        # A buffer of its own size keeps the client's side from taking in the whole answer before the abort.
        connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, ABORT_AFTER_BYTES)
        connection.settimeout(REQUEST_BOUND)
        connection.connect(("127.0.0.1", port))
        connection.sendall(("GET /%s HTTP/1.1\r\nHost: 127.0.0.1\r\n%s: %s\r\n\r\n"
                            % (LARGE_MODULE, TOKEN_HEADER, token)).encode())
        received = 0
        while received < ABORT_AFTER_BYTES:
            chunk = connection.recv(65536)
            if not chunk:
                break
            received += len(chunk)
        if reset:
            connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    return received


def dialogs_shown(run):
    """What the host showed the user in dialogs (it reports each one that its script did not expect)."""
    return [line for line in run.read("stderr.log").splitlines() if "Modal dialog" in line]


def journey_aborted_downloads(options):
    """Downloads that their clients abort (reset, or closed mid-answer) end quietly: no alert for the user, no
    backtrace in the log, and the data folder grows by no more than the budget of lines that clients cause."""
    run = HostRun(options, "aborted-downloads", sample_project(options))
    run.start()
    data = write_large_module(run)
    before = folder_size(run.path("data"))
    share = ABORTS // ABORT_THREADS
    received = in_threads(ABORT_THREADS, lambda index: [abort_download(run.port, run.token, (index + n) % 2 == 0)
                                                        for n in range(share)])
    expect(all(count >= ABORT_AFTER_BYTES for counts in received for count in counts),
           "every aborted download had begun")
    expect(run.get("info").status == 200, "the status route after the aborts")
    expect(run.get(LARGE_MODULE).body == data, "a download read whole after the aborts")
    grown = folder_size(run.path("data")) - before
    dialogs = dialogs_shown(run)
    backtraces = [line for line in log_lines(run) if "[Backtrace]" in line]
    print("aborted-downloads: %d aborted downloads showed %d alerts, logged %d backtraces and grew the data folder "
          "by %d bytes" % (share * ABORT_THREADS, len(dialogs), len(backtraces), grown))
    expect(not dialogs, "aborted downloads showed the user %d alerts: %r" % (len(dialogs), dialogs[:2]))
    expect(not backtraces, "aborted downloads logged backtraces: %r" % backtraces[:2])
    expect(grown <= ABORT_GROWTH_BYTES, "the data folder grew by %d bytes, more than %d" % (grown, ABORT_GROWTH_BYTES))
    run.stop()


# A request without the token, as a stranger to the web API sends it.
TOKENLESS_GET = b"GET /info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"


def pipeline_unread(port, request=TOKENLESS_GET):
    """A connection without a token that sends many requests at once and reads none of the answers."""
    connection = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, STALLED_RECEIVE_BUFFER)
    # Small segments keep the host's send buffer for the connection small: a few hundred refusals fill it.
    connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_MAXSEG, SMALL_SEGMENT)
    connection.settimeout(2)
    connection.connect(("127.0.0.1", port))
    try:
        connection.sendall(request * PIPELINED_REQUESTS)
    except OSError:
        # The host has stopped reading them, or closed the connection.
        pass
    return connection


def ended(connection):
    """Whether the host has closed the connection (what it sent before may still be there to read)."""
    if not readable(connection):
        return False
    try:
        connection.setblocking(False)
        while True:
            if not connection.recv(65536):
                return True
    except BlockingIOError:
        return False
    except ConnectionResetError:
        return True


def token_holder_waits(run, seconds, beside):
    """How long each of the token holder's status requests took, asked every half second for `seconds` beside what
    `beside` describes; each must be answered, and within BESIDE_BOUND."""
    tooks = []
    ends = time.monotonic() + seconds
    while time.monotonic() < ends:
        answer, took = timed_get(run, "info")
        tooks.append(took)
        expect(answer.status == 200, "the token holder beside %s: %r" % (beside, answer))
        time.sleep(0.5)
    expect(max(tooks) <= BESIDE_BOUND, "the token holder waited up to %.1f s beside %s" % (max(tooks), beside))
    return tooks


def read_until_closed(connection, bound):
    """What arrives on the connection until the host closes it, and whether it did within `bound` seconds."""
    connection.setblocking(True)
    connection.settimeout(bound)
    received = bytearray()
    try:
        while True:
            chunk = connection.recv(65536)
            if not chunk:
                return bytes(received), True
            received += chunk
    except socket.timeout:
        return bytes(received), False
    except ConnectionResetError:
        return bytes(received), True


def serve_beside_unread(run, name, count, request, watch_seconds, what):
    """`count` connections without a token pipeline `request` and never read the answers, while a token holder asks
    for `watch_seconds`: it is served at once, and every such connection is ended."""
    expect(run.get("info").status == 200, "the status route before")
    unread = in_threads(count, lambda _: pipeline_unread(run.port, request))
    try:
        tooks = token_holder_waits(run, watch_seconds, "%d connections with unread %s" % (count, what))
        wait_for(lambda: all(ended(connection) for connection in unread), "the end of every connection with unread "
                 + what, bound=BESIDE_BOUND * 2)
        print("%s: beside %d connections pipelining %d requests without a token and reading no %s, the token "
              "holder's requests took at most %.1f ms; every such connection was closed" % (
                  name, count, PIPELINED_REQUESTS, what, 1000 * max(tooks)))
    finally:
        for connection in unread:
            connection.close()
    run.stop()


def journey_unread_refusals(options):
    """Connections without a token that pipeline requests and never read the refusals hold no worker: each refusal
    ends its connection, and a token holder is served at once."""
    run = HostRun(options, "unread-refusals", sample_project(options))
    run.start()
    # Refusals kept on the connections fill their send buffers within a few seconds, and would then hold the
    # workers: the token holder asks for longer than that.
    serve_beside_unread(run, "unread-refusals", UNREAD_REFUSALS, TOKENLESS_GET, REFUSAL_WATCH_SECONDS, "refusals")


def journey_cap_keeps_token_holders(options):
    """At the connection cap, silent connections give way before a token holder's: the token holder's idle
    kept-alive connection stays open, and its new connection comes in and is served."""
    limit = CAP_DESCRIPTOR_LIMIT
    run = host_with_descriptor_limit(options, "cap-keeps-token-holders", limit, limit + SILENT_BEYOND_CAP)
    kept = http.client.HTTPConnection("127.0.0.1", run.port, timeout=REQUEST_BOUND)
    silent = []
    try:
        kept.request("GET", "/info", headers={TOKEN_HEADER: run.token})
        response = kept.getresponse()
        expect(response.status == 200 and response.read(), "the token holder's first request")
        for _ in range(limit + SILENT_BEYOND_CAP):
            silent.append(socket.create_connection(("127.0.0.1", run.port), timeout=REQUEST_BOUND))
        wait_for_steady_descriptors(run)
        closed = [connection for connection in silent if readable(connection)]
        expect(closed, "the host closed no silent connection: the journey did not reach the cap")

        answer, took = timed_get(run, "info")
        expect(answer.status == 200, "the token holder's new connection at the cap: %r" % answer)
        expect(took <= BESIDE_BOUND, "the token holder's new connection waited %.1f s at the cap" % took)
        expect(not readable(kept.sock), "the token holder's idle connection was closed to make room")
        kept.request("GET", "/info", headers={TOKEN_HEADER: run.token})
        response = kept.getresponse()
        expect(response.status == 200 and response.read(), "the token holder's idle connection serves again")
        print("cap-keeps-token-holders: %d silent connections against a limit of %d descriptors; the host closed %d "
              "of them, kept the token holder's idle connection and served its new one in %.1f ms"
              % (len(silent), limit, len(closed), 1000 * took))
    finally:
        kept.close()
        for connection in silent:
            connection.close()
    run.stop()


def journey_unread_preflights(options):
    """Connections without a token that pipeline CORS preflights and never read the answers hold no worker: each
    preflight's answer leaves as a refusal does and ends its connection, and a token holder is served at once."""
    run = HostRun(options, "unread-preflights", sample_project(options))
    run.start()
    preflight = ("OPTIONS /info HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://page.example\r\n"
                 "Access-Control-Request-Method: GET\r\nAccess-Control-Request-Headers: %s\r\n\r\n"
                 % TOKEN_HEADER.lower()).encode()
    serve_beside_unread(run, "unread-preflights", UNREAD_PREFLIGHTS, preflight, PREFLIGHT_WATCH_SECONDS,
                        "preflight answers")


def preflight_answer(run, request):
    """The status line, the headers (names in lower case) and the head's length of the answer to a preflight sent
    on a connection of its own, and whether the host closed that connection after it."""
    with socket.create_connection(("127.0.0.1", run.port), timeout=REQUEST_BOUND) as connection:
        connection.sendall(request)
        received, closed = read_until_closed(connection, BESIDE_BOUND)
    head = received.split(b"\r\n\r\n", 1)[0].decode("latin-1")
    lines = head.split("\r\n")
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    return lines[0], headers, len(head), closed


def journey_chromium_preflight(options):
    """A CORS preflight without the token, as Chromium sends it before a page's request with the token, is answered
    200 with the four CORS headers and "Connection: close", and its connection ends; one that asks for a list of
    header names far longer than a page's is allowed that list as sent, in an answer no longer than the request; on
    a connection that has shown the token, a preflight keeps the connection."""
    run = HostRun(options, "chromium-preflight", sample_project(options))
    run.start()
    chromium = CHROMIUM_PREFLIGHT % (run.port, run.port, run.port)
    status, headers, _, closed = preflight_answer(run, chromium.encode())
    expect(status == "HTTP/1.1 200 OK", "the preflight's status line: %r" % status)
    for name, value in PREFLIGHT_ANSWER.items():
        expect(headers.get(name) == value, "the preflight's %s: %r, not %r" % (name, headers.get(name), value))
    expect("keep-alive" not in headers, "the preflight's answer offers to keep the connection: %r" % headers)
    expect(closed, "the connection stays open after the preflight's answer")

    names = "content-type,x-korvex-access-token"
    filler = ",".join("x-filler-%05d" % n for n in range(LONG_NAME_LIST // len("x-filler-00000,")))
    long_list = chromium.replace("x-korvex-access-token\r\n", names + "," + filler + "\r\n")
    status, headers, head_bytes, closed = preflight_answer(run, long_list.encode())
    allowed = headers.get("access-control-allow-headers", "")
    print("chromium-preflight: a preflight of %d bytes asking for %d bytes of header names got an answer head of "
          "%d bytes" % (len(long_list), len(names) + 1 + len(filler), head_bytes))
    expect(status == "HTTP/1.1 200 OK" and closed, "the preflight with a long list: %r, closed %r" % (status, closed))
    expect(allowed == names + "," + filler, "the long list's answer allows %r..." % allowed[:80])
    expect(head_bytes <= len(long_list) + PREFLIGHT_HEAD_BOUND, "the answer head of a preflight with a long list of "
           "header names has %d bytes, the request %d" % (head_bytes, len(long_list)))

    kept = http.client.HTTPConnection("127.0.0.1", run.port, timeout=REQUEST_BOUND)
    try:
        kept.request("GET", "/info", headers={TOKEN_HEADER: run.token})
        response = kept.getresponse()
        expect(response.status == 200 and response.read() and not response.will_close, "the token holder's request")
        kept.request("OPTIONS", "/info", headers={"Origin": "http://page.example", "Access-Control-Request-Method":
                                                  "GET", "Access-Control-Request-Headers": "x-korvex-access-token"})
        response = kept.getresponse()
        response.read()
        expect(response.status == 200 and not response.will_close and response.getheader("Keep-Alive"),
               "a preflight on the token holder's connection: %d %r" % (response.status, response.getheaders()))
        kept.request("GET", "/info", headers={TOKEN_HEADER: run.token})
        response = kept.getresponse()
        expect(response.status == 200 and response.read(), "the token holder's connection serves on")
    finally:
        kept.close()
    run.stop()


def chunked_body(data):
    """The data of a chunked body's bytes and whether its last chunk came."""
    body = bytearray()
    at = 0
    while True:
        line_end = data.find(b"\r\n", at)
        if line_end < 0:
            return bytes(body), False
        size = int(data[at:line_end].split(b";")[0], 16)
        start = line_end + 2
        if size == 0:
            return bytes(body), data[start:start + 2] == b"\r\n"
        body += data[start:start + size]
        if len(data) < start + size + 2:
            return bytes(body), False
        at = start + size + 2


def journey_shrinking_module(options):
    """A module file cut short in place while a client that reads slowly streams it reaches that client as a broken
    transfer: the module's bytes up to the cut, then the end of the connection without the last chunk."""
    run = HostRun(options, "shrinking-module", sample_project(options))
    run.start()
    data = write_large_module(run)
    path = find_file(run.path("data"), LARGE_MODULE.rsplit("=", 1)[1])
    stalled = stalled_download(run)
    try:
        os.truncate(path, SHRUNK_TO)
        received, closed = read_until_closed(stalled, REQUEST_BOUND)
    finally:
        stalled.close()
    head, _, rest = received.partition(b"\r\n\r\n")
    body, complete = chunked_body(rest)
    print("shrinking-module: a module of %d MB cut to %d MB while it streamed reached its client with %d bytes, %s"
          % (LARGE_BYTES >> 20, SHRUNK_TO >> 20, len(body), "as complete" if complete else "without its last chunk"))
    expect(head.startswith(b"HTTP/1.1 200") and b"transfer-encoding: chunked" in head.lower(),
           "the module's answer head: %r" % head[:200])
    expect(closed, "the connection of the shrunk module's answer ends")
    expect(not complete, "the shrunk module was answered as complete, with %d bytes" % len(body))
    expect(body == data[:len(body)], "the bytes before the cut are the module's")
    expect(run.get("info").status == 200, "the server serves on")
    run.stop()


JOURNEYS = {
    "stalled-download": journey_stalled_download,
    "stop-with-stalled-downloads": journey_stop_with_stalled_downloads,
    "aborted-downloads": journey_aborted_downloads,
    "unread-refusals": journey_unread_refusals,
    "cap-keeps-token-holders": journey_cap_keeps_token_holders,
    "unread-preflights": journey_unread_preflights,
    "chromium-preflight": journey_chromium_preflight,
    "shrinking-module": journey_shrinking_module,
}
