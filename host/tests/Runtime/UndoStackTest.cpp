#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Api/ErrorCodes.h"
#include "Project/ProjectBuilder.h"
#include "Runtime/UndoStack.h"

using HostProject::Project;
using HostRuntime::UndoStack;

namespace {

GSErrCode AddWall(Project& project)
{
    HostProject::ProjectElement wall;
    wall.record.header.type = Host::WallElement;
    project.AddElement(wall);
    return NoError;
}

} // namespace

// A long session writes far more often than a person undoes: the history keeps
// the last Depth steps, while the names of all steps stay on record.
TEST(UndoStack, KeepsABoundedHistoryAndTheNamesOfAllSteps)
{
    Project project;
    UndoStack undo;
    const std::size_t steps = UndoStack::Depth + 5;
    for (std::size_t step = 0; step < steps; ++step)
        ASSERT_EQ(undo.Run(project, "Step " + std::to_string(step), [&project]() { return AddWall(project); }), NoError);
    ASSERT_EQ(undo.StepNames().size(), steps);
    EXPECT_EQ(undo.StepNames().back(), "Step " + std::to_string(steps - 1));

    for (std::size_t undone = 0; undone < UndoStack::Depth; ++undone)
        ASSERT_TRUE(undo.Undo(project)) << undone;
    EXPECT_EQ(project.Elements().size(), steps - UndoStack::Depth);
    EXPECT_FALSE(undo.Undo(project)) << "older steps are forgotten";
    EXPECT_EQ(project.Elements().size(), steps - UndoStack::Depth);
    EXPECT_EQ(undo.StepNames().size(), steps - UndoStack::Depth);
}

// The call journals are not part of a step: bringing a step back (an undo, or a
// body that fails) leaves each journal as long as it was before the step, and a
// failed body's model changes go.
TEST(UndoStack, StepsBringTheModelBackAndCutTheJournalsToTheirLengthsOfThen)
{
    struct Case {
        const char* name;
        GSErrCode answer;
        bool throws;
        bool undoAfterwards;
    };
    const Case cases[] = {
        {"a failed body", APIERR_GENERAL, false, false},
        {"a body that throws", NoError, true, false},
        {"an undone step", NoError, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project project;
        UndoStack undo;
        project.ReadCalls().push_back("before");
        project.Edits().writeCalls.push_back("write before");
        const GSErrCode result = undo.Run(project, "Step", [&]() -> GSErrCode {
            AddWall(project);
            project.ReadCalls().push_back("during");
            project.Edits().writeCalls.push_back("write during");
            project.Environment().switches.push_back("CDAT 1");
            if (c.throws)
                throw std::runtime_error("failed");
            return c.answer;
        });
        if (c.undoAfterwards) {
            ASSERT_EQ(result, NoError);
            EXPECT_EQ(project.ReadCalls(), (std::vector<std::string>{"before", "during"}));
            ASSERT_TRUE(undo.Undo(project));
        } else {
            EXPECT_NE(result, NoError);
            EXPECT_TRUE(undo.StepNames().empty());
        }
        EXPECT_TRUE(project.Elements().empty());
        EXPECT_EQ(project.ReadCalls(), std::vector<std::string>{"before"});
        EXPECT_EQ(project.Edits().writeCalls, std::vector<std::string>{"write before"});
        EXPECT_TRUE(project.Environment().switches.empty());
    }
}
