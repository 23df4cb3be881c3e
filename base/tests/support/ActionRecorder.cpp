/*
 * Keeps what the add-on's actions report and decides what each of them answers. The hook takes a
 * plain function pointer without a context, so the state is global to this file and shared by
 * every ActionRecorder. Constructing one clears that state before it installs Record.
 */
#include "support/ActionRecorder.h"

#include <stdexcept>

namespace korvex::test {

namespace {

struct RecorderState {
    std::vector<RecordedAction> actions;
    std::map<std::string, GSErrCode> answers;
    std::string throwOn;
};

RecorderState g_state;

GSErrCode Record(const char* action, const API_Guid* element, Int32 flags)
{
    // Throwing comes before recording, so an action made to fail does not appear in the list.
    if (g_state.throwOn == action)
        throw std::runtime_error(std::string("recorded action failed: ") + action);
    g_state.actions.push_back({action, element != nullptr ? *element : API_Guid{}, flags});
    auto answer = g_state.answers.find(action);
    // An action without a set answer returns 0.
    return answer == g_state.answers.end() ? 0 : answer->second;
}

} // namespace

ActionRecorder::ActionRecorder(HostRuntime::LoadedAddon& addon)
{
    g_state = RecorderState{};
    m_set = reinterpret_cast<Setter>(addon.Symbol("KorvexBaseSetActionRecorder"));
    if (m_set != nullptr)
        m_set(&Record);
}

std::vector<RecordedAction>& ActionRecorder::Actions()
{
    return g_state.actions;
}

std::vector<std::string> ActionRecorder::Names() const
{
    std::vector<std::string> names;
    for (const RecordedAction& action : g_state.actions)
        names.push_back(action.action);
    return names;
}

void ActionRecorder::Answer(const std::string& action, GSErrCode code)
{
    g_state.answers[action] = code;
}

void ActionRecorder::ThrowOn(const std::string& action)
{
    g_state.throwOn = action;
}

} // namespace korvex::test
