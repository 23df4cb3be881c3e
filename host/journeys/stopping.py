"""The host ends promptly whatever the add-on waits for when it is told to end: a download from a server that sends a
byte now and then, the proxy auto-config script from such a server, the unpacking of a large package. An unpacking
that is stopped leaves nothing of it, and a package that would unpack to far more than its size is refused before it
writes much."""
import io
import os
import pwd
import signal
import socket
import threading
import time
import urllib.parse
import zipfile

from harness import (AT_END, END_BOUND, HostRun, LoopbackServer, expect, post_package, receive_until, sample_project,
                     wait_for)
from hostile_clients import log_lines

# A byte every so often, far inside every wait of the add-on for the next one (5 s for an auto-config script,
# 60 s for a download); a server drips for this long at most, so that a host that nothing else ends still ends.
DRIP_INTERVAL = 0.5
DRIP_LIMIT = 90
# How long the host may take to end after SIGTERM: a few seconds, with room for a loaded machine and the sanitizers,
# and far below DRIP_LIMIT.
STOP_BOUND = 30
# The package whose unpacking is stopped: one member that unpacks to this much, some fifty times its packed size
# (inside the add-on's ratio bound), in blocks of a few random bytes and many zero bytes.
UNPACKED_MEMBER = 256 * 1024 * 1024
BLOCK = 4096
RANDOM_PER_BLOCK = 64
# The package refused for its density: members of 1 MiB zero bytes each (each too small for the ratio bound alone),
# a thousand times the package's size together, and what the host may write while it refuses it.
DENSE_MEMBERS = 200
DENSE_WRITE_BOUND = 40 * 1024 * 1024

LONG_DOWNLOAD_HEAD = (b"HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\n"
                      b"Content-Disposition: attachment; filename=\"package.zip\"\r\nContent-Length: 100000000\r\n\r\n")
LONG_SCRIPT_HEAD = (b"HTTP/1.1 200 OK\r\nContent-Type: application/x-ns-proxy-autoconfig\r\n"
                    b"Content-Length: 1000000\r\n\r\nfunction FindProxyForURL(url, host) {\n")


class DrippingServer(LoopbackServer):
    """A web server on 127.0.0.1 that answers every request with `head`, then sends one byte every DRIP_INTERVAL for
    DRIP_LIMIT at most."""

    def __init__(self, head):
        self.head = head
        self.dripped = 0
        self.stopping = threading.Event()
        super().__init__(threaded=True)

    def serve(self, connection):
        with connection:
            deadline = time.monotonic() + DRIP_LIMIT
            try:
                receive_until(connection, b"\r\n\r\n")
                connection.sendall(self.head)
                while not self.stopping.wait(DRIP_INTERVAL) and time.monotonic() < deadline:
                    connection.sendall(b" ")
                    self.dripped += 1
            except OSError:
                pass  # the host closed the connection

    def await_dripping(self):
        """Waits until a few bytes went out: the host waits for the next one."""
        wait_for(lambda: self.dripped >= 3, "bytes dripped to the host")

    def stop(self):
        self.stopping.set()
        super().stop()


def in_background(function):
    """Runs a request whose connection the host's end cuts, ignoring how it ends."""
    def run():
        try:
            function()
        except OSError:
            pass
    threading.Thread(target=run, daemon=True).start()


def timed_stop(run, watch=None):
    """Sends the host SIGTERM and waits for its end (END_BOUND at most), calling `watch` meanwhile every 20 ms;
    the seconds it took. HostRun.stop checks the end afterwards."""
    started = time.monotonic()
    run.process.send_signal(signal.SIGTERM)
    while run.process.poll() is None and time.monotonic() - started < END_BOUND:
        if watch:
            watch()
        time.sleep(0.02)
    return time.monotonic() - started


def timed_stop_counting_writes(run):
    """timed_stop, also counting what the host wrote after SIGTERM: the seconds it took and the bytes."""
    before = written_bytes(run.process.pid)
    samples = [before]

    def sample():
        written = written_bytes(run.process.pid)
        if written is not None:
            samples.append(written)
    took = timed_stop(run, sample)
    return took, samples[-1] - before


def written_bytes(pid):
    """What the process has written so far (its write calls), or None once it is gone."""
    return io_count(pid, "wchar")


def io_count(pid, field):
    """A count of the process's input and output so far ("rchar" read, "wchar" written), or None once it is gone."""
    try:
        with open("/proc/%d/io" % pid) as source:
            for line in source:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def files_named(folder, name):
    return [os.path.join(parent, name) for parent, _, files in os.walk(folder) if name in files]


def journey_stop_during_dripping_download(options):
    """SIGTERM while the add-on downloads a package from a server that sends a byte every half second: the host ends
    within a few seconds, and cleanly."""
    server = DrippingServer(LONG_DOWNLOAD_HEAD)
    run = HostRun(options, "stop-during-dripping-download", sample_project(options))
    run.start()
    in_background(lambda: run.get("download?url=" + urllib.parse.quote(server.url("/package.zip"), safe="")))
    server.await_dripping()
    took = timed_stop(run)
    print("stop-during-dripping-download: the host ended %.1f s after SIGTERM" % took)
    expect(took <= STOP_BOUND, "the host took %.1f s to end, more than %d" % (took, STOP_BOUND))
    run.stop()


