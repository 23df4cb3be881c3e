#pragma once
// The debugger-output sink. Text sent here goes to standard error; tests can
// capture it instead. The switch says whether the library's optional debugger
// reports are wanted at all (the logger sets it from its configuration).
#include <functional>
#include <string>

#include "Library/DLLExport.h"

namespace Platform {

DLLExport void DebugOutput(const std::string& text);

// Replaces the sink (null restores standard error). Returns the previous capture.
using DebugOutputCapture = std::function<void(const std::string&)>;
DLLExport DebugOutputCapture SetDebugOutputCapture(DebugOutputCapture capture);

// Level of the debugger sink (0 off); reports that are sent only when debugger
// output is switched on ask DebugOutputLevel() > 0.
DLLExport void SetDebugOutputLevel(int level);
DLLExport int DebugOutputLevel();

} // namespace Platform
