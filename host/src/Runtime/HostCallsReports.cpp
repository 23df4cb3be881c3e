// Host calls of undoable commands and of what the host shows besides dialogs:
// the report window, the debug output and the beep.
#include "Api/ErrorCodes.h"
#include "Runtime/CallContext.h"
#include "Runtime/HostCalls.h"

using namespace HostRuntime;

namespace HostCalls {

GSErrCode ACAPI_CallUndoableCommand(Host::ModuleToken, const GS::UniString& undoName,
    const std::function<GSErrCode()>& command)
{
    HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    // A test can make the command fail after its body ran: the step is then dropped.
    if (project->Environment().Fails("ACAPI_CallUndoableCommand"))
        return CurrentHost().Undo().Run(*project, undoName.ToUtf8(), [&command]() {
            const GSErrCode result = command();
            return result != NoError ? result : APIERR_COMMANDFAILED;
        });
    return CurrentHost().Undo().Run(*project, undoName.ToUtf8(), command);
}

GSErrCode ACAPI_WriteReport(Host::ModuleToken, const GS::UniString& text, bool withDialog)
{
    CurrentHost().Record().Report(text.ToUtf8(), withDialog);
    return NoError;
}

GSErrCode Host_DebugOutput(Host::ModuleToken, const char* line)
{
    if (line == nullptr)
        return APIERR_BADPARS;
    CurrentHost().Record().DebugOutput(line);
    return NoError;
}

GSErrCode Host_Beep(Host::ModuleToken)
{
    CurrentHost().Record().Beep();
    return NoError;
}

} // namespace HostCalls
