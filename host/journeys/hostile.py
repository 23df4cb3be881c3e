"""Hostile requests with a valid token: clear errors, nothing written outside the add-on's folders."""
import io
import os
import zipfile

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
    "stray-quote-map": journey_stray_quote_map,
}
