#pragma once
// What the host's user-interface services have been asked, for a person or a
// test to see: the tool chosen, the zooms shown and the process window's calls.
// One record for the process; a test that reads it clears it first.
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
