"""Hostile requests with a valid token: clear errors, nothing written outside the add-on's folders."""
import io
import os
import resource
import signal
import struct
import zipfile
import zlib

from core import SVG_DRAWING
from harness import (RUN_FILES, TOKEN_HEADER, WALLS, ZONE, HostRun, elements_of, expect, post_package,
                     sample_project, zip_bytes)

# Bytes after a form with a long boundary, in which a search for the boundary would take long.
LONG_FORM_FILLER = 4 * 1024 * 1024


def hostile_zip(kind):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        if kind == "climbing":
            archive.writestr("../../escaped-by-zip.svg", SVG_DRAWING)
            archive.writestr("drawing/../../../escaped-too.svg", SVG_DRAWING)
        elif kind == "absolute":
            archive.writestr("/tmp/korvex-journey-absolute.svg", SVG_DRAWING)
        elif kind == "link":
            link = zipfile.ZipInfo("linked.svg")
            link.external_attr = (0o120777 << 16)
            archive.writestr(link, "../../../../etc/passwd")
    return buffer.getvalue()


def journey_hostile_requests(options):
    """Hostile requests with a valid token: clear errors, nothing written outside, the project unchanged, serving on."""
    run = HostRun(options, "hostile-requests", sample_project(options))
    run.start()
    before = run.get("element/wall?array=1&user_data=1")
    expect(before.status == 200, "the walls before")
    fills_before = run.get("attribute/fill?array=1&user_data=1")

    for path in ["temp/..%2f..%2fproject.json?type=get", "temp/%2e%2e/%2e%2e/project.json?type=get",
                 "temp/../../project.json?type=get", "temp/%2fetc%2fpasswd?type=get",
                 "temp/..?type=delete", "temp/%2e%2e?type=delete"]:
        answer = run.get(path)
        expect(answer.status in (400, 403, 404, 500), "%s: %r" % (path, answer))
        expect(b"root:" not in answer.body and b"stories" not in answer.body, "%s leaked a file" % path)
    expect(os.path.exists(run.project_file), "the project file is still there")

    for kind in ["climbing", "absolute", "link"]:
        answer = post_package(run, "%s.zip" % kind, hostile_zip(kind))
        expect(answer.status in (200, 202, 400, 403, 500), "a %s zip: %r" % (kind, answer))

    for name in ["../../escaped-name.zip", "..\\..\\escaped-name.zip"]:
        answer = run.post("process", zip_bytes([]),
                          headers={"Content-Disposition": 'attachment; filename="%s"' % name})
        expect(answer.status != 0, "a climbing file name: %r" % answer)
    run.settle()

    too_large = ("POST /process HTTP/1.1\r\nHost: 127.0.0.1\r\n%s: %s\r\nContent-Type: application/zip\r\n"
                 "Content-Length: 300000000000\r\n\r\n" % (TOKEN_HEADER, run.token)).encode()
    expect(run.raw(too_large) == 413, "a body past the limit is refused with 413")

    # A multipart boundary is at most 70 characters long: a longer one makes no form, whatever the body's size.
    for length, answer_text in [(70, b"Unsupported url scheme"), (71, b"Failed to decode POST parameters"),
                                (30001, b"Failed to decode POST parameters")]:
        boundary = "-" * length
        form = ("--%s\r\nContent-Disposition: form-data; name=\"url\"\r\n\r\nfile:///etc/passwd\r\n--%s--\r\n"
                % (boundary, boundary))
        if length > 70:
            # Runs of dashes a little longer than the boundary: each place in them starts the boundary again.
            run_of_dashes = "-" * (length + 1) + "x"
            form += run_of_dashes * (LONG_FORM_FILLER // len(run_of_dashes))
        answer = run.post("download", form, headers={"Content-Type": "multipart/form-data; boundary=" + boundary})
        expect(answer.status == 400 and answer.body == answer_text,
               "a form whose boundary has %d characters: %r" % (length, answer))

    for kind in ["wall", "zone"]:
        malformed = run.post("element/%s/%s" % (kind, WALLS[0] if kind == "wall" else ZONE), "{not json",
                             headers={"Content-Type": "application/json"})
        expect(malformed.status == 400, "malformed JSON to element/%s: %r" % (kind, malformed))
    wrong_kind = run.post_json("element/wall/%s" % WALLS[0], {"header": {"type": "zone"}})
    expect(wrong_kind.status == 500 and b"doesn't match" in wrong_kind.body, "a wrong kind: %r" % wrong_kind)
    for body in ["[1, 2", '{"header": 7}', '"just text"', '{"header": {}, "user_data": [1, 2]}']:
        answer = run.post("element/wall/%s" % WALLS[1], body)
        expect(answer.status in (200, 400, 500), "element body %s: %r" % (body, answer))
    not_a_kind = run.get("element/spaceship")
    expect(not_a_kind.status in (400, 404), "an unknown element kind: %r" % not_a_kind)
    for body in ["{broken", '["not", "an", "object"]', '{"name": 12}']:
        answer = run.post("attribute/fill/1", body)
        expect(answer.status in (200, 400, 500), "attribute body %s: %r" % (body, answer))
    unknown = run.get("attribute/starship")
    expect(unknown.status in (400, 404), "an unknown attribute kind: %r" % unknown)
    expect(run.get("addon_data?type=file&module=..%2f..%2fescaped.txt").status == 400, "a climbing module name")
    expect(run.post("addon_data?type=file&module=..", "x").status == 400, "a module name of ..")
    for module in ["..%2f..%2fescaped.txt", "%2fetc%2fescaped.txt", ".."]:
        answer = run.post("project_data?type=file&module=%s" % module, "x")
        expect(answer.status == 400, "a project file module %s: %r" % (module, answer))

    cut = ("POST /element/wall/%s HTTP/1.1\r\nHost: 127.0.0.1\r\n%s: %s\r\nContent-Type: application/json\r\n"
           "Content-Length: 1000\r\n\r\n{\"header\": {}, \"user_data\"" % (WALLS[2], TOKEN_HEADER, run.token)).encode()
    run.raw(cut, read_answer=False)

    after = run.get("element/wall?array=1&user_data=1")
    expect(after.status == 200, "the host keeps serving")
    expect(after.json() == before.json(), "the walls are unchanged")
    fills_after = run.get("attribute/fill?array=1&user_data=1")
    expect(fills_after.json() == fills_before.json(), "the fills are unchanged: %r" % fills_after)
    info = run.get("info")
    expect(info.status == 200, "the status route answers")

    dump = run.stop()
    expect(len(elements_of(dump, "wall")) == 4, "the project keeps its walls")
    expect(not elements_of(dump, "line"), "no hostile drawing was placed")
    strays = run.files_outside(*RUN_FILES)
    expect(not strays, "files outside the add-on's folders: %r" % strays)
    for escaped in ["escaped-by-zip.svg", "escaped-too.svg", "escaped-name.zip", "escaped.txt"]:
        expect(not os.path.exists(run.path(escaped)) and not os.path.exists(os.path.join("/tmp", escaped)),
               "%s was written" % escaped)
    expect(not os.path.exists("/tmp/korvex-journey-absolute.svg"), "the absolute member was written")


def raw_deflate(data):
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    return compressor.compress(data) + compressor.flush()


def shared_member_zip(plain, names):
    """One deflated member whose local header every central header points at: each name unpacks it again."""
    data = raw_deflate(plain)
    crc = zlib.crc32(plain)
    first = names[0].encode()
    local = struct.pack("<IHHHHHIIIHH", 0x04034b50, 20, 0, 8, 0, 0, crc, len(data), len(plain), len(first), 0)
    body = local + first + data
    directory = b""
    for name in names:
        encoded = name.encode()
        directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 20, 20, 0, 8, 0, 0, crc, len(data), len(plain),
                                 len(encoded), 0, 0, 0, 0, 0x20, 0) + encoded
    end = struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, len(names), len(names), len(directory), len(body), 0)
    return body + directory + end


