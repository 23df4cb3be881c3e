"""What holds the host's main thread while it processes a package ends at once when the host is told to end: the
download that a package's ".download" member names, from a server that sends a byte now and then (with a download
beside it that its client does not read), reached by the "process" route and by a package that the "download" route
fetched; and the unpacking of a package stored inside a package. A stop that ends them is no error for the user. A
failure that no stop caused is never logged as the stop's: a client that resets its connection mid-answer."""
import os
import pwd
import socket
import struct
import time
import urllib.parse

from harness import (TOKEN_HEADER, HostRun, LoopbackServer, expect, post_package, receive_until, sample_project,
                     wait_for, zip_bytes)
from held_answers import dialogs_shown, stalled_download, write_large_module
from hostile_clients import log_lines
from stopping import (DrippingServer, UNPACKED_MEMBER, files_named, in_background, large_package, timed_stop,
                      timed_stop_counting_writes)

# How long the host may take to end after SIGTERM while its main thread waits: a few seconds, with room for a loaded
# machine and the sanitizers, and far below the dripping server's 90 s.
STOP_BOUND = 15
# The file the ".download" member names: a package of 100 MB that comes a byte every half second.
DRIPPING_PACKAGE_HEAD = (b"HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\n"
                         b"Content-Disposition: attachment; filename=\"drawing.zip\"\r\nContent-Length: 100000000\r\n\r\n")
# The line the add-on logs for main-thread work (the processing of a folder) that the stop ended.
STOPPED_LINE = "[ HandleMessageQueue ] Stopped while it was answered"
# What the host may write after SIGTERM while it unpacks the inner package: a few blocks of the member, not the member.
NESTED_WRITE_BOUND = 64 * 1024 * 1024


class PackageServer(LoopbackServer):
    """A web server on 127.0.0.1 that answers every request with one package to process."""

    def __init__(self, package):
        self.package = package
        super().__init__(threaded=True)

    def serve(self, connection):
        with connection:
            receive_until(connection, b"\r\n\r\n")
            try:
                connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nX-Korvex-Operation: process\r\n"
                                   b"Content-Disposition: attachment; filename=\"fetched.zip\"\r\n"
                                   b"Content-Length: %d\r\nConnection: close\r\n\r\n" % len(self.package)
                                   + self.package)
            except OSError:
                pass  # the host stopped reading


def download_package(server):
    """The small package whose ".download" member names the dripping server's file."""
    return zip_bytes([("x.download", server.url("/drawing.zip"))])


def by_process_route(run, package):
    in_background(lambda: post_package(run, "drip.zip", package))


def by_download_route(run, package):
    fetched = PackageServer(package)
    in_background(lambda: run.get("download?url=" + urllib.parse.quote(fetched.url("/fetched.zip"), safe="")))


def logging_everything(run):
    """The add-on logs its ordinary lines too, not only its errors."""
    config = run.path("data", "Korvex", "KorvexTools", pwd.getpwuid(os.geteuid()).pw_name, "config.ini")
    os.makedirs(os.path.dirname(config), exist_ok=True)
    with open(config, "w") as out:
        out.write("[KorvexTools]\nfileLog=2\n")


def expect_quiet_stop(run, name):
    """The stopped work showed the user nothing and was logged as the stop's, in one ordinary line without a
    backtrace."""
    dialogs = dialogs_shown(run)
    lines = log_lines(run)
    stopped = [line for line in lines if STOPPED_LINE in line]
    failures = [index for index, line in enumerate(lines)
                if "HandleMessageQueue KXException" in line or "[Backtrace]" in line]
    print("%s: %d alerts, %d lines of the stop, %d error lines" % (name, len(dialogs), len(stopped), len(failures)))
    expect(not dialogs, "%s: the stop showed the user %d alerts: %r" % (name, len(dialogs), dialogs[:2]))
    expect(len(stopped) == 1, "%s: not one log line tells that the stop ended the work: %r" % (name, stopped))
    expect(not failures, "%s: the stop was logged as a failure:\n%s"
           % (name, "\n".join(lines[max(0, failures[0] - 6):failures[0] + 1]) if failures else ""))


def stop_during_package_download(options, name, send, stalled_reader):
    """SIGTERM while the main thread downloads the file that a package's ".download" member names from a server that
    drips: the host ends within STOP_BOUND, cleanly, and shows the user no alert."""
    server = DrippingServer(DRIPPING_PACKAGE_HEAD)
    run = HostRun(options, name, sample_project(options))
    logging_everything(run)
    run.start()
    stalled = None
    if stalled_reader:
        write_large_module(run)
        stalled = stalled_download(run)
    try:
        send(run, download_package(server))
        server.await_dripping()
        took = timed_stop(run)
    finally:
        if stalled is not None:
            stalled.close()
    print("%s: the host ended %.1f s after SIGTERM while its main thread waited in a dripping download%s"
          % (name, took, " and a download stalled beside it" if stalled_reader else ""))
    expect(took <= STOP_BOUND, "the host took %.1f s to end, more than %d" % (took, STOP_BOUND))
    run.stop()
    expect_quiet_stop(run, name)


