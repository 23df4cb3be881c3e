#!/usr/bin/env python3
"""The suite end to end, as the bridge program drives it.

Each journey starts korvex-host as a process of its own with both real add-ons,
in a folder of its own (data folder, home, temporary files), has it open the web
interface, takes the access token the bridge stand-in announces, drives the
tools add-on's web API over HTTP from this process, ends the host with SIGTERM
and checks the answers, the project the host dumped and what the host reported:
no host call off the main thread, no sanitizer report, a clean exit.

The journeys live in the modules beside this file, each with a table JOURNEYS of
name and function; harness.py holds what they share.

usage: journeys.py --host <korvex-host> --addons <folder of the built add-ons>
                   --sample <SampleProject.json> --data <journeys/data> <journey>
       journeys.py --list
"""
import argparse
import importlib
import os
import shutil
import sys

from harness import HostRun, JourneyFailure

HERE = os.path.dirname(os.path.abspath(__file__))
NOT_JOURNEYS = {"harness.py", "journeys.py"}


def all_journeys():
    """Every module's journeys by name; a name given twice is a mistake worth stopping for."""
    found = {}
    for name in sorted(os.listdir(HERE)):
        if not name.endswith(".py") or name in NOT_JOURNEYS:
            continue
        module = importlib.import_module(name[:-3])
        for journey, function in getattr(module, "JOURNEYS", {}).items():
            if journey in found:
                raise SystemExit("journey %s is named twice (%s)" % (journey, name))
            found[journey] = function
    return found


def main():
    journeys = all_journeys()
    if sys.argv[1:] == ["--list"]:
        print(";".join(sorted(journeys)))
        return 0
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", required=True)
    parser.add_argument("--addons", required=True)
    parser.add_argument("--sample", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the run's folder")
    parser.add_argument("journey", choices=sorted(journeys))
    options = parser.parse_args()
    for name in ["host", "addons", "sample", "data"]:
        setattr(options, name, os.path.abspath(getattr(options, name)))
    failed = False
    try:
        journeys[options.journey](options)
        print("journey %s: passed" % options.journey)
    except (JourneyFailure, OSError, KeyError, IndexError, TypeError, ValueError) as failure:
        failed = True
        print("journey %s FAILED: %s: %s" % (options.journey, type(failure).__name__, failure))
    finally:
        for run in HostRun.made:
            run.kill()
            if failed:
                print("---- %s: the end of korvex-host's output" % run.root)
                print("\n".join((run.read("stdout.log") + run.read("stderr.log")).splitlines()[-60:]))
            if not options.keep:
                shutil.rmtree(run.root, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
