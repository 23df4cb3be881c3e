"""What the add-on takes from outside, bounded: the answers of the servers it downloads from."""
import socket
import threading
import urllib.parse

from harness import AT_END, HostRun, expect, receive_until, sample_project

# The local server's head limit (HTTPServer::Limits), which the add-on applies to the heads it receives too.
SERVER_HEAD_LIMIT = 65536


def answer(head_lines=b"", body=b"drawing"):
    """A download's answer: a file to save (the host cancels the save dialog), the head made longer by the lines."""
    return (b"HTTP/1.1 200 OK\r\n" + head_lines + b'Content-Disposition: attachment; filename="plan.txt"\r\n'
            b"X-Korvex-Operation: save\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % len(body) + body)


class FileServer:
    """A web server on 127.0.0.1 that answers every request with the answer of the moment and keeps each
    request's head."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.answer = answer()
        self.heads = []
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()
        AT_END.append(self.stop)

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            with connection:
                self.heads.append(receive_until(connection, b"\r\n\r\n"))
                try:
                    connection.sendall(self.answer)
                except OSError:
                    pass  # the add-on stopped reading

    def stop(self):
        self.listener.close()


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


JOURNEYS = {
    "answer-heads": journey_answer_heads,
}