def journey_stop_during_autoconfig_fetch(options):
    """SIGTERM while the proxy resolution fetches the auto-config script of the system settings from a server that
    sends a byte every half second: the host ends within a few seconds, and cleanly."""
    script = DrippingServer(LONG_SCRIPT_HEAD)
    # A port where nothing listens (bound, not listening): connections to it are refused.
    closed = socket.socket()
    closed.bind(("127.0.0.1", 0))
    AT_END.append(closed.close)
    run = HostRun(options, "stop-during-autoconfig-fetch", sample_project(options))
    os.makedirs(run.path("data", "Korvex"), exist_ok=True)
    with open(run.path("data", "Korvex", "system_proxy.ini"), "w") as out:
        out.write("autoconfig_url=%s\n" % script.url("/proxy.pac"))
    # The add-on's services on this machine: its plug-in update run asks them at start, through the proxy list.
    config = run.path("data", "Korvex", "KorvexTools", pwd.getpwuid(os.geteuid()).pw_name, "config.ini")
    os.makedirs(os.path.dirname(config), exist_ok=True)
    with open(config, "w") as out:
        out.write("[KorvexTools]\ndefault_web_server=http://127.0.0.1:%d/\n" % closed.getsockname()[1])
    run.start()
    in_background(lambda: run.get("download?url=" + urllib.parse.quote("http://127.0.0.1:%d/x.zip"
                                                                        % closed.getsockname()[1], safe="")))
    script.await_dripping()
    took = timed_stop(run)
    print("stop-during-autoconfig-fetch: the host ended %.1f s after SIGTERM" % took)
    expect(took <= STOP_BOUND, "the host took %.1f s to end, more than %d" % (took, STOP_BOUND))
    run.stop()


def large_package():
    """A package of one member of UNPACKED_MEMBER bytes that packs some fifty to one."""
    chunks = []
    for _ in range(16):
        chunk = bytearray(1024 * 1024)
        for offset in range(0, len(chunk), BLOCK):
            chunk[offset:offset + RANDOM_PER_BLOCK] = os.urandom(RANDOM_PER_BLOCK)
        chunks.append(bytes(chunk))
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        with archive.open("big.bin", "w", force_zip64=True) as member:
            for index in range(UNPACKED_MEMBER // len(chunks[0])):
                member.write(chunks[index % len(chunks)])
    return buffer.getvalue()


def journey_stop_during_unpack(options):
    """SIGTERM while the add-on unpacks a large package: the unpacking stops at once (the host writes little more of
    it), the host ends within a few seconds, and nothing of the package is left in its folders."""
    package = large_package()
    run = HostRun(options, "stop-during-unpack", sample_project(options))
    run.start()
    in_background(lambda: post_package(run, "large.zip", package))
    data = run.path("data")
    wait_for(lambda: any(os.path.getsize(path) > 0 for path in files_named(data, "big.bin")), "unpacking begun")
    unpacked = max((os.path.getsize(path) for path in files_named(data, "big.bin")), default=0)
    expect(unpacked < UNPACKED_MEMBER // 4, "the unpacking was too far on (%d bytes) to judge its stop" % unpacked)
    took, after = timed_stop_counting_writes(run)
    print("stop-during-unpack: the host ended %.1f s after SIGTERM, having written %.1f MB more (of a %d MB member, "
          "%.1f MB of it unpacked at SIGTERM)" % (took, after / 1e6, UNPACKED_MEMBER // (1 << 20), unpacked / 1e6))
    expect(after < UNPACKED_MEMBER // 2, "the host wrote %d bytes after SIGTERM: the unpacking went on" % after)
    expect(took <= STOP_BOUND, "the host took %.1f s to end, more than %d" % (took, STOP_BOUND))
    run.stop()
    left = files_named(data, "big.bin")
    expect(not left, "the stopped unpacking left %s" % left)


def journey_dense_package_refused(options):
    """A package of many members of 1 MiB each, each too small for the ratio bound alone, that unpacks to a thousand
    times its size: refused before the host writes much of it."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for index in range(DENSE_MEMBERS):
            archive.writestr("part%03d.bin" % index, bytes(1024 * 1024))
    package = buffer.getvalue()
    run = HostRun(options, "dense-package-refused", sample_project(options))
    run.start()
    before = written_bytes(run.process.pid)
    answer = post_package(run, "dense.zip", package)
    written = written_bytes(run.process.pid) - before
    print("dense-package-refused: a %d KB package of %d MB, answered %d, the host wrote %.1f MB meanwhile"
          % (len(package) // 1024, DENSE_MEMBERS, answer.status, written / 1e6))
    expect(answer.status != 202, "the package was processed: %r" % answer)
    expect(written < DENSE_WRITE_BOUND, "the host wrote %d bytes for the refused package" % written)
    expect(not files_named(run.path("data"), "part000.bin"), "the refused package left files")
    run.stop()


def journey_stop_waiting_for_bridge_window(options):
    """SIGTERM while the main thread waits for the window of a bridge that never reports one (its wait is minutes
    long): the host ends within a few seconds, and the cut wait is no error in the log."""
    run = HostRun(options, "stop-waiting-for-bridge-window", sample_project(options))
    run.start(environment={"KORVEX_BRIDGE_STANDIN": "nohandles"})
    took = timed_stop(run)
    print("stop-waiting-for-bridge-window: the host ended %.1f s after SIGTERM" % took)
    expect(took <= STOP_BOUND, "the host took %.1f s to end, more than %d" % (took, STOP_BOUND))
    run.stop()
    failures = [line for line in log_lines(run) if "iCEFBridgeWindowHandle == NULL" in line]
    expect(not failures, "the cut wait was logged as the bridge's failure: %r" % failures)


JOURNEYS = {
    "stop-waiting-for-bridge-window": journey_stop_waiting_for_bridge_window,
    "stop-during-dripping-download": journey_stop_during_dripping_download,
    "stop-during-autoconfig-fetch": journey_stop_during_autoconfig_fetch,
    "stop-during-unpack": journey_stop_during_unpack,
    "dense-package-refused": journey_dense_package_refused,
}
