"""Bounds on what reaches the add-on from outside, seen from another process: the bridge's cookies are kept within a
browser's bounds however many cookie commands arrive, the oldest going first, and the host's memory stays bounded;
large request bodies that token holders post at once share the room the server gives bodies; the
dialogs a page has the host show cost it no memory that stays, and their lines on standard error keep to a budget, and
so do the downloads whose processing fails, however many a page repeats; a
cookie larger than a browser takes is dropped alone; the server's refusals carry the reason phrases of its table; a
language setting that is no language code is refused unless it is the one already stored; a reload of the texts that
waits on the strings file keeps no lookup waiting."""
import http.client
import os
import re
import socket
import sqlite3
import threading
import time
import urllib.parse

from harness import (REQUEST_BOUND, TOKEN_HEADER, HostRun, JourneyFailure, expect, receive_until, sample_project,
                     zip_bytes)
from hostile_clients import in_threads, memory_peak
from main_thread_waits import PackageServer
from outside_inputs import COOKIES_PER_HOST, SERVER_HEAD_LIMIT, FileServer, cef, cookie_lines, download
from settings import (BUSY_TEXTS, BusyLookups, configuration_file, plant_configuration, read_bytes,
                      write_strings_database)

# The flood: commands for hosts of their own, each with cookies of about 4 KB, the most a browser takes for one.
# The first commands fill the store to its bounds, the others would grow it on without them (59 commands of 10,000
# such cookies once held 3 GB in the host); scaled down to run in seconds while still showing the growth.
FILL_COMMANDS = 20
MORE_COMMANDS = 20
FLOOD_COOKIES = 500
FLOOD_VALUE = 4000
# The cookies of the observed host set before the flood, and after it in one command.
OLD_COOKIES = 100
NEW_COOKIES = 500
# A cookie's name and value together: the most a browser takes for one. Cookies far beyond it, as the bridge may
# send them, and what the head of a request to their site may hold once they are dropped.
COOKIE_BYTES = 4096
HUGE_COOKIE = 16 * 1024 * 1024 - 1024
HUGEST_COOKIE = 250 * 1024 * 1024
SENT_HEAD_BOUND = 16 * 1024
# A small allocator quarantine: freed memory is reused at once, so the peak shows what is kept.
SMALL_QUARANTINE = "quarantine_size_mb=4"

# Alerts a page has the tools add-on show through the route "dialog", which korvex-host cancels: after the first ones
# the host's resident memory stays within the bound however many follow (it once kept some 3.5 KB of every dialog),
# from a few token holders at once on kept-alive connections.
FIRST_DIALOGS = 2000
MORE_DIALOGS = 38000
DIALOG_CLIENTS = 4
DIALOG_GROWTH_BOUND = 5 * 1024 * 1024
# A title longer than a dialog line may be.
DIALOG_ROUTE = "/dialog?type=alert&message=Notice&title=" + "Note%20" * 60
# The budget of dialog lines on standard error: so many a minute, each cut to so many characters.
DIALOG_LINES_PER_MINUTE = 30
DIALOG_LINE_LENGTH = 200
DIALOG_LINE = "Dialog script failure: "

# Downloads through the route "download" whose processing fails, each ending in the add-on's dialog of the result,
# which korvex-host cancels, repeated by two token holders at once (one refused as busy while the other's runs asks
# again): after the first ones the host's resident memory stays within the bound however many follow (it once kept
# every step of the process window of each processing, 16 MB for 20,000).
FIRST_PROCESSED = 1000
ALL_PROCESSED = 10000
PROCESSING_CLIENTS = 2
PROCESSED_GROWTH_BOUND = 2 * 1024 * 1024
# How long a token holder waits before it asks again after a refusal as busy: refusals asked again at once would take
# the host's time from the processing they wait for.
BUSY_PAUSE = 0.005
# A package the add-on fetches and cannot process: its one catalogue file is no XML.
FAILING_PACKAGE = zip_bytes([("catalogue.xml", b"<<<")])

# The largest request body the server takes unless the configuration says otherwise (http_max_body_mb).
SERVER_BODY_LIMIT = 256 * 1024 * 1024

