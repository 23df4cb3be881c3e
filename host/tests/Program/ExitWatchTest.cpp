// korvex-host's watch over SIGINT and SIGTERM, where it cannot start: the signals
// must not stay blocked, or only SIGKILL could end the host.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "Program/ExitWatch.h"

namespace {

// Takes every descriptor the process may still open, so that the next one asked
// for fails as on a machine that has none left.
void UseUpDescriptors()
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = 64;
    setrlimit(RLIMIT_NOFILE, &limit);
    while (dup(STDIN_FILENO) >= 0) {
    }
}

// In a process of its own (the death test's): the watch fails to start, then the
// signal comes. Ends with 0 where the watch started after all, 1 where the
// signal stayed blocked.
void SignalAWatchThatCouldNotStart(int signal, bool ignoredBefore)
{
    if (ignoredBefore)
        std::signal(signal, SIG_IGN);
    UseUpDescriptors();
    if (HostProgram::ExitWatch::Start())
        std::_Exit(0);
    std::raise(signal);
    std::_Exit(1);
}

} // namespace

TEST(ExitWatch, WhereItCannotStartTheSignalsEndTheProcessByTheirDefaultAction)
{
    struct Case {
        int signal;
        bool ignoredBefore;
        const char* why;
    };
    const Case cases[] = {
        {SIGTERM, false, "the signal a service manager sends"},
        {SIGINT, true, "Ctrl-C to a host that a shell started in the background, with SIGINT ignored"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.why);
        EXPECT_EXIT(SignalAWatchThatCouldNotStart(row.signal, row.ignoredBefore), testing::KilledBySignal(row.signal),
            "korvex-host: cannot watch for signals \\(.*\\): SIGINT and SIGTERM end the process at once");
    }
}
