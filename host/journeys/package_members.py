"""Packages whose members are far larger than real ones, posted as the web interface posts a download to "process":
the host's memory stays bounded while it answers and goes back to where it was, whatever the member's kind, and
SIGTERM during such a package's processing, or during the start with a project just within its bound, ends the host
within a few seconds and cleanly."""
import io
import json
import os
import threading
import time
import zipfile

from harness import HostRun, expect, post_package, sample_project, wait_for
from hostile_clients import memory_peak
from large_projects import project_of_walls
from stopping import files_named, in_background, io_count, timed_stop

# An XML member of this form makes an XML parser hold over a hundred times its size: an element per four bytes.
DENSE_XML_HEAD = b"<r>"
DENSE_XML_ELEMENT = b"<a/>"
DENSE_XML_TAIL = b"</r>"
# The members of the memory journeys, and how much the host's peak may rise for one and how near its resident memory
# must come back to where it was once the package is answered.
METADATA_MEMBER = 20 * 1000 * 1000
SVG_MEMBER = 20 * 1000 * 1000
DIR_CONF_MEMBER = 60 * 1000 * 1000
PEAK_RISE_BOUND = 1000 * 1000 * 1000
RESIDENT_BACK_BOUND = 50 * 1000 * 1000
SETTLE_BOUND = 10
# The package whose processing is stopped, and when: well inside its processing.
STOPPED_PACKAGE_MEMBER = 41900 * 1000
STOP_AFTER_POST = 4.0
STOP_AFTER_UNPACK = 3.0
# The project of the stopped start: just within the 64 MiB its read takes, and when the stop comes.
PROJECT_BOUND = 64 * 1024 * 1024
PROJECT_BELOW_BOUND = 256 * 1024
STOP_AFTER_START = 1.5
# How long the host may take to end after SIGTERM.
STOP_BOUND = 15
# A small allocator quarantine: freed memory is given back at once, so what stays is what the host keeps.
SMALL_QUARANTINE = "quarantine_size_mb=4"


def stored_package(name, data):
    """A zip of one member stored as it is (no compression), as zip -0 writes it."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_STORED) as archive:
        archive.writestr(name, data)
    return buffer.getvalue()


def dense_xml(size):
    """`<r>`, then `<a/>` until the text has about `size` bytes, then `</r>`."""
    count = (size - len(DENSE_XML_HEAD) - len(DENSE_XML_TAIL)) // len(DENSE_XML_ELEMENT)
    return DENSE_XML_HEAD + DENSE_XML_ELEMENT * count + DENSE_XML_TAIL


def resident_memory(run):
    """The host's resident memory now, in bytes."""
    with open("/proc/%d/status" % run.process.pid) as source:
        for line in source:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


def small_quarantine():
    asan = os.environ.get("ASAN_OPTIONS", "")
    return {"ASAN_OPTIONS": (asan + ":" if asan else "") + SMALL_QUARANTINE}


def member_memory(options, journey, member, data):
    """Posts a stored package of the one member; checks the rise of the host's peak and that its resident memory
    comes back once the package is answered."""
    package = stored_package(member, data)
    del data
    run = HostRun(options, journey, sample_project(options))
    run.start(environment=small_quarantine())
    expect(run.get("info").status == 200, "the host serves before the package")
    peak_before, resident_before = memory_peak(run), resident_memory(run)
    started = time.monotonic()
    answer = post_package(run, "package.zip", package)
    took = time.monotonic() - started
    expect(run.get("info").status == 200, "the host serves after the package")
    peak_rise = memory_peak(run) - peak_before
    # The request ends a moment after its answer (its result is then shown): what it held goes with it.
    settled = time.monotonic() + SETTLE_BOUND
    while resident_memory(run) > resident_before + RESIDENT_BACK_BOUND and time.monotonic() < settled:
        time.sleep(0.2)
    resident_after = resident_memory(run)
    print("%s: a %.1f MB member %s answered %d after %.1f s; the host's peak rose by %.0f MB, its resident memory "
          "went from %.0f MB to %.0f MB" % (journey, len(package) / 1e6, member, answer.status, took, peak_rise / 1e6,
                                           resident_before / 1e6, resident_after / 1e6))
    expect(answer.status in (200, 202), "the package was answered %r" % answer)
    expect(peak_rise <= PEAK_RISE_BOUND, "the host's peak rose by %.0f MB, more than %.0f MB"
           % (peak_rise / 1e6, PEAK_RISE_BOUND / 1e6))
    expect(resident_after <= resident_before + RESIDENT_BACK_BOUND,
           "the host holds %.0f MB after the package, %.0f MB before" % (resident_after / 1e6, resident_before / 1e6))
    run.stop()


def journey_large_metadata_member(options):
    """A package whose one member is a 20 MB ".metadata" of an element per four bytes raises the host's peak by
    less than 1 GB and leaves it holding what it held before."""
    member_memory(options, "large-metadata-member", "x.metadata", dense_xml(METADATA_MEMBER))


