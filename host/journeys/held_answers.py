"""Answers that wait for their clients: a download that its client does not read holds neither the host's main
thread nor its stop, a download that its client aborts is no error for the user, and clients without a token that
do not read their refusals, or only hold connections open, keep neither the workers nor the connections of the
token holders."""
import http.client
import os
import signal
import socket
import struct
import subprocess
import time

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


def pipeline_unread(port):
    """A connection without a token that sends many requests at once and reads none of the answers."""
    connection = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, STALLED_RECEIVE_BUFFER)
    # Small segments keep the host's send buffer for the connection small: a few hundred refusals fill it.
    connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_MAXSEG, SMALL_SEGMENT)
    connection.settimeout(2)
    connection.connect(("127.0.0.1", port))
    try:
        connection.sendall(b"GET /info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" * PIPELINED_REQUESTS)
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


def journey_unread_refusals(options):
    """Connections without a token that pipeline requests and never read the refusals hold no worker: each refusal
    ends its connection, and a token holder is served at once."""
    run = HostRun(options, "unread-refusals", sample_project(options))
    run.start()
    expect(run.get("info").status == 200, "the status route before")
    refused = in_threads(UNREAD_REFUSALS, lambda _: pipeline_unread(run.port))
    try:
        # Refusals kept on the connections fill their send buffers within a few seconds, and would then hold the
        # workers: the token holder asks for longer than that.
        tooks = []
        ends = time.monotonic() + REFUSAL_WATCH_SECONDS
        while time.monotonic() < ends:
            answer, took = timed_get(run, "info")
            tooks.append(took)
            expect(answer.status == 200, "the token holder beside the unread refusals: %r" % answer)
            expect(took <= BESIDE_BOUND, "the token holder waited %.1f s beside %d connections with unread refusals"
                   % (took, UNREAD_REFUSALS))
            time.sleep(0.5)
        wait_for(lambda: all(ended(connection) for connection in refused), "the end of every refused connection",
                 bound=BESIDE_BOUND * 2)
        print("unread-refusals: beside %d connections pipelining %d requests without a token, the token holder's "
              "requests took at most %.1f ms; every refused connection was closed" % (
                  UNREAD_REFUSALS, PIPELINED_REQUESTS, 1000 * max(tooks)))
    finally:
        for connection in refused:
            connection.close()
    run.stop()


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


JOURNEYS = {
    "stalled-download": journey_stalled_download,
    "stop-with-stalled-downloads": journey_stop_with_stalled_downloads,
    "aborted-downloads": journey_aborted_downloads,
    "unread-refusals": journey_unread_refusals,
    "cap-keeps-token-holders": journey_cap_keeps_token_holders,
}
