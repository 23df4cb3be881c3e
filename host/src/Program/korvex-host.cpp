// korvex-host: the add-on host for a person to run. It loads the add-ons (".apx")
// of its own folder, or of --addons <folder>, in the host order, opens a project
// (the sample project beside it, or --project <file.json>), and runs the host's
// event loop until it is interrupted (Ctrl-C) or ended (SIGTERM); then it closes
// the project and unloads the add-ons. It watches both signals from its first
// moment (Program/ExitWatch.h): one that comes during the start skips what is left
// of it (no project opened, no loop run) and goes on with the ordinary exit. The
// exit takes ExitDeadlineSeconds at most, and a second Ctrl-C or SIGTERM ends the
// process at once.
// Add-on debug output, reports and beeps are written to standard error, and at
// the end the undo steps the add-ons recorded.
// The options are listed in Usage below.
//
// Every host call must come from the main thread; calls from other threads are
// refused and recorded by the host. At the end korvex-host names each such call
// on standard error and exits with NotOnMainThreadExit, so that a run driven from
// outside (the journeys over the web API) sees them.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "Api/ErrorCodes.h"
#include "DG/FileDialog.h"
#include "GS/MainThreadCheck.h"
#include "Platform/FileReplace.h"
#include "Platform/HostLoop.h"
#include "Platform/ProcessStop.h"
#include "Program/ExitWatch.h"
#include "Program/ProjectFolder.h"
#include "Project/ProjectJson.h"
#include "Runtime/AddonHost.h"
#include "Runtime/UtilityState.h"

namespace {

constexpr int UsageExit = 2;
constexpr int NotOnMainThreadExit = 3;
constexpr int DumpNotWrittenExit = 5;

// The tools add-on's menu item that opens the web interface (its first tool).
constexpr const char* ToolsAddon = "KorvexTools";
constexpr Int16 WebInterfaceMenu = 32500;
constexpr Int32 WebInterfaceItem = 1;

constexpr const char* Usage =
    "usage: korvex-host [options]\n"
    "  --addons <folder>        load the add-ons (.apx) of this folder (default: the program's folder)\n"
    "  --project <file.json>    open this project (default: sample/SampleProject.json beside the program;\n"
    "                           not one in the add-ons' folder or the plug-in folder)\n"
    "  --open-web-interface     at start, choose the tools add-on's menu command that opens the web\n"
    "                           interface: the add-on starts its bridge program with a fresh access token\n"
    "  --choose-menu <menu id>  at start (after --open-web-interface), choose the first item of this menu\n"
    "                           of the tools add-on (for example 32510: Export to Thermiq); may be repeated\n"
    "  --save-folder <folder>   answer every file dialog by choosing the proposed file name in this folder\n"
    "                           (without it a file dialog is cancelled)\n"
    "  --pick-point <x>,<y>     answer every point the add-ons ask the user to pick with this point\n"
    "                           (in metres; without it a point input is cancelled, as with Esc)\n"
    "  --tools-first            initialise the tools add-on before the base add-on\n"
    "  --dump                   print the project as JSON on standard output at the end\n"
    "  --dump-to <file>         write the project as JSON into the file at the end\n"
    "  --hold-exit-for-tests    for tests: the exit waits for a thread that ignores its stop, as a faulty\n"
    "                           add-on's thread might, so that the exit's deadline can be seen\n"
    "  --help                   print this list and exit\n";

struct Arguments {
    std::filesystem::path addons;
    std::filesystem::path project;
    std::filesystem::path dumpFile;
    std::string pickPoint;
    std::string saveFolder;
    std::vector<Int16> menus;
    bool toolsFirst = false;
    bool dump = false;
    bool openWebInterface = false;
    bool holdExit = false;
    bool help = false;
};

std::filesystem::path OwnFolder()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : self.parent_path();
}

// Takes an option that has a value, with its value; false for any other option or a missing value.
bool TakeValue(const std::string& option, int argc, char** argv, int& i, Arguments& arguments)
{
    if (i + 1 >= argc)
        return false;
    if (option == "--pick-point" || option == "--save-folder") {
        (option == "--pick-point" ? arguments.pickPoint : arguments.saveFolder) = argv[++i];
        return true;
    }
    if (option == "--choose-menu") {
        const std::string text = argv[++i];
        Int16 menu = 0;
        const auto read = std::from_chars(text.data(), text.data() + text.size(), menu);
        if (read.ec != std::errc() || read.ptr != text.data() + text.size())
            return false;
        arguments.menus.push_back(menu);
        return true;
    }
    std::filesystem::path* value = option == "--addons" ? &arguments.addons
        : option == "--project"                         ? &arguments.project
        : option == "--dump-to"                         ? &arguments.dumpFile
                                                        : nullptr;
    if (value == nullptr)
        return false;
    *value = argv[++i];
    return true;
}

