"""What holds the host's main thread while it processes a package ends at once when the host is told to end: the
download that a package's ".download" member names, from a server that sends a byte now and then (with a download
beside it that its client does not read), reached by the "process" route and by a package that the "download" route
fetched; and the unpacking of a package stored inside a package. A stop that ends them is no error for the user."""
import os
import pwd
import time
import urllib.parse

from harness import HostRun, LoopbackServer, expect, post_package, receive_until, sample_project, zip_bytes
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


def size_of(path):
    try:
        return os.path.getsize(path)
    except OSError:
        return 0


JOURNEYS = {
    "stop-during-package-download": journey_stop_during_package_download,
    "stop-during-fetched-package-download": journey_stop_during_fetched_package_download,
    "stop-during-nested-unpack": journey_stop_during_nested_unpack,
}
