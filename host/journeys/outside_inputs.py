"""What the add-on takes from outside, bounded: the answers of the servers it downloads from, and the bridge's
cookies and cookie-store password on its command route; a server that fails the add-on's own connection is an
error of the request it served, logged as one."""
import socket
import struct
import threading
import time
import urllib.parse

from harness import HostRun, LoopbackServer, expect, receive_until, sample_project, wait_for
from hostile_clients import log_lines

# The local server's head limit (HTTPServer::Limits), which the add-on applies to the heads it receives too.
SERVER_HEAD_LIMIT = 65536
# The most cookies of one IPC_COOKIES command, and the longest cookie-store password.
COOKIE_BOUND = 10000
PASSWORD_BOUND = 1024
# The most cookies the store keeps for one host (CookiesManager), the newest.
COOKIES_PER_HOST = 180


# What the host's log holds for a request whose handler failed, and for an outgoing exchange that the host's own stop
# ended (Network::Socket::StoppedText).
HANDLER_ERROR = "Error - KXException while processing request"
STOPPED = "Stopped while waiting for the peer"
# How long an entry may take to show in the log file once the answer came.
LOG_BOUND = 30


def answer(head_lines=b"", body=b"drawing"):
    """A download's answer: a file to save (the host cancels the save dialog), the head made longer by the lines."""
    return (b"HTTP/1.1 200 OK\r\n" + head_lines + b'Content-Disposition: attachment; filename="plan.txt"\r\n'
            b"X-Korvex-Operation: save\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % len(body) + body)


class FileServer(LoopbackServer):
    """A web server on 127.0.0.1 that answers every request with the answer of the moment and keeps each
    request's head."""

    def __init__(self):
        self.answer = answer()
        self.heads = []
        super().__init__()

    def serve(self, connection):
        with connection:
            self.heads.append(receive_until(connection, b"\r\n\r\n"))
            try:
                connection.sendall(self.answer)
            except OSError:
                pass  # the add-on stopped reading


def download(run, server, path="/plan.txt"):
    return run.get("download?url=" + urllib.parse.quote(server.url(path), safe=""))


def journey_answer_heads(options):
    """A download whose answer has a head larger than the add-on's own server takes fails and saves nothing; the
    next download is served as usual."""
    run = HostRun(options, "answer-heads", sample_project(options))
    run.start()
    server = FileServer()
    filler = b"X-Filler: " + b"f" * 100 + b"\r\n"
    server.answer = answer(filler * (64 * SERVER_HEAD_LIMIT // len(filler)))
    refused = download(run, server)
    expect(refused.status == 500, "an answer with a 4 MB head is not downloaded: %r" % refused)
    server.answer = answer(filler * 100)
    taken = download(run, server)
    expect(taken.status == 202, "an answer with an ordinary head is: %r" % taken)
    expect(run.get("info").status == 200, "the server serves on")
    run.stop()


def cef(run, command, content_type, body):
    return run.post("cef", body, headers={"X-Korvex-CEF-Command": command, "Content-Type": content_type})


def cookie_lines(url, prefix, count):
    return url + "\n" + "".join("%s%d=%d\n" % (prefix, index, index) for index in range(count))


def handles_form(password):
    boundary = b"journeyboundary"
    return (b"--" + boundary + b'\r\nContent-Disposition: form-data; name="window_handle"\r\n\r\n4660\r\n--' + boundary +
            b'\r\nContent-Disposition: form-data; name="storage_password"\r\n\r\n' + password + b"\r\n--" +
            boundary + b"--\r\n"), "multipart/form-data; boundary=" + boundary.decode()


def journey_bridge_cookies(options):
    """The bridge's cookies for a server: as many as one command may carry are taken, one more refuses the
    command whole; a cookie-store password longer than the store takes is refused and the cookies stay readable;
    the add-on sends that server the newest of them, as many as the store keeps for a host."""
    run = HostRun(options, "bridge-cookies", sample_project(options))
    run.start()
    server = FileServer()
    site = server.url("/")
    taken = cef(run, "IPC_COOKIES", "text/plain", cookie_lines(site, "c", COOKIE_BOUND))
    expect(taken.status == 200, "%d cookies are taken: %r" % (COOKIE_BOUND, taken))
    refused = cef(run, "IPC_COOKIES", "text/plain", cookie_lines(site, "over", COOKIE_BOUND + 1))
    expect(refused.status == 413 and refused.reason == "More than %d cookies in one command" % COOKIE_BOUND,
           "%d cookies are refused: %r" % (COOKIE_BOUND + 1, refused))
    for size in [PASSWORD_BOUND + 1, 10 * 1024 * 1024]:
        form, content_type = handles_form(b"p" * size)
        refusal = cef(run, "IPC_HANDLES", content_type, form)
        expect(refusal.status == 413 and refusal.reason == "Cookie-storage password longer than %d bytes"
               % PASSWORD_BOUND, "a password of %d bytes is refused: %r" % (size, refusal))

    downloaded = download(run, server)
    expect(downloaded.status == 202, "the download: %r" % downloaded)
    cookie = [line for line in server.heads[-1].split(b"\r\n") if line.lower().startswith(b"cookie:")]
    expect(len(cookie) == 1, "the download sends the cookies: %r" % server.heads[-1][:300])
    sent = cookie[0].split(b":", 1)[1].strip().split(b"; ")
    newest = [b"c%d=%d" % (n, n) for n in range(COOKIE_BOUND - COOKIES_PER_HOST, COOKIE_BOUND)]
    expect(sent == newest, "the newest cookies taken, with their values, none refused: %r ... %r (%d)"
           % (sent[:2], sent[-2:], len(sent)))
    run.stop()


class HandshakeServer(LoopbackServer):
    """A TLS server on 127.0.0.1 that never finishes a handshake: it takes the client's hello and then, with
    `reset`, resets the connection, or else says nothing and holds the connection until the journey ends."""

    def __init__(self, reset):
        self.reset = reset
        self.hellos = 0
        self.held = []
        self.greeted = threading.Event()
        super().__init__(threaded=True)

    def url(self, path):
        return "https://127.0.0.1:%d%s" % (self.port, path)

    def serve(self, connection):
        try:
            connection.recv(65536)
        except OSError:
            pass
        self.hellos += 1
        self.greeted.set()
        if self.reset:
            connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            connection.close()
        else:
            self.held.append(connection)

    def stop(self):
        super().stop()
        for connection in self.held:
            connection.close()


def download_cut_short(run, server):
    """A download whose connection the host's end cuts, however it ends."""
    try:
        download(run, server)
    except OSError:
        pass


def journey_outgoing_failures_logged(options):
    """Downloads through the "download" route from servers that fail the add-on's own connection to them: one that
    takes the TLS hello and never answers (the handshake's time-out ends it), one that resets the connection in
    the middle of the handshake. Each download answers an error and writes an error entry with the failure's
    report to the host's log: a failure of the add-on's connection to a server is no client that went away.
    A download that the host's stop ends writes no error."""
    run = HostRun(options, "outgoing-failures-logged", sample_project(options))
    run.start()
    for reset, what in [(False, "a server that never answers the TLS hello"),
                        (True, "a server that resets the connection in the handshake")]:
        server = HandshakeServer(reset)
        logged = "\n".join(log_lines(run)).count(HANDLER_ERROR)
        started = time.monotonic()
        failed = download(run, server)
        print("outgoing-failures-logged: the download from %s answered %d after %.1f s"
              % (what, failed.status, time.monotonic() - started))
        expect(server.hellos >= 1, "%s: the add-on never reached it" % what)
        expect(failed.status == 500, "%s: the download answers an error: %r" % (what, failed))
        # The entry is written before the answer is sent.
        wait_for(lambda: "\n".join(log_lines(run)).count(HANDLER_ERROR) > logged,
                 "error entry in the host's log for the download from %s" % what, bound=LOG_BOUND)
        entry = "\n".join(log_lines(run)).split(HANDLER_ERROR)[-1]
        expect("mbedtls handshake failed" in entry, "%s: the entry carries the failure's report: %r"
               % (what, entry[:600]))

    stalled = HandshakeServer(False)
    threading.Thread(target=download_cut_short, args=(run, stalled), daemon=True).start()
    wait_for(stalled.greeted.is_set, "download that waits for the handshake")
    run.stop()
    stopped = [line for line in log_lines(run) if STOPPED in line]
    expect(not stopped, "the download that the stop ended was logged as an error: %r" % stopped[:3])


JOURNEYS = {
    "answer-heads": journey_answer_heads,
    "bridge-cookies": journey_bridge_cookies,
    "outgoing-failures-logged": journey_outgoing_failures_logged,
}
