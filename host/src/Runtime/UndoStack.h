#pragma once
// Undoable commands. A command runs its body as one undo step: the host keeps the
// project as it was before the step, so that Undo brings it back. A body that
// answers an error or throws leaves the project as it was before the step and
// records no step: the error is answered, and a throw becomes
// APIERR_COMMANDFAILED. A command called inside another one's body runs as part
// of that step. Changes of the model need an open step (InScope).
//
// As a host does, it keeps a bounded history: the last Depth steps can be undone,
// older ones are forgotten (each step holds a whole copy of the model, so an
// unbounded history grows with every write of a long session). A step holds the
// model without the call journals, which are logs that grow with every read; it
// keeps their lengths, and bringing a step back cuts them to those lengths.
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "GS/GSTypes.h"
#include "Project/Project.h"

namespace HostRuntime {

class UndoStack {
public:
    // How many steps can be undone.
    static constexpr std::size_t Depth = 20;

    GSErrCode Run(HostProject::Project& project, const std::string& name, const std::function<GSErrCode()>& body);
    bool InScope() const { return m_depth > 0; }
    // Restores the project before the last step; false when there is none.
    bool Undo(HostProject::Project& project);
    // The names of the recorded steps, oldest first, also of those beyond the
    // depth that can no longer be undone.
    std::vector<std::string> StepNames() const { return m_names; }
    void Clear()
    {
        m_steps.clear();
        m_names.clear();
    }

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
        // The model before the step, without its call journals.
        HostProject::Project before;
        // The lengths of the call journals before the step.
        std::vector<std::size_t> journalLengths;
    };
    static Step Before(HostProject::Project& project);
    // Brings the model back as it was before the step; the call journals stay,
    // cut to their lengths of then.
    static void Restore(HostProject::Project& project, Step step);

    // The last Depth steps, oldest first.
    std::deque<Step> m_steps;
    std::vector<std::string> m_names;
    int m_depth = 0;
};

} // namespace HostRuntime
