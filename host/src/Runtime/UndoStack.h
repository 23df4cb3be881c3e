#pragma once
// Undoable commands. A command runs its body as one undo step: the host keeps the
// project as it was before the step, so that Undo brings it back. A body that
// answers an error or throws leaves the project as it was before the step and
// records no step: the error is answered, and a throw becomes
// APIERR_COMMANDFAILED. A command called inside another one's body runs as part
// of that step. Changes of the model need an open step (InScope).
#include <functional>
#include <string>
#include <vector>

#include "GS/GSTypes.h"
#include "Project/Project.h"

namespace HostRuntime {

class UndoStack {
public:
    GSErrCode Run(HostProject::Project& project, const std::string& name, const std::function<GSErrCode()>& body);
    bool InScope() const { return m_depth > 0; }
    // Restores the project before the last step; false when there is none.
    bool Undo(HostProject::Project& project);
    // The names of the recorded steps, oldest first.
    std::vector<std::string> StepNames() const;
    void Clear() { m_steps.clear(); }

    // While it lives, changes belong to the step of the operation that caused
    // them (element notifications run inside the edit that sent them).
    class Joined {
    public:
        explicit Joined(UndoStack& stack) : m_stack(stack) { ++m_stack.m_depth; }
        ~Joined() { --m_stack.m_depth; }
        Joined(const Joined&) = delete;
        Joined& operator=(const Joined&) = delete;

    private:
        UndoStack& m_stack;
    };

private:
    struct Step {
        std::string name;
        HostProject::Project before;
    };
    std::vector<Step> m_steps;
    int m_depth = 0;
};

} // namespace HostRuntime
