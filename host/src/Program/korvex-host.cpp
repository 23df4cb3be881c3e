// korvex-host: the add-on host for a person to run. It loads the add-ons (".apx")
// of its own folder, or of --addons <folder>, in the host order, opens a project
// (the sample project beside it, or --project <file.json>), and runs the host's
// event loop until it is interrupted (Ctrl-C) or ended (SIGTERM); then it closes
// the project and unloads the add-ons. Add-on debug output, reports and beeps are
// written to standard error. --tools-first initialises the tools add-on before
// the base add-on; --dump prints the project as JSON at the end.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>

#include "Api/ErrorCodes.h"
#include "Platform/HostLoop.h"
#include "Project/ProjectJson.h"
#include "Runtime/AddonHost.h"

namespace {

struct Arguments {
    std::filesystem::path addons;
    std::filesystem::path project;
    bool toolsFirst = false;
    bool dump = false;
};

std::filesystem::path OwnFolder()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : self.parent_path();
}

bool Parse(int argc, char** argv, Arguments& arguments)
{
    arguments.addons = OwnFolder();
    arguments.project = OwnFolder() / "SampleProject.json";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if ((argument == "--addons" || argument == "--project") && i + 1 < argc)
            (argument == "--addons" ? arguments.addons : arguments.project) = argv[++i];
        else if (argument == "--tools-first")
            arguments.toolsFirst = true;
        else if (argument == "--dump")
            arguments.dump = true;
        else
            return false;
    }
    return true;
}

// SIGINT and SIGTERM end the loop: a thread waits for them (the handlers of a
// signal may not take the loop's lock) and asks the loop to quit.
std::thread WatchSignals(sigset_t signals)
{
    return std::thread([signals]() {
        int received = 0;
        sigwait(&signals, &received);
        Platform::HostLoop::Quit();
    });
}

} // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    if (!Parse(argc, argv, arguments)) {
        std::cerr << "usage: korvex-host [--addons <folder>] [--project <file.json>] [--tools-first] [--dump]\n";
        return 2;
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    HostProject::ProjectLoad load = HostProject::LoadProjectFile(arguments.project.string());
    if (!load.project) {
        std::cerr << "korvex-host: " << load.error << "\n";
        return 1;
    }
    HostRuntime::HostOptions options;
    options.scriptedUserInterface = false;
    options.echo = true;
    if (arguments.toolsFirst)
        options.initializeFirst = {"KorvexTools", "KorvexBase", "KorvexFakeBase"};
    HostRuntime::AddonHost host(options);
    for (const std::string& failure : host.LoadFolder(arguments.addons))
        std::cerr << "korvex-host: " << failure << "\n";
    for (const auto& [name, result] : host.Initialize())
        std::cerr << "korvex-host: initialised " << name << " (" << result << ")\n";
    host.OpenProject(std::move(*load.project));
    std::cerr << "korvex-host: running with " << arguments.project.string() << "; press Ctrl-C to stop\n";

    std::thread watcher = WatchSignals(signals);
    Platform::HostLoop::Run();
    watcher.join();

    if (arguments.dump)
        std::cout << HostProject::DumpProjectText(host.GetProject()) << "\n";
    host.CloseProject();
    host.Shutdown();
    return 0;
}
