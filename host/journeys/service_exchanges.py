"""The add-on's exchanges with the maker's services end within their bounds however slowly a service answers: the
plug-in update run's check list from a service that sends its head and then drips its body ends within the bound of
a query, and a configuration change, which waits for the run under way, is answered within that bound too."""
import json
import os
import pwd
import threading
import time

from harness import REQUEST_BOUND, HostRun, expect, sample_project
from stopping import DrippingServer

# The bound of one query to a service (AddonWaits::serviceQuery), and the room a loaded machine and the sanitizers
# need beyond it; far below the 90 s that the service drips.
QUERY_BOUND = 20
ROOM = 15
CHECK_LIST_HEAD = b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n{"


class CheckListServer(DrippingServer):
    """The plug-in service: answers every request with the head of a long check list and drips its body; notes when
    each request came."""

    def __init__(self):
        self.arrivals = []
        self.lock = threading.Lock()
        super().__init__(CHECK_LIST_HEAD)

    def serve(self, connection):
        with self.lock:
            self.arrivals.append(time.monotonic())
        super().serve(connection)


def service_configuration(run, server):
    """The add-on's services on the loopback server."""
    config = run.path("data", "Korvex", "KorvexTools", pwd.getpwuid(os.geteuid()).pw_name, "config.ini")
    os.makedirs(os.path.dirname(config), exist_ok=True)
    with open(config, "w") as out:
        out.write("[KorvexTools]\ndefault_web_server=%s\n" % server.url("/"))


def journey_dripping_check_list(options):
    """The update run at the add-on's start asks for the check list from a service that drips it; a configuration
    change that starts a new run waits for that one: it is answered within the bound of a query from the run's
    request."""
    server = CheckListServer()
    run = HostRun(options, "dripping-check-list", sample_project(options))
    service_configuration(run, server)
    run.start()
    server.await_dripping()
    started = time.monotonic()
    answer = run.post("config", json.dumps({"build_type": "beta"}), headers={"Content-Type": "application/json"})
    answered = time.monotonic()
    waited = answered - server.arrivals[0]
    print("dripping-check-list: the configuration change was answered %.1f s after the update run asked for the check "
          "list (%.1f s after it was sent)" % (waited, answered - started))
    expect(answer.status == 200, "the configuration change: %r" % answer)
    expect(waited <= QUERY_BOUND + ROOM, "the update run held the configuration change %.1f s after it asked, more "
           "than %d" % (waited, QUERY_BOUND + ROOM))
    expect(waited < REQUEST_BOUND, "the configuration change was not answered")
    run.stop()


JOURNEYS = {
    "dripping-check-list": journey_dripping_check_list,
}
