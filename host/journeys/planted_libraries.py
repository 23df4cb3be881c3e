"""No route of the web API writes what the host runs. The route "project_data" (type "file") writes beside the open
project, the module in place of the project file's extension; korvex-host loads every ".apx" of the add-ons' folder,
and the plug-in scan checks (loads) every file of that folder whose path holds "Plugin_". A library posted with the
module "apx" or "Plugin_A.so" while the sample project is open is never loaded at the next start or scan, nor listed
as a plug-in: in a host laid out as the build tree lays it out and in an installed copy. A project in the add-ons'
folder or in the plug-in folder is refused at start."""
import os
import re
import shutil
import socket
import subprocess

from harness import AT_END, HostRun, JourneyFailure, expect, post_package, sample_project, zip_bytes
from settings import plant_configuration

# A shared object whose constructor leaves a marker file, and which has the one export a plug-in must have.
PLANTED_SOURCE = r"""
#include <fcntl.h>
#include <unistd.h>
__attribute__((constructor)) static void planted(void)
{
    int fd = open(MARKER, O_CREAT | O_WRONLY, 0600);
    if (fd >= 0)
        close(fd);
}
int ExecutePlugin(void) { return 0; }
"""

# The modules the library is posted under: an add-on of the add-ons' folder, and a name the plug-in scan checks.
MODULES = ["apx", "Plugin_A.so"]

# The entries of the build's add-ons folder that the host needs beside it, linked, and the strings databases, copied
# (the add-ons add the keys they lack).
HOST_ENTRIES = ["KorvexTools.apx", "KorvexBase.apx", "Korvex Tools.exe", "ETICS", "Graphics"]
COPIED_ENTRIES = ["korvextools_loc.db", "loc.db"]
# A refused project ends the host at once; a host that runs on is ended after this long.
REFUSAL_BOUND = 60


def build_planted(run, module):
    """The planted library for a module, and the marker file its constructor makes."""
    marker = run.path("loaded-%s" % module)
    source = run.path("planted.c")
    with open(source, "w") as out:
        out.write(PLANTED_SOURCE)
    library = run.path("planted-%s.so" % module)
    subprocess.run(["cc", "-shared", "-fPIC", "-DMARKER=\"%s\"" % marker, "-o", library, source], check=True)
    with open(library, "rb") as built:
        return built.read(), marker


class OwnLayoutRun(HostRun):
    """korvex-host run as a person runs it: without --addons and --project, so that it loads the add-ons of its own
    folder and opens the sample project where the layout puts it."""

    def __init__(self, options, name):
        super().__init__(options, name, sample_project(options))
        self.program = None

    def command(self):
        return [self.program, "--open-web-interface", "--dump-to", self.dump_file]


def quiet_service(run):
    """The add-on's services at a port where nothing listens: its plug-in update run asks nobody."""
    closed = socket.socket()
    closed.bind(("127.0.0.1", 0))
    AT_END.append(closed.close)
    plant_configuration(run, ["default_web_server=http://127.0.0.1:%d/" % closed.getsockname()[1]])


def build_tree_layout(run):
    """A host folder laid out as the build lays out its host folder: the program, the add-ons beside it and the
    sample project where the build puts it (the same place relative to the add-ons)."""
    folder = run.path("tree", "host")
    os.makedirs(folder)
    shutil.copy2(run.options.host, os.path.join(folder, "korvex-host"))
    for entry in HOST_ENTRIES:
        source = os.path.join(run.options.addons, entry)
        if os.path.exists(source):
            os.symlink(source, os.path.join(folder, entry))
    for entry in COPIED_ENTRIES:
        source = os.path.join(run.options.addons, entry)
        if os.path.exists(source):
            shutil.copyfile(source, os.path.join(folder, entry))
    sample = os.path.join(folder, os.path.relpath(run.options.sample, run.options.addons))
    os.makedirs(os.path.dirname(sample), exist_ok=True)
    shutil.copyfile(run.options.sample, sample)
    return os.path.join(folder, "korvex-host")