// "<x>,<y>" as the standing answer of point inputs; false when it is not two numbers.
bool SetPickPoint(const std::string& text)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    HostRuntime::PointAnswer answer;
    const char* const end = text.data() + text.size();
    const auto x = std::from_chars(text.data(), text.data() + comma, answer.point.x);
    const auto y = std::from_chars(text.data() + comma + 1, end, answer.point.y);
    if (x.ec != std::errc() || x.ptr != text.data() + comma || y.ec != std::errc() || y.ptr != end)
        return false;
    HostRuntime::Utilities().standingPointAnswer = answer;
    return true;
}

bool TakeSwitch(const std::string& option, Arguments& arguments)
{
    bool* value = option == "--tools-first"  ? &arguments.toolsFirst
        : option == "--dump"                 ? &arguments.dump
        : option == "--open-web-interface"   ? &arguments.openWebInterface
        : option == "--hold-exit-for-tests"  ? &arguments.holdExit
        : option == "--help" || option == "-h" ? &arguments.help
                                               : nullptr;
    if (value != nullptr)
        *value = true;
    return value != nullptr;
}

bool Parse(int argc, char** argv, Arguments& arguments)
{
    arguments.addons = OwnFolder();
    // The sample lies in a folder of its own: the web API writes beside the project.
    arguments.project = OwnFolder() / "sample" / "SampleProject.json";
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (!TakeValue(option, argc, argv, i, arguments) && !TakeSwitch(option, arguments)) {
            std::cerr << "korvex-host: unknown option or missing value: " << option << "\n";
            return false;
        }
    }
    if (!arguments.saveFolder.empty())
        DG::FileDialog::SetStandingFolder(std::filesystem::absolute(arguments.saveFolder).string());
    if (!arguments.pickPoint.empty() && !SetPickPoint(arguments.pickPoint)) {
        std::cerr << "korvex-host: --pick-point wants <x>,<y>, not " << arguments.pickPoint << "\n";
        return false;
    }
    return true;
}

// The tests' stand-in for a thread that does not end after its stop was raised:
// the exit waits for it until the exit's deadline ends the process.
void HoldExitForTests()
{
    HostProgram::ExitWatch::Step("waiting for the tests' thread that ignores its stop");
    std::cerr << "korvex-host: the exit waits for a thread that ignores its stop (--hold-exit-for-tests)\n";
    std::thread ignoring([]() {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    });
    ignoring.join();
}

// Chooses an item of a tools add-on's menu once the loop runs, as a person would after start.
void ChooseMenuLater(HostRuntime::AddonHost& host, Int16 menu, Int32 item)
{
    Platform::HostLoop::PostCall([&host, menu, item]() {
        const GSErrCode result = host.InvokeMenu(ToolsAddon, menu, item);
        if (result != NoError)
            std::cerr << "korvex-host: the tools add-on's menu " << menu << " answered " << result << "\n";
    });
}

// Dumps the project as asked; false when the dump file could not be written.
bool Dump(const Arguments& arguments, HostRuntime::AddonHost& host)
{
    if (!arguments.dump && arguments.dumpFile.empty())
        return true;
    const std::string text = HostProject::DumpProjectText(host.GetProject());
    if (arguments.dump)
        std::cout << text << "\n";
    // Written beside and moved into place: a host killed meanwhile leaves the
    // previous dump whole.
    int error = 0;
    if (arguments.dumpFile.empty() || Platform::WriteWholeFile(arguments.dumpFile.string(), text + "\n", {}, error))
        return true;
    std::cerr << "korvex-host: could not write " << arguments.dumpFile.string() << ": " << std::strerror(error) << "\n";
    return false;
}

// What the add-ons did to the project, one line per undo step, oldest first.
void ReportUndoSteps(HostRuntime::AddonHost& host)
{
    for (const std::string& name : host.Undo().StepNames())
        std::cerr << "korvex-host: undo step: " << name << "\n";
}

// Names every host call made off the main thread; true when there was none.
bool ReportOffMainThreadCalls()
{
    const std::vector<std::string> violations = GS::MainThreadCheck::Violations();
    for (const std::string& call : violations)
        std::cerr << "korvex-host: host call off the main thread: " << call << "\n";
    return violations.empty();
}

// Whether a stop has begun: the start then says so and skips what is left of it.
bool StartCutShort()
{
    if (!Platform::ProcessStop::HasBegun())
        return false;
    std::cerr << "korvex-host: stopped during the start; what is left of it is skipped\n";
    return true;
}

