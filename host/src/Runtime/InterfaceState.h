#pragma once
// What the host's user-interface services have been asked, for a test to see:
// the tools chosen, the zooms shown and the process window's calls, kept while
// the host keeps its records (HostOptions::keepRecords); the current zoom and
// whether the process window is open are kept always. One record for the
// process; a test that reads it clears it first.
#include <string>
#include <vector>

#include "Api/InterfaceTypes.h"

namespace HostRuntime {

struct ProcessWindowCall {
    std::string call; // "open", "phase", "value", "close"
    std::string text;
    Int32 number = 0;
    bool operator==(const ProcessWindowCall& other) const = default;
};

struct InterfaceState {
    std::vector<Int32> toolChanges;
    Host::ZoomBox zoom{0.0, 0.0, 10.0, 10.0};
    std::vector<Host::ZoomBox> zooms;
    std::vector<ProcessWindowCall> processWindow;
    bool processWindowOpen = false;
};

InterfaceState& Interface();

} // namespace HostRuntime
