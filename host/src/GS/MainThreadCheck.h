#pragma once
// The host runs its model, its dialogs and its notifications on the main thread
// (Platform::HostLoop) only. Every host call checks that it is made there; a call
// from another thread is a violation: it is reported (Platform::Report), recorded
// here, and the call fails. Tests fail on any recorded violation.
#include <string>
#include <vector>

#include "GS/HostLibsExport.h"

namespace GS {

class KXHostLibsExport MainThreadCheck {
public:
    // True on the main thread; elsewhere records a violation of `what` and answers false.
    static bool Check(const char* what);
    static std::vector<std::string> Violations();
    static void ClearViolations();
};

} // namespace GS
