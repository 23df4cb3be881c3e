"""Runs each GoogleTest program of a test build whole (see scripts/test-whole).

    test-whole.py <build> <jobs> <timeout seconds> <seed> ...

The programs, their environment, working folder and resource locks are taken
from CTest's own listing of the build, so a run sees what CTest's runs see.
"""
import json
import os
import re
import subprocess
import sys
import threading
import time

FAILED_LINE = re.compile(r"^\[  FAILED  \] ([\w/]+\.[\w/]+)", re.MULTILINE)


def ctest_listing(build):
    output = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, check=True,
                            capture_output=True, text=True).stdout
    return json.loads(output)["tests"]


def properties_of(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def environment_of(values):
    environment = dict(os.environ)
    for entry in values:
        name, _, value = entry.partition("=")
        environment[name] = value
    return environment


def programs(build):
    """Each GoogleTest program once, with the union of its suites' properties."""
    found = {}
    for test in ctest_listing(build):
        command = test.get("command", [])
        if not any(arg.startswith("--gtest_filter=") for arg in command):
            continue
        properties = properties_of(test)
        program = found.setdefault(command[0], {"locks": set(), "environment": [],
                                                "folder": properties.get("WORKING_DIRECTORY", build)})
        program["locks"].update(properties.get("RESOURCE_LOCK", []))
        program["environment"] += [e for e in properties.get("ENVIRONMENT", [])
                                   if e not in program["environment"]]
    return found


def runs(found, seeds):
    for path, program in found.items():
        yield dict(program, path=path, name=os.path.basename(path), run="order", arguments=[])
        for seed in seeds:
            yield dict(program, path=path, name=os.path.basename(path), run="shuffle-" + seed,
                       arguments=["--gtest_shuffle", "--gtest_random_seed=" + seed])


def verdict(code, output):
    failed = sorted(set(FAILED_LINE.findall(output)))
    if code == 0:
        return "pass", failed
    if code is None:
        return "TIMEOUT", failed
    if failed:
        return "FAIL %d" % len(failed), failed
    return "FAIL exit %d" % code, failed


def run_one(job, logs, timeout):
    log_path = os.path.join(logs, "%s.%s.log" % (job["name"], job["run"]))
    started = time.monotonic()
    with open(log_path, "w") as log:
        try:
            code = subprocess.run([job["path"], "--gtest_brief=1"] + job["arguments"], cwd=job["folder"],
                                  env=environment_of(job["environment"]), stdout=log,
                                  stderr=subprocess.STDOUT, timeout=timeout).returncode
        except subprocess.TimeoutExpired:
            code = None
    with open(log_path, errors="replace") as log:
        result, failed = verdict(code, log.read())
    return result, failed, time.monotonic() - started, log_path


class Scheduler:
    """Hands out runs whose resource locks no other running run holds."""

    def __init__(self, jobs):
        self.waiting = list(jobs)
        self.held = set()
        self.condition = threading.Condition()

    def take(self):
        with self.condition:
            while True:
                if not self.waiting:
                    return None
                for job in self.waiting:
                    if not (job["locks"] & self.held):
                        self.waiting.remove(job)
                        self.held |= job["locks"]
                        return job
                self.condition.wait()

    def give_back(self, job):
        with self.condition:
            self.held -= job["locks"]
            self.condition.notify_all()


def work(scheduler, logs, timeout, results, print_lock):
    while (job := scheduler.take()) is not None:
        result, failed, seconds, log_path = run_one(job, logs, timeout)
        scheduler.give_back(job)
        results[(job["name"], job["run"])] = result
        with print_lock:
            print("%-8s %s %s (%d s)%s" % (result.split()[0], job["name"], job["run"], seconds,
                                           "" if result == "pass" else ": " + log_path), flush=True)
            for name in failed:
                print("           failed: " + name, flush=True)


def print_table(names, columns, results):
    width = max(len(n) for n in names) + 2
    print("\n" + "program".ljust(width) + "".join(c.ljust(14) for c in columns))
    for name in names:
        print(name.ljust(width) + "".join(results.get((name, c), "-").ljust(14) for c in columns))


def main():
    build, jobs, timeout, seeds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]
    logs = os.path.join(build, "whole")
    os.makedirs(logs, exist_ok=True)
    found = programs(build)
    if not found:
        print("test-whole: %s has no GoogleTest programs (a build with KORVEX_TESTS=ON)" % build, file=sys.stderr)
        return 2
    wanted = os.environ.get("KORVEX_WHOLE_PROGRAMS", "").split()
    if wanted:
        names = sorted(os.path.basename(path) for path in found)
        unknown = [name for name in wanted if name not in names]
        if unknown:
            print("test-whole: KORVEX_WHOLE_PROGRAMS names no test program of %s: %s\nthe programs: %s"
                  % (build, " ".join(unknown), " ".join(names)), file=sys.stderr)
            return 2
        found = {path: program for path, program in found.items() if os.path.basename(path) in wanted}
    results = {}
    scheduler, print_lock = Scheduler(runs(found, seeds)), threading.Lock()
    workers = [threading.Thread(target=work, args=(scheduler, logs, timeout, results, print_lock))
               for _ in range(max(1, jobs))]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    print_table(sorted(os.path.basename(p) for p in found), ["order"] + ["shuffle-" + s for s in seeds], results)
    return 0 if all(r == "pass" for r in results.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
