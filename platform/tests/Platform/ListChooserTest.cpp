/*
 * Checks how a list chooser and its confirm step work together, with a scripted provider in place
 * of a user. Each queued choice plays one click: an OK calls the confirm step with the selected
 * row, and the step answers Stay to take the next choice or Close to end with Ok. A cancel, an
 * empty queue or no provider at all ends the chooser with Cancel. Some tests install the provider
 * and go through the free ShowListChooser, others call the provider directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ListChooser.h"
#include "Platform/ScriptedUserInterface.h"

using namespace Platform;

namespace {

ListChooserRequest TwoRows()
{
    ListChooserRequest request;
    request.prompt = L"Choose";
    request.columns = {{L"Name", 150, true}};
    request.rows = {{L"first"}, {L"second"}};
    return request;
}

} // namespace

// The choices are used in order: OK without a row, OK on row 0, then OK on row 1, where the step
// closes. The fourth choice, the cancel, is not reached and stays in the queue.
TEST(ListChooser, ScriptedChoicesRunUntilAConfirmStepClosesTheChooser)
{
    auto scripted = std::make_shared<ScriptedUserInterface>();
    ScopedUserInterface installed(scripted);
    scripted->QueueListChoice(ScriptedListChoice::OkWithoutSelection());
    scripted->QueueListChoice(ScriptedListChoice::OkOn(0));
    scripted->QueueListChoice(ScriptedListChoice::OkOn(1));
    scripted->QueueListChoice(ScriptedListChoice::Cancelled());

    std::vector<std::optional<size_t>> confirmed;
    const DialogAnswer answer = ShowListChooser(TwoRows(), [&](std::optional<size_t> row) {
        confirmed.push_back(row);
        // An empty row is not equal to 1, so an OK without a selection keeps the chooser open.
        return row == std::optional<size_t>(1) ? ListChooserStep::Close : ListChooserStep::Stay;
    });
    EXPECT_EQ(answer, DialogAnswer::Ok);
    EXPECT_EQ(confirmed, (std::vector<std::optional<size_t>>{std::nullopt, 0, 1}));
    // One chooser is recorded once, however many times its confirm step ran.
    ASSERT_EQ(scripted->ListChoosers().size(), 1u);
    EXPECT_EQ(scripted->ListChoosers()[0].rows, TwoRows().rows);

    // The cancel left in the queue ends the next chooser without a confirm step.
    confirmed.clear();
    EXPECT_EQ(ShowListChooser(TwoRows(), [&](std::optional<size_t> row) {
        confirmed.push_back(row);
        return ListChooserStep::Close;
    }),
        DialogAnswer::Cancel);
    EXPECT_TRUE(confirmed.empty());
}

// Without this rule, a step that keeps answering Stay would leave the test waiting for a choice
// that nobody makes.
TEST(ListChooser, AChooserThatRunsOutOfChoicesIsCancelled)
{
    auto scripted = std::make_shared<ScriptedUserInterface>();
    ScopedUserInterface installed(scripted);
    scripted->QueueListChoice(ScriptedListChoice::OkOn(0));
    int steps = 0;
    EXPECT_EQ(ShowListChooser(TwoRows(), [&](std::optional<size_t>) {
        ++steps;
        return ListChooserStep::Stay;
    }),
        DialogAnswer::Cancel);
    EXPECT_EQ(steps, 1);
}

// The step calls back into the provider while its ShowListChooser is still running, so a provider
// that held a plain mutex across the step would deadlock here. The queued Yes is kept for the
// message box and is not taken as a choice for the list.
TEST(ListChooser, TheConfirmStepMayShowBoxesThroughTheSameProvider)
{
    auto scripted = std::make_shared<ScriptedUserInterface>();
    ScopedUserInterface installed(scripted);
    scripted->QueueListChoice(ScriptedListChoice::OkOn(0));
    scripted->QueueAnswer(DialogAnswer::Yes);
    const DialogAnswer answer = ShowListChooser(TwoRows(), [](std::optional<size_t>) {
        MessageBoxRequest question;
        question.buttons = DialogButtons::YesNo;
        return CurrentUserInterface()->ShowMessage(question) == DialogAnswer::Yes ? ListChooserStep::Close
                                                                                 : ListChooserStep::Stay;
    });
    EXPECT_EQ(answer, DialogAnswer::Ok);
    EXPECT_EQ(scripted->Messages().size(), 1u);
}

TEST(ListChooser, HeadlessTheChooserIsCancelled)
{
    // Installing a null provider makes the process headless for this scope.
    ScopedUserInterface headless(nullptr);
    bool confirmed = false;
    EXPECT_EQ(ShowListChooser(TwoRows(), [&](std::optional<size_t>) {
        confirmed = true;
        return ListChooserStep::Close;
    }),
        DialogAnswer::Cancel);
    EXPECT_FALSE(confirmed);
}

TEST(ListChooser, ClearForgetsQueuedChoicesAndTheRecord)
{
    ScriptedUserInterface scripted;
    scripted.QueueListChoice(ScriptedListChoice::OkOn(0));
    // The step stays, so the single choice is used up and the chooser ends by itself, leaving a
    // record for Clear to remove.
    scripted.ShowListChooser(TwoRows(), [](std::optional<size_t>) { return ListChooserStep::Stay; });
    scripted.QueueListChoice(ScriptedListChoice::OkOn(0));
    scripted.Clear();
    EXPECT_TRUE(scripted.ListChoosers().empty());
    // This step would close with Ok if the choice queued before Clear were still there, so Cancel
    // shows that it is gone.
    EXPECT_EQ(scripted.ShowListChooser(TwoRows(), [](std::optional<size_t>) { return ListChooserStep::Close; }),
        DialogAnswer::Cancel);
}

TEST(ListChooser, AStrictProviderRecordsAChooserWithoutChoicesAsUnexpected)
{
    ScriptedUserInterface scripted;
    // Strictness changes only what is recorded: the chooser is cancelled as before, and the entry
    // names it by its prompt.
    scripted.ExpectEveryDialog(true);
    EXPECT_EQ(scripted.ShowListChooser(TwoRows(), [](std::optional<size_t>) { return ListChooserStep::Close; }),
        DialogAnswer::Cancel);
    EXPECT_EQ(scripted.UnexpectedDialogs(),
        std::vector<std::string>{"List chooser \"Choose\" was not expected; it was cancelled"});
}