# Token holders post a file of 200 MB each to "addon_data" at once. The bodies the server holds share one budget, so
# the host's peak memory rises by at most 1 GB (six such bodies once raised it by 1.5 GB, and 64 of the largest could
# have held 16 GB), and each body, held back until there is room for it, is answered and written whole.
CONCURRENT_BODIES = 6
CONCURRENT_BODY_BYTES = 200 * 1024 * 1024
CONCURRENT_BODIES_RISE_BOUND = 1024 * 1024 * 1024
BODY_PIECE = 1024 * 1024
# A body of 200 MB posted to "process-file", which names a file: refused as no file of the add-on's, with little more
# memory than the body itself (it was once made wide to be looked at, raising the peak by 1 GB).
PATH_BODY_RISE_BOUND = CONCURRENT_BODY_BYTES * 3 // 2

# The lookups must go on while a reload waits this long for the strings file; a lookup waiting on the reload stops
# them for nearly all of it. Below the ten seconds the reload waits for the file before it goes on without it.
FILE_HELD_SECONDS = 6
LONGEST_LOOKUP_GAP = FILE_HELD_SECONDS / 3


def sent_cookie_names(run, server):
    """The names of the cookies a download from the server sends, in the order sent."""
    answer = download(run, server)
    expect(answer.status == 202, "the download: %r" % answer)
    lines = [line for line in server.heads[-1].split(b"\r\n") if line.lower().startswith(b"cookie:")]
    if not lines:
        return []
    return [pair.split(b"=", 1)[0].decode() for pair in lines[0].split(b":", 1)[1].strip().split(b"; ")]


def journey_cookie_store_bound(options):
    """The bridge sends cookie commands for host after host, far more cookies of 4 KB than a browser keeps: once
    the store is full, the host's peak memory grows by much less than the further cookies hold, the cookies set first
    are gone, and of one command of more cookies than a host may have, the newest are kept and sent."""
    run = HostRun(options, "cookie-store-bound", sample_project(options))
    asan = os.environ.get("ASAN_OPTIONS", "")
    run.start(environment={"ASAN_OPTIONS": (asan + ":" if asan else "") + SMALL_QUARANTINE})
    server = FileServer()
    site = server.url("/")
    expect(cef(run, "IPC_COOKIES", "text/plain", cookie_lines(site, "old", OLD_COOKIES)).status == 200,
           "the first cookies are taken")
    expect(sent_cookie_names(run, server) == ["old%d" % n for n in range(OLD_COOKIES)], "the first cookies are sent")

    lines = "".join("f%d=%s\n" % (n, "v" * FLOOD_VALUE) for n in range(FLOOD_COOKIES))

    def flood(first, count):
        for command in range(first, first + count):
            answer = cef(run, "IPC_COOKIES", "text/plain", "http://flood%d.example/\n" % command + lines)
            expect(answer.status == 200, "flood command %d: %r" % (command, answer))

    flood(0, FILL_COMMANDS)
    full = memory_peak(run)
    flood(FILL_COMMANDS, MORE_COMMANDS)
    grown = memory_peak(run) - full
    more_bytes = MORE_COMMANDS * FLOOD_COOKIES * FLOOD_VALUE
    print("cookie-store-bound: %d commands of %d cookies (%.0f MB of values) after the store was full raised the "
          "host's peak memory by %.1f MB" % (MORE_COMMANDS, FLOOD_COOKIES, more_bytes / 2 ** 20, grown / 2 ** 20))

    left = sent_cookie_names(run, server)
    expect(not left, "the cookies set before %d others are dropped, yet %d are sent: %r"
           % ((FILL_COMMANDS + MORE_COMMANDS) * FLOOD_COOKIES, len(left), left[:3]))
    expect(cef(run, "IPC_COOKIES", "text/plain", cookie_lines(site, "new", NEW_COOKIES)).status == 200,
           "the new cookies are taken")
    sent = sent_cookie_names(run, server)
    newest = ["new%d" % n for n in range(NEW_COOKIES - COOKIES_PER_HOST, NEW_COOKIES)]
    expect(sent == newest, "the newest %d cookies of the host are sent: %d sent, %r ... %r"
           % (COOKIES_PER_HOST, len(sent), sent[:2], sent[-2:]))
    expect(grown < more_bytes // 4, "the host's peak memory grew by %.1f MB for %.1f MB of cookies beyond the bounds"
           % (grown / 2 ** 20, more_bytes / 2 ** 20))
    expect(run.get("info").status == 200, "the server serves on")
    run.stop()


