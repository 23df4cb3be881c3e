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
                   --sample <SampleProject.json> --data <journeys/data>
                   [--plugin-fixtures <folder of the tests' plug-in libraries>] <journey>
       journeys.py --list
"""
import importlib
import os
import sys

from harness import runner_main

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
    return runner_main("journey", all_journeys(), __doc__)


if __name__ == "__main__":
    sys.exit(main())
