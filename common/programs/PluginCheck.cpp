// korvex-plugin-check <library>: loads a plug-in library in a process of its
// own and reports what it exports (see Plugins/PluginCheckProtocol.h). The
// library runs it for every file it checks, so that a plug-in that faults or
// hangs while it loads or reports its version ends or stalls this process only.
//
// Nothing here runs after the plug-in's code but plain system calls, and the
// program ends with _exit: the plug-in's destructors and exit handlers do not
// run, and neither does a leak check of a sanitizer build. A fault of the
// plug-in ends the program by its signal, which is how the library tells a
// fault from a plain end.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "Plugins/PluginCheckProtocol.h"

namespace {

using VersionFunction = void (*)(int32_t*, int32_t*, int32_t*);
using RevisionFunction = const char* (*)();

// The descriptor the report goes to: the standard output the program was given.
int g_report = -1;

// Writes the line and its line end, all of it.
void Tell(const std::string& line)
{
    const std::string text = line + "\n";
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = write(g_report, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            _exit(1);
        written += static_cast<size_t>(count);
    }
}

// Keeps the given standard output for the report and points standard output
// and error at /dev/null.
bool SilencePlugin()
{
    g_report = dup(STDOUT_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (g_report < 0 || nowhere < 0)
        return false;
    fcntl(g_report, F_SETFD, FD_CLOEXEC);
    return dup2(nowhere, STDOUT_FILENO) >= 0 && dup2(nowhere, STDERR_FILENO) >= 0;
}

// Puts the fault signals back to their default action, ending the process:
// handlers that a runtime installed before main (a sanitizer's turns a fault
// into a report and an exit code of its choosing) would hide what happened.
void DefaultFaultSignals()
{
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT})
        signal(fault, SIG_DFL);
}

// The loader's reason on one line.
std::string LoadError()
{
    const char* error = dlerror();
    std::string reason = error != nullptr ? error : "";
    for (char& c : reason)
        if (c == '\n' || c == '\r')
            c = ' ';
    return reason;
}

std::string Hex(const char* text)
{
    static const char* const digits = "0123456789abcdef";
    std::string hex;
    for (const char* at = text; at != nullptr && *at != '\0'; ++at) {
        const auto byte = static_cast<unsigned char>(*at);
        hex += digits[byte >> 4];
        hex += digits[byte & 0xF];
    }
    return hex;
}

} // namespace

int main(int argc, char** argv)
{
    namespace P = PluginCheckProtocol;
    if (argc != 2)
        return P::UsageExitCode;
    if (!SilencePlugin())
        return 1;
    DefaultFaultSignals();
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        Tell(std::string(P::OpenFailed) + " " + LoadError());
        _exit(0);
    }
    if (dlsym(library, "ExecutePlugin") == nullptr) {
        Tell(P::NoEntry);
        _exit(0);
    }
    Tell(P::Loaded);
    if (auto version = reinterpret_cast<VersionFunction>(dlsym(library, "PluginVersion"))) {
        Tell(P::VersionCall);
        int32_t major = 0;
        int32_t minor = 0;
        int32_t build = 0;
        version(&major, &minor, &build);
        Tell(std::string(P::Version) + " " + std::to_string(major) + " " + std::to_string(minor) + " " +
            std::to_string(build));
    }
    if (auto revision = reinterpret_cast<RevisionFunction>(dlsym(library, "PluginRevision"))) {
        Tell(P::RevisionCall);
        Tell(std::string(P::Revision) + " " + Hex(revision()));
    }
    Tell(P::End);
    _exit(0);
}
