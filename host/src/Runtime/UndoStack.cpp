#include "Runtime/UndoStack.h"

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
    HostProject::Project before = project;
    ++m_depth;
    const GSErrCode result = RunBody(body);
    --m_depth;
    if (result != NoError) {
        project = std::move(before);
        return result;
    }
    m_steps.push_back(Step{name, std::move(before)});
    return NoError;
}

bool UndoStack::Undo(HostProject::Project& project)
{
    if (m_steps.empty() || m_depth > 0)
        return false;
    project = std::move(m_steps.back().before);
    m_steps.pop_back();
    return true;
}

std::vector<std::string> UndoStack::StepNames() const
{
    std::vector<std::string> names;
    for (const Step& step : m_steps)
        names.push_back(step.name);
    return names;
}

} // namespace HostRuntime