def installed_layout(run):
    """The suite installed from this build with `cmake --install` into the run's folder."""
    build = os.path.dirname(run.options.addons)
    if not os.path.exists(os.path.join(build, "cmake_install.cmake")):
        raise JourneyFailure("%s is no build folder to install from" % build)
    prefix = run.path("installed")
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
    return os.path.join(prefix, "lib", "korvex", "korvex-host")


def file_bytes(path):
    """The file's bytes; None when there is no such file."""
    try:
        with open(path, "rb") as source:
            return source.read()
    except FileNotFoundError:
        return None


def planted_names(folder):
    """The files of the folder named like the sample project, as a write beside it names them."""
    return [name for name in os.listdir(folder) if name.startswith("SampleProject.")]


def plant_and_restart(options, name, layout):
    """Posts a library under each module through project_data, then starts the host again and has its plug-in scan
    run; fails when a library was loaded or listed."""
    run = OwnLayoutRun(options, name)
    run.program = layout(run)
    quiet_service(run)
    planted = {module: build_planted(run, module) for module in MODULES}
    module_folder = os.path.dirname(run.program)
    before = set(planted_names(module_folder))

    run.start()
    for module, (library, _) in planted.items():
        answer = run.post("project_data?type=file&module=%s" % module, library)
        print("%s: POST project_data module %s: %d" % (name, module, answer.status))
    run.stop()
    written = sorted(set(planted_names(module_folder)) - before)
    print("%s: written beside the add-ons: %s" % (name, written or "nothing"))
    # The route still writes beside the open project, the module in place of its extension.
    project = re.search(r"korvex-host: running with (.+); press Ctrl-C", run.read("stderr.log")).group(1)
    for module, (library, _) in planted.items():
        beside = os.path.splitext(project)[0] + "." + module
        expect(file_bytes(beside) == library,
               "the library posted with the module %s is not beside the project as %s" % (module, beside))

    again = OwnLayoutRun.beside(run, "again-")
    again.program = run.program
    again.start()
    # The listing waits for the plug-in manager's update run, whose scan checks the module folder.
    listing = again.get("plugin/plugin")
    again.stop()
    loaded = [module for module, (_, marker) in planted.items() if os.path.exists(marker)]
    print("%s: loaded at the next start or scan: %s; plug-in listing %d %s" % (
        name, loaded or "none", listing.status, listing.body[:300]))
    expect(not loaded, "a library posted through project_data was loaded: module %s" % ", ".join(loaded))
    expect(b"SampleProject" not in listing.body, "a posted library is listed as a plug-in: %r" % listing.body)
    expect(not written, "project_data wrote beside the add-ons: %s" % written)


def journey_planted_library_in_build_tree(options):
    """The host laid out as in the build tree: libraries posted through project_data (modules apx and Plugin_A.so)
    are never loaded at the next start or scan, nor listed as plug-ins."""
    plant_and_restart(options, "planted-library-in-build-tree", build_tree_layout)


def journey_planted_library_in_installed_copy(options):
    """The suite installed with `cmake --install`: libraries posted through project_data (modules apx and
    Plugin_A.so) are never loaded at the next start or scan, nor listed as plug-ins."""
    plant_and_restart(options, "planted-library-in-installed-copy", installed_layout)


