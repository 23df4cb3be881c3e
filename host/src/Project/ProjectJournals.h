#pragma once
// The project's call journals: what add-ons called, in order (element reads,
// changes, edits, deletions, parameter and write calls, catalogue and drawing
// calls, environment changes, database switches and saves). They are logs, not
// part of the model, kept for tests (Project::KeepJournals) and then growing with
// every call while the project is open, so the host's undo steps keep only their
// lengths.
#include <cstddef>
#include <string>
#include <vector>

#include "Api/ApiGuid.h"
#include "Project/EditState.h"

namespace HostProject {

struct ProjectJournals {
    std::vector<std::string> readCalls;
    std::vector<ElementChangeCall> changes;
    std::vector<ElementEditCall> edits;
    std::vector<std::vector<API_Guid>> deletions;
    std::vector<std::string> parameterCalls;
    std::vector<std::string> writeCalls;
    std::vector<std::string> catalogueCalls;
    std::vector<std::string> drawingCalls;
    std::vector<std::string> environmentChanges;
    std::vector<std::string> switches;
    std::vector<std::string> saves;

    // Calls `visit` with each journal, always in the same order.
    template <typename Visit>
    void ForEach(Visit visit)
    {
        visit(readCalls);
        visit(changes);
        visit(edits);
        visit(deletions);
        visit(parameterCalls);
        visit(writeCalls);
        visit(catalogueCalls);
        visit(drawingCalls);
        visit(environmentChanges);
        visit(switches);
        visit(saves);
    }

    // The length of each journal, in the order of ForEach.
    std::vector<std::size_t> Lengths()
    {
        std::vector<std::size_t> lengths;
        ForEach([&lengths](const auto& journal) { lengths.push_back(journal.size()); });
        return lengths;
    }

    // Cuts each journal back to the length it had (journals only grow, so this is
    // the journal as it was then).
    void CutTo(const std::vector<std::size_t>& lengths)
    {
        std::size_t next = 0;
        ForEach([&lengths, &next](auto& journal) {
            if (next < lengths.size() && lengths[next] < journal.size())
                journal.resize(lengths[next]);
            ++next;
        });
    }
};

} // namespace HostProject