def sparse_bytes(size):
    """Bytes that deflate to about a fortieth of their size: a few random ones in every 4 KiB of zeros."""
    block = bytearray(4096)
    chunks = []
    for _ in range(size // 4096):
        block[:64] = os.urandom(64)
        chunks.append(bytes(block))
    return b"".join(chunks)


def written_files(run):
    """The files the host wrote under its data and temporary folders, with their sizes; its logs apart."""
    found = {}
    for top in ("data", "tmp"):
        for folder, _, files in os.walk(run.path(top)):
            for name in files:
                path = os.path.join(folder, name)
                if not (name.endswith(".log") and "Logs" in folder):
                    found[os.path.relpath(path, run.root)] = os.path.getsize(path)
    return found


def host_log(run):
    text = ""
    for folder, _, files in os.walk(run.path("data")):
        for name in files:
            if name.endswith(".log") and "Logs" in folder:
                with open(os.path.join(folder, name), "rb") as source:
                    text += source.read().decode("utf-8", "replace")
    return text


def limit_file_size(size):
    """In the host's child before it starts: no file it writes may grow past `size` bytes, as on a disk that is
    full; a write past it fails (EFBIG, the signal that would end the host ignored)."""
    resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)


def journey_package_bounds(options):
    """Packages that would fill the disk: refused before anything is written, or stopped cleanly when the disk
    is full (a file size limit stands for it); nothing of them stays, and the host goes on taking packages."""
    run = HostRun(options, "package-bounds", sample_project(options))
    run.start(preexec=lambda: limit_file_size(16 << 20))
    packages = [
        ("overlapping.zip", shared_member_zip(bytes(16 << 20), ["drawing%d.svg" % n for n in range(40)])),
        ("dense.zip", zip_bytes([("note.txt", "small"), ("zeros.svg", bytes(256 << 20))])),
        ("too-large-for-the-disk.zip", zip_bytes([("part%d.svg" % n, sparse_bytes(1 << 20)) for n in range(4)]
                                                 + [("huge.svg", sparse_bytes(24 << 20))])),
    ]
    before = written_files(run)
    for name, data in packages:
        expect(len(data) < (2 << 20), "%s is a small package: %d bytes" % (name, len(data)))
        answer = post_package(run, name, data)
        expect(answer.status == 500, "%s is refused: %r" % (name, answer))
        expect(written_files(run) == before, "nothing of %s stays: %r" % (name, written_files(run)))
    log = host_log(run)
    for reason in ["overlap", "would unpack to 268435456 bytes, more than 200 times", "huge.svg: File too large"]:
        expect(reason in log, "the log says why (%s):\n%s" % (reason, log[-3000:]))
    answer = post_package(run, "drawing.zip", zip_bytes([("drawing.svg", SVG_DRAWING)]))
    expect(answer.status in (200, 202), "a drawing after them is taken: %r" % answer)
    run.settle()
    dump = run.stop()
    expect(len(elements_of(dump, "line")) >= 1, "the drawing's lines are in the project")


