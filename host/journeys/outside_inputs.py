"""What the add-on takes from outside, bounded: the answers of the servers it downloads from, and the bridge's
cookies and cookie-store password on its command route."""
import urllib.parse

from harness import HostRun, LoopbackServer, expect, receive_until, sample_project

# The local server's head limit (HTTPServer::Limits), which the add-on applies to the heads it receives too.
SERVER_HEAD_LIMIT = 65536
# The most cookies of one IPC_COOKIES command, and the longest cookie-store password.
COOKIE_BOUND = 10000
PASSWORD_BOUND = 1024
# The most cookies the store keeps for one host (CookiesManager), the newest.
COOKIES_PER_HOST = 180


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


JOURNEYS = {
    "answer-heads": journey_answer_heads,
    "bridge-cookies": journey_bridge_cookies,
}