def journey_cookie_size_bound(options):
    """Of the bridge's cookies for a site, one whose name and value are larger than a browser takes is dropped
    alone: the site's other cookies are kept and sent, the one of just the most a browser takes too, and the request
    head stays small; a cookie of 250 MB raises the host's peak memory by little more than its command's body."""
    run = HostRun(options, "cookie-size-bound", sample_project(options))
    asan = os.environ.get("ASAN_OPTIONS", "")
    run.start(environment={"ASAN_OPTIONS": (asan + ":" if asan else "") + SMALL_QUARANTINE})
    server = FileServer()
    site = server.url("/")
    # Attributes do not count towards a cookie's size.
    edge = "edge=" + "e" * (COOKIE_BYTES - len("edge")) + "; Path=/; HttpOnly; SameSite=Lax"
    over = "over=" + "o" * (COOKIE_BYTES + 1 - len("over"))
    big = "big=" + "b" * (HUGE_COOKIE - len("big"))
    lines = [site, "first=1", edge, big, over, "second=2", ""]
    expect(cef(run, "IPC_COOKIES", "text/plain", "\n".join(lines)).status == 200, "the cookies are taken")
    answer = download(run, server)
    expect(answer.status == 202, "the download: %r" % answer)
    head = server.heads[-1]
    cookie = [line for line in head.split(b"\r\n") if line.lower().startswith(b"cookie:")]
    sent = [pair.split(b"=", 1)[0].decode() for pair in cookie[0].split(b":", 1)[1].strip().split(b"; ")] if cookie else []
    print("cookie-size-bound: beside a cookie of %d bytes and one of %d, the site was sent %r in a head of %d bytes"
          % (len(big), len(over), sent, len(head)))
    expect(sent == ["first", "edge", "second"], "the cookies sent: %r" % sent)
    expect(len(head) <= SENT_HEAD_BOUND, "the request head has %d bytes" % len(head))

    before = memory_peak(run)
    huge = site.encode() + b"\nhuge=" + b"h" * HUGEST_COOKIE + b"\n"
    expect(cef(run, "IPC_COOKIES", "text/plain", huge).status == 200, "the command with the huge cookie is answered")
    del huge
    grown = memory_peak(run) - before
    print("cookie-size-bound: a cookie of %d MB raised the host's peak memory by %.0f MB"
          % (HUGEST_COOKIE >> 20, grown / 2 ** 20))
    expect(sent_cookie_names(run, server) == ["first", "edge", "second"], "the site's cookies after the huge one")
    expect(grown <= HUGEST_COOKIE * 3 // 2, "the host's peak memory grew by %.0f MB for a cookie of %d MB"
           % (grown / 2 ** 20, HUGEST_COOKIE >> 20))
    expect(run.get("info").status == 200, "the server serves on")
    run.stop()


def status_line(run, data):
    """The status line the host answers the bytes with, sent on a connection of their own."""
    with socket.create_connection(("127.0.0.1", run.port), timeout=REQUEST_BOUND) as connection:
        connection.sendall(data)
        received = receive_until(connection, b"\r\n")
    return received.split(b"\r\n", 1)[0].decode("latin-1")


