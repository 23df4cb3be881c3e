/*
 * Checks an add-on's entry points from two sides: through a fresh host for each server kind, and
 * through the bare library with no host at all. Failures in the second check are reported to the
 * running test, while the first only collects answers for its caller to compare.
 */
#include "support/EntryPointChecks.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include "Api/EntryPoints.h"
#include "Api/ErrorCodes.h"
#include "Runtime/AddonHost.h"

namespace korvex::test {

std::vector<std::string> LoadAnswersForServerKinds(const std::filesystem::path& addon, const std::vector<Int32>& kinds)
{
    std::vector<std::string> answers;
    for (Int32 kind : kinds) {
        HostRuntime::HostOptions options;
        options.serverApplication = kind;
        HostRuntime::AddonHost host(std::move(options));
        answers.push_back(host.Load(addon));
        // Ends this host before the next kind's host loads the same add-on.
        host.Shutdown();
    }
    return answers;
}

void ExpectEntryPointsIdleBeforeTheHostTable(const std::filesystem::path& addon)
{
    void* library = dlopen(addon.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using GetExports = GSErrCode (*)(Host::ExportedEntryRecord*);
    const auto getExports = reinterpret_cast<GetExports>(dlsym(library, "GetExportedFuncAddrs"));
    ASSERT_NE(getExports, nullptr);
    Host::ExportedEntryRecord record;
    ASSERT_EQ(getExports(&record), NoError);
    EXPECT_EQ(record.signature, Host::ExportedRecordSignature);
    GS::UniString name;
    GS::UniString description;
    Host::EnvironmentRecord environment{1, &name, &description};
    EXPECT_EQ(reinterpret_cast<Host::CheckEnvironmentProc>(record.entries[0])(&environment), 0);
    // The record pointed at two empty strings, so a name here could only come from the add-on.
    EXPECT_TRUE(name.IsEmpty()) << "no add-on code ran";
    // Entry 0 was the environment check above, which has a signature of its own; entries 1 to 3
    // share one.
    for (int entry = 1; entry < 4; ++entry)
        EXPECT_EQ(reinterpret_cast<Host::EntryProc>(record.entries[entry])(), APIERR_GENERAL) << entry;
    dlclose(library);
}

} // namespace korvex::test
