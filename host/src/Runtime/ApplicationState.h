#pragma once
// What the host tells add-ons about itself, for a test to script and see: the
// application information, the special folders and the preferences it keeps for
// each add-on, with a log of the calls asked ("<call> <argument>", while the host
// keeps its records, HostOptions::keepRecords). One record for
// the process; a test that changes it restores it (ResetApplication).
//
// Special folder 7 is a folder of the host's own, made on first demand once per
// run and removed when the process ends; `specialFolderOverride` puts a test's
// folder in its place, and `specialFolderUnknown` makes the host unable to tell
// it (it answers an empty path).
//
// While a project is open, a call its environment's failingCalls name answers
// APIERR_GENERAL.
#include <map>
#include <string>
#include <vector>

#include "Api/ApplicationTypes.h"

namespace HostRuntime {

struct StoredPreferences {
    Int32 version = 0;
    std::string bytes;
};

struct ApplicationState {
    Host::ApplicationInfo info = DefaultInfo();
    std::string specialFolderOverride;
    bool specialFolderUnknown = false;
    // By add-on name.
    std::map<std::string, StoredPreferences> preferences;
    std::vector<std::string> calls;

    // Version 21, release 0, build 5010, language "ENG", no partner id.
    static Host::ApplicationInfo DefaultInfo();
};

ApplicationState& Application();
void ResetApplication();

// The host's folder of its own for special folder 7 (UTF-8), made on first demand.
const std::string& HostTemporaryFolder();

// Special folder 7 as every call answers it (UTF-8; empty: the host knows none):
// the project's temporary folder when it names one, else the folder the
// application state puts in the host's own one's place, else the host's own.
std::string SpecialFolderSeven();

} // namespace HostRuntime