def journey_stop_during_package_download(options):
    """The "process" route, with another token holder's download that its client does not read."""
    stop_during_package_download(options, "stop-during-package-download", by_process_route, True)


def journey_stop_during_fetched_package_download(options):
    """A package that the "download" route fetched."""
    stop_during_package_download(options, "stop-during-fetched-package-download", by_download_route, False)


def journey_stop_during_nested_unpack(options):
    """SIGTERM while the main thread unpacks a large package stored inside the posted package: the unpacking stops at
    once (the host writes little more), the host ends within STOP_BOUND, and the stop shows the user no alert."""
    package = zip_bytes([("inner.zip", large_package())])
    run = HostRun(options, "stop-during-nested-unpack", sample_project(options))
    logging_everything(run)
    run.start()
    in_background(lambda: post_package(run, "outer.zip", package))
    data = run.path("data")

    def unpacked():
        return max((size_of(path) for path in files_named(data, "big.bin")), default=0)
    deadline = time.monotonic() + 180
    while unpacked() == 0 and time.monotonic() < deadline and run.process.poll() is None:
        time.sleep(0.02)
    at_signal = unpacked()
    expect(0 < at_signal < UNPACKED_MEMBER // 4, "the inner unpacking was not under way (%d bytes)" % at_signal)
    took, after = timed_stop_counting_writes(run)
    print("stop-during-nested-unpack: the host ended %.1f s after SIGTERM, having written %.1f MB more (of a %d MB "
          "member, %.1f MB of it unpacked at SIGTERM)" % (took, after / 1e6, UNPACKED_MEMBER // (1 << 20),
                                                          at_signal / 1e6))
    expect(after < NESTED_WRITE_BOUND, "the host wrote %d bytes after SIGTERM: the unpacking went on" % after)
    expect(took <= STOP_BOUND, "the host took %.1f s to end, more than %d" % (took, STOP_BOUND))
    run.stop()
    expect(not files_named(data, "big.bin"), "the stopped unpacking left its member")
    expect_quiet_stop(run, "stop-during-nested-unpack")


# Clients that reset their connection while a large file of the temporary folder goes out to them, and the file.
RESETTING_CLIENTS = 3
LARGE_TEMPORARY_FILE = 64 * 1024 * 1024
WENT_AWAY_LINE = "Client went away while it was answered"


def reset_mid_answer(run, route):
    """Asks for the route on a connection of its own, takes the answer's head and resets the connection (SO_LINGER 0)
    while the body is still on its way."""
    with socket.create_connection(("127.0.0.1", run.port)) as connection:
        connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        connection.sendall(("GET /%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n%s: %s\r\n\r\n"
                            % (route, run.port, TOKEN_HEADER, run.token)).encode())
        head = receive_until(connection, b"\r\n\r\n")
        expect(head.startswith(b"HTTP/1.1 200"), "the large file's answer: %r" % head[:100])
        connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))


def journey_client_reset_mid_answer(options):
    """Clients that reset their connections while a large file goes out to them: each is logged as a client that went
    away, in an ordinary line; none as the stop's, which never came, and none as an error."""
    run = HostRun(options, "client-reset-mid-answer", sample_project(options))
    logging_everything(run)
    run.start()
    folder = wait_for(lambda: [entry for entry in os.listdir(run.path("tmp")) if entry.startswith("korvex-host-temp-")],
                      "the host's temporary folder")[0]
    with open(run.path("tmp", folder, "large.bin"), "wb") as out:
        out.write(b"x" * LARGE_TEMPORARY_FILE)
    for _ in range(RESETTING_CLIENTS):
        reset_mid_answer(run, "temp/large.bin?type=get")
    expect(run.get("info").status == 200, "the host answers after the resets")

    def logged():
        lines = log_lines(run)
        went_away = [line for line in lines if WENT_AWAY_LINE in line]
        stopped = [line for line in lines if "Stopped while it was answered" in line]
        return (went_away, stopped) if len(went_away) + len(stopped) >= RESETTING_CLIENTS else None
    went_away, stopped = wait_for(logged, "a log line for each reset")
    errors = [line for line in log_lines(run) if " ERROR " in line or "[Backtrace]" in line]
    print("client-reset-mid-answer: %d resets: %d lines of a client that went away, %d of the stop, %d errors"
          % (RESETTING_CLIENTS, len(went_away), len(stopped), len(errors)))
    run.stop()
    expect(not stopped, "a client's reset was logged as the stop's: %r" % stopped[:2])
    expect(len(went_away) == RESETTING_CLIENTS, "not one line per reset: %r" % went_away)
    expect(not errors, "a client's reset was logged as an error: %r" % errors[:2])

def size_of(path):
    try:
        return os.path.getsize(path)
    except OSError:
        return 0


JOURNEYS = {
    "stop-during-package-download": journey_stop_during_package_download,
    "stop-during-fetched-package-download": journey_stop_during_fetched_package_download,
    "stop-during-nested-unpack": journey_stop_during_nested_unpack,
    "client-reset-mid-answer": journey_client_reset_mid_answer,
}
