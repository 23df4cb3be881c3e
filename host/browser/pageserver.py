"""A static web server on a loopback port of its own: the origin the test pages come from, as the maker's
web pages come from an origin other than the add-on's web API. It serves the files of the pages folder
and the files a journey adds (packages, expected contents), and nothing else."""
import http.server
import mimetypes
import os
import threading


class PageServer:
    def __init__(self, folder, added=None):
        self.files = {}
        for name in os.listdir(folder):
            with open(os.path.join(folder, name), "rb") as source:
                self.files[name] = source.read()
        self.files.update(added or {})
        files = self.files

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                name = self.path.split("?", 1)[0].split("#", 1)[0].lstrip("/")
                if name not in files:
                    self.send_error(404)
                    return
                kind = mimetypes.guess_type(name)[0] or "application/octet-stream"
                if name.endswith(".js"):
                    kind = "text/javascript"  # module scripts are refused under any other type
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(files[name])))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(files[name])

            def log_message(self, *arguments):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def origin(self):
        return "http://127.0.0.1:%d" % self.server.server_address[1]

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
