"""Answers that wait for their clients: a download that its client does not read holds neither the host's main
thread nor its stop."""
import http.client
import os
import signal
import socket
import subprocess
import time

from harness import REQUEST_BOUND, TOKEN_HEADER, WALLS, HostRun, expect, sample_project, wait_for
from hostile_clients import readable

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


JOURNEYS = {
    "stalled-download": journey_stalled_download,
    "stop-with-stalled-downloads": journey_stop_with_stalled_downloads,
}