def journey_refusal_status_lines(options):
    """A request whose head is larger than the server takes, one whose body is larger than the server takes and
    one that expects "100-continue" are refused with their statuses and, as for every status outside the table of
    reason phrases, the reason "Unknown"; the server serves on."""
    run = HostRun(options, "refusal-status-lines", sample_project(options))
    run.start()
    filler = "X-Filler: %s\r\n" % ("f" * 1000)
    too_large = ("GET /info HTTP/1.1\r\nHost: 127.0.0.1\r\n%s: %s\r\n%s\r\n"
                 % (TOKEN_HEADER, run.token, filler * (SERVER_HEAD_LIMIT // len(filler) + 1))).encode()
    # Only the length is sent: the server refuses the body before any of it comes.
    too_long = ("POST /config HTTP/1.1\r\nHost: 127.0.0.1\r\n%s: %s\r\nContent-Type: application/json\r\n"
                "Content-Length: %d\r\n\r\n" % (TOKEN_HEADER, run.token, SERVER_BODY_LIMIT + 1)).encode()
    expecting = ("POST /info HTTP/1.1\r\nHost: 127.0.0.1\r\n%s: %s\r\nExpect: 100-continue\r\nContent-Length: 2\r\n"
                 "\r\nab" % (TOKEN_HEADER, run.token)).encode()
    for data, expected in [(too_large, "HTTP/1.1 431 Unknown"),
                           (too_long, "HTTP/1.1 413 Unknown"),
                           (expecting, "HTTP/1.1 417 Unknown")]:
        line = status_line(run, data)
        expect(line == expected, "the status line %r, not %r" % (line, expected))
    expect(run.get("info").status == 200, "the server serves on")
    run.stop()


def journey_config_language_code(options):
    """POST "config" with a "lang" that is no language code (100,000 characters, a quote, a path, a number) is
    refused with 400 and stores nothing, neither that key nor the others of the same body; language codes and the
    language names the add-on knows are stored."""
    run = HostRun(options, "config-language-code", sample_project(options))
    run.start()
    expect(run.post_json("config", {"lang": "cs-CZ"}).status == 200, "a language code is stored")
    path = configuration_file(run)
    saved = read_bytes(path)
    shown = run.get("config").json()
    for refused in ["x" * 100000, "en'; DROP TABLE language; --", "../../etc", "e", "en_US", "en-", 7, ["en"]]:
        answer = run.post_json("config", {"lang": refused, "proxyBypass": "refused.example"})
        expect(answer.status == 400 and answer.reason == "Invalid language code",
               "lang %r is refused: %r %r" % (str(refused)[:40], answer, answer.reason))
        expect(read_bytes(path) == saved, "lang %r changed the saved file" % str(refused)[:40])
        expect(run.get("config").json() == shown, "lang %r changed the configuration shown" % str(refused)[:40])
    for taken in ["en", "en-GB", "sr-Latn-RS", "english", ""]:
        answer = run.post_json("config", {"lang": taken})
        expect(answer.status == 200, "lang %r is stored: %r" % (taken, answer))
        shown = run.get("config").json()
        expect(shown.get("lang", "") == taken, "lang %r shown: %r" % (taken, shown))
    run.stop()


def journey_config_unchanged_language(options):
    """A configuration file that already holds a "lang" the language-code check does not take ("cs_CZ"): the page
    posts the configuration it was shown back with one other change, and the change is stored, the language kept;
    only a "lang" that changes is checked."""
    run = HostRun(options, "config-unchanged-language", sample_project(options))
    path = plant_configuration(run, ["lang=cs_CZ"])
    run.start()
    shown = run.get("config").json()
    expect(shown.get("lang") == "cs_CZ", "the stored language is shown: %r" % shown)
    shown["proxybypass"] = "kept.example"
    answer = run.post_json("config", shown)
    expect(answer.status == 200, "the configuration posted back with its stored language: %r %r"
           % (answer, answer.reason))
    saved = read_bytes(path)
    expect(b"proxybypass=kept.example" in saved and b"lang=cs_CZ" in saved, "saved: %r" % saved)
    expect(run.get("config").json() == shown, "the configuration shown is the one posted")
    changed = run.post_json("config", {"lang": "cs_SK", "proxybypass": "refused.example"})
    expect(changed.status == 400 and changed.reason == "Invalid language code",
           "a changed language is still checked: %r %r" % (changed, changed.reason))
    expect(read_bytes(path) == saved, "the refused change left the file as it was")
    run.stop()


def journey_texts_reload_keeps_lookups(options):
    """Another program holds the strings file while a change of language reloads the texts, so the reload waits:
    meanwhile other clients have texts looked up (the file routes' answer that a download is under way) and are
    answered all along, in the old language; once the file is free the reload ends with the new language."""
    run = HostRun(options, "texts-reload-keeps-lookups", sample_project(options))
    strings = run.path("addons", "korvextools_loc.db")
    write_strings_database(strings)
    run.start()
    expect(run.post("localization", "en").status == 200, "English to start with")
    changed = {}

    def change_language():
        changed["answer"] = run.post("localization", "cs")
        changed["at"] = time.monotonic()

    holder = sqlite3.connect(strings, isolation_level=None)
    changer = threading.Thread(target=change_language)
    lookups = BusyLookups(run, 2)
    try:
        holder.execute("BEGIN IMMEDIATE")
        changer.start()
        window_start = time.monotonic() + 1
        time.sleep(FILE_HELD_SECONDS)
        released = time.monotonic()
        holder.execute("COMMIT")
        changer.join(REQUEST_BOUND)
    finally:
        holder.close()
        lookups.stop()

    expect(changed.get("answer") is not None and changed["answer"].status == 200, "the change: %r" % changed)
    expect(changed["at"] >= released, "the reload waited for the strings file")
    during = sorted(at for at, _, _ in lookups.answers if window_start <= at <= released)
    gaps = [later - earlier for earlier, later in zip([window_start] + during, during + [released])]
    print("texts-reload-keeps-lookups: %d lookups answered while the reload waited %.1f s; the longest gap %.2f s"
          % (len(during), released - window_start, max(gaps)))
    expect(max(gaps) < LONGEST_LOOKUP_GAP, "lookups waited %.1f s for the reload" % max(gaps))
    wrong = [answer for answer in lookups.answers if answer[1:] not in [(400, text) for text in BUSY_TEXTS.values()]]
    expect(not wrong, "answers that are not the busy text: %r" % wrong[:3])
    expect(all(text == BUSY_TEXTS["en"] for at, _, text in lookups.answers if at <= released),
           "English while the file was held")
    current = run.get("localization").json().get("CURRENT_LANGUAGE")
    expect(current == "cs", "the new language once the reload ended: %r" % current)
    run.stop()


def resident_memory(run):
    """The host's resident memory now, in bytes."""
    with open("/proc/%d/status" % run.process.pid) as source:
        for line in source:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise JourneyFailure("no VmRSS for the host")


def show_dialogs(run, count):
    """`count` alerts through the route "dialog", shared among DIALOG_CLIENTS token holders."""
    def client(index):
        connection = http.client.HTTPConnection("127.0.0.1", run.port, timeout=REQUEST_BOUND)
        try:
            for _ in range(count // DIALOG_CLIENTS):
                connection.request("GET", DIALOG_ROUTE, headers={TOKEN_HEADER: run.token})
                answer = connection.getresponse()
                answer.read()
                if answer.status != 200:
                    return answer.status
            return 200
        finally:
            connection.close()
    statuses = in_threads(DIALOG_CLIENTS, client)
    expect(statuses == [200] * DIALOG_CLIENTS, "the alerts were answered: %r" % statuses)


def journey_dialog_record_bound(options):
    """Alert after alert that a page has the tools add-on show, which korvex-host cancels: once the first ones were
    shown, the host's resident memory stays within DIALOG_GROWTH_BOUND however many follow, and the lines that tell of
    them on standard error keep to their budget."""
    run = HostRun(options, "dialog-record-bound", sample_project(options))
    asan = os.environ.get("ASAN_OPTIONS", "")
    run.start(environment={"ASAN_OPTIONS": (asan + ":" if asan else "") + SMALL_QUARANTINE})
    started = time.monotonic()
    show_dialogs(run, FIRST_DIALOGS)
    first = resident_memory(run)
    show_dialogs(run, MORE_DIALOGS)
    grown = resident_memory(run) - first
    minutes = (time.monotonic() - started) / 60
    lines = [line for line in run.read("stderr.log").splitlines() if DIALOG_LINE in line]
    print("dialog-record-bound: %d more alerts grew the host's resident memory by %.1f MB (%.0f bytes an alert); "
          "%d lines told of the %d alerts in %.1f minutes" % (MORE_DIALOGS, grown / 2 ** 20, grown / MORE_DIALOGS,
                                                              len(lines), FIRST_DIALOGS + MORE_DIALOGS, minutes))
    expect(grown <= DIALOG_GROWTH_BOUND, "the host's resident memory grew by %.1f MB for %d alerts"
           % (grown / 2 ** 20, MORE_DIALOGS))
    expect(lines, "the host tells of the alerts it cancelled")
    expect(len(lines) <= DIALOG_LINES_PER_MINUTE * (int(minutes) + 2), "%d dialog lines in %.1f minutes"
           % (len(lines), minutes))
    expect(all(len(line) <= DIALOG_LINE_LENGTH + len("... (1000 characters)") for line in lines),
           "the dialog lines are cut to their length: %r" % max(lines, key=len))
    run.stop()


def process_failing(run, route, count):
    """Downloads through the route, from PROCESSING_CLIENTS token holders at once, until `count` more were processed
    (each answered 200 with the processing's error); a download refused while another runs (400) is asked again
    after BUSY_PAUSE.
    Answers how many were refused so."""
    lock = threading.Lock()
    counts = {"processed": 0, "refused": 0}

    def client(index):
        connection = http.client.HTTPConnection("127.0.0.1", run.port, timeout=REQUEST_BOUND)
        try:
            while True:
                with lock:
                    if counts["processed"] >= count:
                        return None
                connection.request("GET", route, headers={TOKEN_HEADER: run.token})
                answer = connection.getresponse()
                body = answer.read()
                if answer.status not in (200, 400):
                    return "%d %r" % (answer.status, body[:200])
                with lock:
                    counts["processed" if answer.status == 200 else "refused"] += 1
                if answer.status == 400:
                    time.sleep(BUSY_PAUSE)
        finally:
            connection.close()
    failures = [failure for failure in in_threads(PROCESSING_CLIENTS, client) if failure]
    expect(not failures, "a download answered %s" % failures)
    return counts["refused"]


def journey_failed_processing_bound(options):
    """Two token holders repeat a download whose processing fails, each processing ending in a dialog of its result
    that korvex-host cancels: once the first ones were processed, the host's resident memory stays within
    PROCESSED_GROWTH_BOUND however many follow."""
    run = HostRun(options, "failed-processing-bound", sample_project(options))
    asan = os.environ.get("ASAN_OPTIONS", "")
    run.start(environment={"ASAN_OPTIONS": (asan + ":" if asan else "") + SMALL_QUARANTINE})
    server = PackageServer(FAILING_PACKAGE)
    route = "/download?url=" + urllib.parse.quote(server.url("/fetched.zip"), safe="")
    started = time.monotonic()
    refused = process_failing(run, route, FIRST_PROCESSED)
    first = resident_memory(run)
    refused += process_failing(run, route, ALL_PROCESSED - FIRST_PROCESSED)
    grown = resident_memory(run) - first
    more = ALL_PROCESSED - FIRST_PROCESSED
    print("failed-processing-bound: resident memory %.1f MB after %d processed downloads, %.1f MB after %d (%.0f bytes "
          "a download; %d refused as busy; %.1f minutes)"
          % (first / 2 ** 20, FIRST_PROCESSED, (first + grown) / 2 ** 20, ALL_PROCESSED, grown / more, refused,
             (time.monotonic() - started) / 60))
    expect(grown <= PROCESSED_GROWTH_BOUND, "the host's resident memory grew by %.1f MB for %d more processed downloads"
           % (grown / 2 ** 20, more))
    expect(DIALOG_LINE in run.read("stderr.log"), "the host tells of the dialogs it cancelled")


def post_in_pieces(run, route, size, fill):
    """POSTs a body of `size` bytes, each the byte `fill`, on a connection of its own, sent in pieces so that this
    process does not hold it whole; the answer's status (0 when the host closed without one)."""
    head = ("POST /%s HTTP/1.1\r\nHost: 127.0.0.1\r\n%s: %s\r\nContent-Type: application/octet-stream\r\n"
            "Content-Length: %d\r\n\r\n" % (route, TOKEN_HEADER, run.token, size)).encode()
    piece = fill * BODY_PIECE
    with socket.create_connection(("127.0.0.1", run.port), timeout=REQUEST_BOUND) as connection:
        try:
            connection.sendall(head)
            for sent in range(0, size, BODY_PIECE):
                connection.sendall(piece[:min(BODY_PIECE, size - sent)])
        except (BrokenPipeError, ConnectionResetError):
            pass
        received = receive_until(connection, b"\r\n")
    found = re.match(rb"HTTP/1\.[01] (\d{3})", received)
    return int(found.group(1)) if found else 0


def find_file(folder, name):
    """The path of the file of that name under the folder, None when there is none."""
    for parent, _, files in os.walk(folder):
        if name in files:
            return os.path.join(parent, name)
    return None


def journey_concurrent_bodies(options):
    """Six token holders post a file of 200 MB each to "addon_data" at the same time: the host's peak resident memory
    rises by at most 1 GB, every body is answered 200, and each file holds the whole body its client sent."""
    run = HostRun(options, "concurrent-bodies", sample_project(options))
    asan = os.environ.get("ASAN_OPTIONS", "")
    run.start(environment={"ASAN_OPTIONS": (asan + ":" if asan else "") + SMALL_QUARANTINE})
    expect(run.get("info").status == 200, "the server serves")
    before = memory_peak(run)
    started = time.monotonic()

    def post(index):
        return post_in_pieces(run, "addon_data?type=file&module=body%d" % index, CONCURRENT_BODY_BYTES,
                              bytes([ord("a") + index]))
    statuses = in_threads(CONCURRENT_BODIES, post)
    rise = memory_peak(run) - before
    print("concurrent-bodies: %d bodies of %d MB at once raised the host's peak memory by %.0f MB (from %.0f MB) in "
          "%.1f s; answers %r" % (CONCURRENT_BODIES, CONCURRENT_BODY_BYTES >> 20, rise / 2 ** 20, before / 2 ** 20,
                                  time.monotonic() - started, statuses))
    expect(statuses == [200] * CONCURRENT_BODIES, "every body is answered 200: %r" % statuses)
    for index in range(CONCURRENT_BODIES):
        path = find_file(run.path("data"), "body%d" % index)
        expect(path is not None, "the file of body %d is written" % index)
        size = os.path.getsize(path)
        with open(path, "rb") as written:
            written.seek(size - 1)
            last = written.read(1)
        expect(size == CONCURRENT_BODY_BYTES and last == bytes([ord("a") + index]),
               "the file of body %d holds %d bytes ending in %r" % (index, size, last))
    expect(rise <= CONCURRENT_BODIES_RISE_BOUND, "the host's peak memory rose by %.0f MB for %d bodies of %d MB"
           % (rise / 2 ** 20, CONCURRENT_BODIES, CONCURRENT_BODY_BYTES >> 20))
    expect(run.get("info").status == 200, "the server serves on")
    run.stop()


def journey_long_path_body(options):
    """A body of 200 MB posted to "process-file" is refused with 403, as any name of a file outside the add-on's
    folders is, and raises the host's peak resident memory by little more than the body itself."""
    run = HostRun(options, "long-path-body", sample_project(options))
    asan = os.environ.get("ASAN_OPTIONS", "")
    run.start(environment={"ASAN_OPTIONS": (asan + ":" if asan else "") + SMALL_QUARANTINE})
    expect(run.get("info").status == 200, "the server serves")
    before = memory_peak(run)
    status = post_in_pieces(run, "process-file", CONCURRENT_BODY_BYTES, b"p")
    rise = memory_peak(run) - before
    print("long-path-body: a body of %d MB posted to process-file was answered %d and raised the host's peak memory by "
          "%.0f MB" % (CONCURRENT_BODY_BYTES >> 20, status, rise / 2 ** 20))
    expect(status == 403, "the body is refused as no file of the add-on's: %d" % status)
    expect(rise <= PATH_BODY_RISE_BOUND, "the host's peak memory rose by %.0f MB for a body of %d MB"
           % (rise / 2 ** 20, CONCURRENT_BODY_BYTES >> 20))
    expect(run.get("info").status == 200, "the server serves on")
    run.stop()


JOURNEYS = {
    "concurrent-bodies": journey_concurrent_bodies,
    "long-path-body": journey_long_path_body,
    "cookie-store-bound": journey_cookie_store_bound,
    "dialog-record-bound": journey_dialog_record_bound,
    "failed-processing-bound": journey_failed_processing_bound,
    "cookie-size-bound": journey_cookie_size_bound,
    "refusal-status-lines": journey_refusal_status_lines,
    "config-language-code": journey_config_language_code,
    "config-unchanged-language": journey_config_unchanged_language,
    "texts-reload-keeps-lookups": journey_texts_reload_keeps_lookups,
}