def journey_large_svg_member(options):
    """A package whose one member is a 20 MB drawing ".svg" of an element per four bytes (within the bytes a drawing
    may have) raises the host's peak by less than 1 GB and leaves it holding what it held before."""
    member_memory(options, "large-svg-member", "map.svg", dense_xml(SVG_MEMBER))


def journey_large_dir_conf_member(options):
    """A package whose one member is a 60 MB "dir.conf" raises the host's peak by less than 1 GB and leaves it
    holding what it held before."""
    member_memory(options, "large-dir-conf-member", "dir.conf", b"objects" * (DIR_CONF_MEMBER // len(b"objects")))


def expect_clean_stop(run, journey, took, what):
    """The host ended within STOP_BOUND with exit code 0."""
    code = run.process.returncode
    print("%s: SIGTERM %s: the host ended %.1f s later, exit code %s" % (journey, what, took, code))
    expect(code is not None, "the host had not ended %.1f s after SIGTERM" % took)
    expect(took <= STOP_BOUND, "the host took %.1f s to end, more than %d" % (took, STOP_BOUND))
    expect(code == 0, "korvex-host exited with %d" % code)


def journey_stop_during_large_package(options):
    """SIGTERM 4 s after a 41.9 MB package of an XML member of an element per four bytes was posted: the host ends
    within a few seconds with exit code 0."""
    package = stored_package("x.metadata", dense_xml(STOPPED_PACKAGE_MEMBER))
    run = HostRun(options, "stop-during-large-package", sample_project(options))
    run.start()
    posted = time.monotonic()
    answered = threading.Event()

    def post():
        post_package(run, "package.zip", package)
        answered.set()
    in_background(post)
    # On a slow machine the package may still be on its way or being unpacked after 4 s: the stop is to come while
    # the member is read, a moment after it was unpacked. Where its bound refuses the member, the processing may
    # have ended, and the member gone with its folder, before a look sees it.
    member = len(dense_xml(STOPPED_PACKAGE_MEMBER))
    wait_for(lambda: answered.is_set()
             or (any(os.path.getsize(path) == member for path in files_named(run.path("data"), "x.metadata"))
                 and not files_named(run.path("data"), "package.zip")),
             "the member unpacked and the package deleted, or the package answered")
    unpacked = time.monotonic() - posted
    time.sleep(max(STOP_AFTER_POST - unpacked, STOP_AFTER_UNPACK))
    stopped = time.monotonic() - posted
    took = timed_stop(run)
    expect_clean_stop(run, "stop-during-large-package", took, "%.1f s after the package was posted (unpacked after "
                      "%.1f s)" % (stopped, unpacked))
    run.stop()


def project_text_size(project):
    """The bytes of the project's text as HostRun writes it."""
    return len(json.dumps(project, indent=1).encode("utf-8"))


def project_near_bound(options):
    """The sample project's stories and attributes with as many walls as keep its text just within its bound."""
    one = project_text_size(project_of_walls(options, 1))
    wall = project_text_size(project_of_walls(options, 2)) - one
    count = (PROJECT_BOUND - PROJECT_BELOW_BOUND - one) // wall + 1
    while True:
        project = project_of_walls(options, count)
        size = project_text_size(project)
        if size <= PROJECT_BOUND:
            return project
        count -= (size - PROJECT_BOUND + PROJECT_BELOW_BOUND) // wall + 1


def journey_stop_during_large_project_start(options):
    """SIGTERM 1.5 s into the start (and after the project was read) with a project just within its 64 MiB bound: the
    host ends within a few seconds with exit code 0, saying that the start was cut short."""
    run = HostRun(options, "stop-during-large-project-start", project_near_bound(options))
    print("stop-during-large-project-start: the project has %.1f MB" % (os.path.getsize(run.project_file) / 1e6))
    size = os.path.getsize(run.project_file)
    run.launch()
    started = time.monotonic()
    # The read of the project watches the stop already; the stop is to come after it, while the text is taken in.
    wait_for(lambda: (io_count(run.process.pid, "rchar") or 0) >= size or run.process.poll() is not None, "the project read")
    read = time.monotonic() - started
    time.sleep(max(0.0, STOP_AFTER_START - read))
    expect(run.process.poll() is None, "the host ended before SIGTERM: %s" % run.read("stderr.log")[-2000:])
    took = timed_stop(run)
    expect_clean_stop(run, "stop-during-large-project-start", took, "%.1f s into the start (the project read after "
                      "%.1f s)" % (max(read, STOP_AFTER_START), read))
    expect("stopped during the start" in run.read("stderr.log"), "the host says the start was cut short")


JOURNEYS = {
    "large-metadata-member": journey_large_metadata_member,
    "large-svg-member": journey_large_svg_member,
    "large-dir-conf-member": journey_large_dir_conf_member,
    "stop-during-large-package": journey_stop_during_large_package,
    "stop-during-large-project-start": journey_stop_during_large_project_start,
}
