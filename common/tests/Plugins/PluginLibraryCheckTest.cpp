// What the check program's report says about a plug-in library: where a run
// that faulted, hung or wrote nonsense stopped, and what a finished run read.
#include <gtest/gtest.h>

#include <string>

#include "Plugins/PluginLibraryCheck.h"

namespace korvex::test {
namespace {

using PluginLibraryCheck::ReadReport;
using PluginLibraryCheck::Report;
using PluginLibraryCheck::Stop;

TEST(PluginLibraryCheckReport, WhereARunStopped)
{
    const std::string full = "loaded\nversion-call\nversion 1 2 3\nrevision-call\nrevision 723132\nend\n";
    const struct {
        const char* why;
        std::string output;
        bool exitedCleanly;
        Stop stop;
    } cases[] = {
        {"every step done", full, true, Stop::Done},
        {"every step done, then a fault or the time limit", full, false, Stop::FaultedLater},
        {"nothing: the library faulted while it loaded", "", false, Stop::FaultedLoading},
        {"loaded, then nothing", "loaded\n", false, Stop::FaultedLoading},
        {"in PluginVersion", "loaded\nversion-call\n", false, Stop::FaultedVersion},
        {"in PluginVersion, a line cut off", "loaded\nversion-call\nversion 1 2", false, Stop::FaultedVersion},
        {"a version that does not read", "loaded\nversion-call\nversion 1 x 3\nend\n", true, Stop::FaultedVersion},
        {"a version past 32 bits", "loaded\nversion-call\nversion 1 2 4294967296\nend\n", true, Stop::FaultedVersion},
        {"in PluginRevision", "loaded\nversion-call\nversion 1 2 3\nrevision-call\n", false, Stop::FaultedLater},
        {"a revision that is no hexadecimal", "loaded\nrevision-call\nrevision 7g\nend\n", true, Stop::FaultedLater},
        {"an odd number of digits", "loaded\nrevision-call\nrevision 723\nend\n", true, Stop::FaultedLater},
        {"a line of no step", "loaded\nhello\nend\n", true, Stop::FaultedLoading},
        // The program writes a value after one blank, also an empty one, and
        // nothing after a step that has no value: any other line is no step.
        {"a revision line without its blank", "loaded\nrevision-call\nrevision\nend\n", true, Stop::FaultedLater},
        {"a step without a value followed by a blank", "loaded \nend\n", true, Stop::FaultedLoading},
        {"the end followed by a blank", "loaded\nend \n", true, Stop::FaultedLoading},
        {"a failed load without its blank", "open-failed\n", true, Stop::FaultedLoading},
        {"the end without the library loaded", "end\n", true, Stop::FaultedLater},
        {"no library", "open-failed cannot open shared object file\n", true, Stop::NotLoadable},
        {"no ExecutePlugin", "no-entry\n", true, Stop::NoEntry},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadReport(c.output, c.exitedCleanly).stop, c.stop) << c.why;
}

TEST(PluginLibraryCheckReport, WhatAFinishedRunRead)
{
    const Report full = ReadReport("loaded\nversion-call\nversion 1 -2 196612\nrevision-call\nrevision 72310a00ff\nend\n", true);
    EXPECT_TRUE(full.hasVersion);
    EXPECT_EQ(full.major, 1);
    EXPECT_EQ(full.minor, -2);
    EXPECT_EQ(full.build, 196612);
    EXPECT_TRUE(full.hasRevision);
    EXPECT_EQ(full.revision, std::string("r1\n\0\xff", 5));

    const Report bare = ReadReport("loaded\nrevision-call\nrevision \nend\n", true);
    EXPECT_FALSE(bare.hasVersion);
    EXPECT_TRUE(bare.hasRevision) << "PluginRevision answered null";
    EXPECT_EQ(bare.revision, "");

    EXPECT_EQ(ReadReport("open-failed Plugin_A.dll: invalid ELF header\n", true).reason, "Plugin_A.dll: invalid ELF header");
}

} // namespace
} // namespace korvex::test