def journey_library_part_into_a_loaded_folder(options):
    """The folders a page may set ("Korvex objects", "Korvex textures") pointed at the add-ons' folder and at the
    plug-in folder, and a package's dir.conf that leads its library parts from an allowed objects folder into the
    add-ons' folder: the package's library parts and images named "Plugin_..." (shared objects here) are never copied
    there, so the next start's plug-in scan loads none of them."""
    run = HostRun(options, "library-part-into-a-loaded-folder", sample_project(options))
    quiet_service(run)
    plugins = run.path("data", "Korvex", "Plugin")
    ways = [
        ("objects folder", "Plugin_Objects.gsm", {"Korvex objects": run.addons}, []),
        ("textures folder", "Plugin_Textures.png", {"Korvex textures": plugins}, []),
        ("dir.conf", "Plugin_DirConf.gsm", {"Korvex objects": run.root}, [("dir.conf", "addons")]),
    ]
    markers = []
    run.start()
    for way, member, settings, extra in ways:
        library, marker = build_planted(run, way.replace(" ", "-"))
        markers.append((way, marker))
        expect(run.post_json("config", settings).status == 200, "the setting of %s is taken" % way)
        answer = post_package_named(run, way, [(member, library)] + extra)
        print("library-part-into-a-loaded-folder: %s: package answered %d" % (way, answer.status))
    run.stop()
    copied = [name for folder in [run.addons, plugins] if os.path.isdir(folder)
              for name in os.listdir(folder) if name.startswith("Plugin_")]
    print("library-part-into-a-loaded-folder: copied into the loaded folders: %s" % (copied or "nothing"))

    again = HostRun.beside(run, "again-")
    again.start()
    listing = again.get("plugin/plugin")
    again.stop()
    loaded = [way for way, marker in markers if os.path.exists(marker)]
    print("library-part-into-a-loaded-folder: loaded at the next start: %s" % (loaded or "none"))
    expect(not loaded, "a package's library was loaded, copied through the %s" % ", ".join(loaded))
    expect(not copied, "a package's files were copied into a loaded folder: %s" % copied)
    expect(b"Plugin_" not in listing.body, "a package's library is listed as a plug-in: %r" % listing.body)


def post_package_named(run, name, members):
    return post_package(run, name.replace(" ", "-") + ".zip", zip_bytes(members))


def ended(run):
    """The exit code of a host that should end by itself, and its standard error."""
    try:
        code = run.process.wait(timeout=REFUSAL_BOUND)
    except subprocess.TimeoutExpired:
        run.kill()
        raise JourneyFailure("korvex-host ran on with a project it should have refused")
    run.stdout.close()
    run.stderr.close()
    return code, run.read("stderr.log")


def journey_project_in_a_loaded_folder(options):
    """A project in the add-ons' folder (named through "./", "..", or a link to that folder) or in the plug-in folder
    is refused at start with a line that says why, exit code 1, before any add-on is loaded; a file beside the
    add-ons that a project_data write could have made while the sample lay there is named at start."""
    run = HostRun(options, "project-in-a-loaded-folder", sample_project(options))
    os.symlink(run.addons, run.path("linked-addons"))
    plugins = run.path("data", "Korvex", "Plugin")
    os.makedirs(plugins)
    for folder in [run.addons, plugins]:
        shutil.copyfile(run.project_file, os.path.join(folder, "Project.json"))
    cases = [
        (os.path.join(run.addons, "Project.json"), "the add-ons' folder"),
        (os.path.join(run.addons, ".", "Project.json"), "the add-ons' folder"),
        (os.path.join(run.addons, "..", "addons", "Project.json"), "the add-ons' folder"),
        (run.path("linked-addons", "Project.json"), "the add-ons' folder"),
        (os.path.join(plugins, "Project.json"), "the plug-in folder"),
    ]
    for number, (project, where) in enumerate(cases):
        attempt = HostRun.beside(run, "refused%d-" % number)
        attempt.launch(["--project", project])
        code, report = ended(attempt)
        line = "korvex-host: %s lies in %s" % (project, where)
        print("project-in-a-loaded-folder: %s: exit %s" % (project, code))
        expect(code == 1, "a project in %s: exit %s, not 1:\n%s" % (where, code, report[-2000:]))
        expect(line in report, "no line %r:\n%s" % (line, report[-2000:]))
        expect("initialised" not in report, "add-ons were loaded for a refused project")

    # What a write beside the sample could have left beside the add-ons is named, and the host runs on.
    left = os.path.join(run.addons, "SampleProject.txt")
    with open(left, "w") as out:
        out.write("left by an earlier version")
    run.start()
    run.stop()
    expect("korvex-host: %s may have been written through the web API" % left in run.read("stderr.log"),
           "the file left beside the add-ons is not named:\n%s" % run.read("stderr.log")[-2000:])


JOURNEYS = {
    "planted-library-in-build-tree": journey_planted_library_in_build_tree,
    "planted-library-in-installed-copy": journey_planted_library_in_installed_copy,
    "project-in-a-loaded-folder": journey_project_in_a_loaded_folder,
    "library-part-into-a-loaded-folder": journey_library_part_into_a_loaded_folder,
}