HostRuntime::HostOptions Options(const Arguments& arguments)
{
    HostRuntime::HostOptions options;
    options.scriptedUserInterface = false;
    options.echo = true;
    // Nothing here reads the call journals nor the record of what the host showed;
    // kept, they would grow with every call and every dialog (a line per attribute
    // of every attribute list served, the items of every dialog a page asks for).
    options.journalCalls = false;
    options.keepRecords = false;
    if (arguments.toolsFirst)
        options.initializeFirst = {"KorvexTools", "KorvexBase", "KorvexFakeBase"};
    options.initializing = [](const std::string& addon) {
        HostProgram::ExitWatch::Step("initialising " + addon);
        return !Platform::ProcessStop::HasBegun();
    };
    options.unloading = [](const std::string& addon) {
        HostProgram::ExitWatch::Step("unloading the add-on " + addon + " (its threads end)");
    };
    return options;
}

// Loads and initialises the add-ons and opens the project, each step named for
// the lines of the exit watch; false when a stop cut the start short.
bool StartHost(const Arguments& arguments, HostRuntime::AddonHost& host, HostProject::Project project)
{
    HostProgram::ExitWatch::Step("loading the add-ons");
    for (const std::string& failure : host.LoadFolder(arguments.addons))
        std::cerr << "korvex-host: " << failure << "\n";
    if (StartCutShort())
        return false;
    for (const auto& [name, result] : host.Initialize())
        std::cerr << "korvex-host: initialised " << name << " (" << result << ")\n";
    if (StartCutShort())
        return false;
    HostProgram::ExitWatch::Step("opening the project");
    // The project is the file it was read from: add-ons find what lies beside it.
    project.SetFileLocation(std::filesystem::absolute(arguments.project).string());
    host.OpenProject(std::move(project));
    return !StartCutShort();
}

// Runs the host's loop until SIGINT or SIGTERM, choosing the menu items asked for first.
void RunHost(const Arguments& arguments, HostRuntime::AddonHost& host)
{
    std::cerr << "korvex-host: running with " << arguments.project.string() << "; press Ctrl-C to stop\n";
    if (arguments.openWebInterface)
        ChooseMenuLater(host, WebInterfaceMenu, WebInterfaceItem);
    for (const Int16 menu : arguments.menus)
        ChooseMenuLater(host, menu, 1);
    HostProgram::ExitWatch::Step("running");
    Platform::HostLoop::Run();
}

// The exit, whether the loop ran or the start was cut short; answers the exit code:
// a host call off the main thread comes before a dump file that was not written.
int ExitHost(const Arguments& arguments, HostRuntime::AddonHost& host)
{
    HostProgram::ExitWatch::ExitBegins("writing the project's dump");
    const bool dumped = !host.HasProject() || Dump(arguments, host);
    ReportUndoSteps(host);
    if (arguments.holdExit)
        HoldExitForTests();
    HostProgram::ExitWatch::Step("closing the project");
    host.CloseProject();
    HostProgram::ExitWatch::Step("unloading the add-ons");
    host.Shutdown();
    HostProgram::ExitWatch::Step("ending the process");
    HostProgram::ExitWatch::TakePendingSignals();
    if (!ReportOffMainThreadCalls())
        return NotOnMainThreadExit;
    return dumped ? 0 : DumpNotWrittenExit;
}

} // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    if (!Parse(argc, argv, arguments)) {
        std::cerr << Usage;
        return UsageExit;
    }
    if (arguments.help) {
        std::cout << Usage;
        return 0;
    }
    if (const std::string refused = HostProgram::WhyProjectFolderIsRefused(arguments.project, arguments.addons);
        !refused.empty()) {
        std::cerr << "korvex-host: " << refused << "\n";
        return 1;
    }
    for (const std::filesystem::path& file : HostProgram::FilesWrittenBesideTheAddons(arguments.addons))
        std::cerr << "korvex-host: " << file.string() << " may have been written through the web API (route "
                  << "\"project_data\") while the sample project lay beside the add-ons; remove it\n";
    // From here on SIGINT and SIGTERM stop the host; the watch stays through the exit.
    HostProgram::ExitWatch::Step("reading the project");
    HostProgram::ExitWatch::Start();
    HostProject::ProjectLoad load = HostProject::LoadProjectFile(arguments.project.string());
    if (load.stopped && StartCutShort()) {
        HostProgram::ExitWatch::TakePendingSignals();
        return 0;
    }
    if (!load.project) {
        std::cerr << "korvex-host: " << load.error << "\n";
        return 1;
    }
    HostRuntime::AddonHost host(Options(arguments));
    if (!StartCutShort() && StartHost(arguments, host, std::move(*load.project)))
        RunHost(arguments, host);
    return ExitHost(arguments, host);
}