def journey_stray_quote_map(options):
    """A cadastral map whose first header line has a stray double quote: the quote costs that line, the map is
    drawn."""
    run = HostRun(options, "stray-quote-map", sample_project(options))
    run.start()
    with open(os.path.join(options.data, "parcel.vfk"), "rb") as source:
        vfk = source.read()
    stray = vfk.replace(b'&HVERZE;"5.1"', b'&HVERZE;"5.1', 1)
    expect(stray != vfk, "the map's header line")
    answer = post_package(run, "stray.zip", zip_bytes([("stray.vfk", stray)]))
    expect(answer.status in (200, 202) and b"STR_CREATED_SUCCESSFULLY" in answer.body,
           "the map is drawn: %r" % answer)
    run.settle()
    dump = run.stop()
    layers = [layer["name"] for layer in dump["attributes"]["layer"]]
    expect("KX_hranice_parcel" in layers, "the map's layers are made: %r" % layers)
    parcels = [element for element in dump["elements"] if element["layer"] == layers.index("KX_hranice_parcel") + 1]
    expect(len(parcels) == 1, "the parcel's polygon is drawn: %r" % parcels)


JOURNEYS = {
    "hostile-requests": journey_hostile_requests,
    "package-bounds": journey_package_bounds,
    "stray-quote-map": journey_stray_quote_map,
}
