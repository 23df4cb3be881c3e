/*
 * Runs commands as undo steps by copying the project before the outermost body and putting that
 * copy back on failure or on Undo. Nested runs take no copy; m_depth, which Joined raises too,
 * tells them apart and keeps Undo from working while a body runs.
 */
#include "Runtime/UndoStack.h"

#include <utility>

#include "Api/ErrorCodes.h"

namespace HostRuntime {

namespace {

GSErrCode RunBody(const std::function<GSErrCode()>& body)
{
    try {
        return body();
    } catch (...) {
        return APIERR_COMMANDFAILED;
    }
}

} // namespace

UndoStack::Step UndoStack::Before(HostProject::Project& project)
{
    // Swapping the journals out keeps them out of the copy that the next step makes; the second
    // swap returns them to the live project.
    HostProject::ProjectJournals journals;
    project.SwapJournals(journals);
    Step step{project, journals.Lengths()};
    project.SwapJournals(journals);
    return step;
}

void UndoStack::Restore(HostProject::Project& project, Step step)
{
    HostProject::ProjectJournals journals;
    // Taken out before the assignment, which would otherwise overwrite the journals together with
    // the model.
    project.SwapJournals(journals);
    project = std::move(step.before);
    journals.CutTo(step.journalLengths);
    project.SwapJournals(journals);
}

GSErrCode UndoStack::Run(HostProject::Project& project, const std::string& name, const std::function<GSErrCode()>& body)
{
    if (!body)
        return APIERR_BADPARS;
    if (m_depth > 0) {
        ++m_depth;
        const GSErrCode result = RunBody(body);
        --m_depth;
        return result;
    }
    Step step = Before(project);
    ++m_depth;
    const GSErrCode result = RunBody(body);
    --m_depth;
    if (result != NoError) {
        Restore(project, std::move(step));
        return result;
    }
    m_steps.push_back(std::move(step));
    if (m_steps.size() > Depth)
        m_steps.pop_front();
    m_names.push_back(name);
    return NoError;
}

bool UndoStack::Undo(HostProject::Project& project)
{
    if (m_steps.empty() || m_depth > 0)
        return false;
    Restore(project, std::move(m_steps.back()));
    m_steps.pop_back();
    m_names.pop_back();
    return true;
}

} // namespace HostRuntime
