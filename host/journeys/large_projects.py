"""Projects far larger than the sample: what the element routes cost per element stays the same as a project grows.

The cost is the processor time korvex-host spends on a request, read from /proc: unlike the time the answer takes
to come, it does not grow when a busy machine gives the host less of its processors."""
import os

from harness import HostRun, expect, sample_project

# The walls of the smaller project; the larger one has GROWTH times as many.
WALLS_SMALL = int(os.environ.get("KORVEX_JOURNEY_LIST_WALLS", "2500"))
GROWTH = 4
# The most the cost per wall may grow from the smaller project to the larger: a flat cost gives 1, a cost that
# grows with the project (each wall's read walking the project) GROWTH.
MOST_COST_GROWTH = 2.5
# Lists of each project; the cheapest counts, so that one slowed by something else does not.
ROUNDS = 3
FULL_LIST = "element/wall?array=1&geometry=1&quantities=1"


def project_of_walls(options, count):
    """The sample's attributes and stories with `count` walls of 5 m side by side, each like the sample's first."""
    project = sample_project(options)
    model = next(element for element in project["elements"] if element["kind"] == "wall")
    model.pop("userData", None)
    walls = []
    for n in range(count):
        data = dict(model["data"], begin=[0.0, float(n)], end=[5.0, float(n)])
        walls.append(dict(model, guid="6F0E6A31-0D83-4C51-9E3B-%012X" % (0x100000 + n), data=data))
    project["elements"] = walls
    project["selection"] = []
    return project


def host_seconds(run):
    """The processor time the host has used so far (user and system), in seconds."""
    with open("/proc/%d/stat" % run.process.pid) as source:
        # The fields after the program's name in parentheses, from the state (field 3) on: utime and stime are
        # fields 14 and 15.
        fields = source.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def list_cost(options, count):
    """The host's processor time per wall for the full list of a project of `count` walls, the cheapest of
    ROUNDS lists; each list answers every wall with its geometry and quantities."""
    run = HostRun(options, "walls-%d" % count, project_of_walls(options, count))
    run.start()
    costs = []
    for _ in range(ROUNDS):
        before = host_seconds(run)
        answer = run.get(FULL_LIST)
        costs.append((host_seconds(run) - before) / count)
        expect(answer.status == 200, "the list of %d walls: %r" % (count, answer))
        walls = answer.json()["elements"]
        expect(len(walls) == count and all("geometry" in wall and "quantities" in wall for wall in walls),
               "the list answers each of the %d walls with its geometry and quantities" % count)
    run.stop()
    return min(costs)


def journey_wall_list_growth(options):
    """The full list of walls (geometry and quantities) costs the host as much per wall in a project four times
    larger: it grows with the walls, not with their square."""
    small = list_cost(options, WALLS_SMALL)
    large = list_cost(options, WALLS_SMALL * GROWTH)
    seen = "a wall costs %.0f us of the host's time among %d walls, %.0f us among %d (%.1f times)" % (
        small * 1e6, WALLS_SMALL, large * 1e6, WALLS_SMALL * GROWTH, large / small)
    expect(large <= MOST_COST_GROWTH * small, "%s, more than %.1f times" % (seen, MOST_COST_GROWTH))
    print(seen)


JOURNEYS = {
    "wall-list-growth": journey_wall_list_growth,
}
