#pragma once
// A small add-on that exercises the host: it registers a menu (32700, prompts
// 32710) and a command 'KXT0' (version 1), installs every kind of notification
// handler, calls the base add-on's 'KXC5' when it starts, and writes each step to
// the host's debug output as "TestAddon: ...". Its command runs a probe named by
// the text entry "probe" (TestProbes.cpp) and answers the probe's code, or its text
// through the result buffer.
#include "Api/CommandTypes.h"

namespace TestAddon {

constexpr Host::ModuleId kOwnId{1263489624, 99};
constexpr Host::ModuleId kBaseId{1263489624, 2};
constexpr Int16 kMenu = 32700;
constexpr Int16 kPrompts = 32710;
constexpr Int32 kCommandVersion = 1;

inline GSType ProbeCommand()
{
    return FourCharCode("KXT0");
}

// The code a host call answered in the add-on's static initialiser, before the
// host handed over its function table.
GSErrCode StaticInitialiserAnswer();

GSErrCode RunProbe(GSHandle parameters, GSPtr result);
// Shows the question dialog; true when it was answered with Yes.
bool AskQuestion();

} // namespace TestAddon
