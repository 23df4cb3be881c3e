#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "Platform/ScriptedUserInterface.h"
#include "Platform/UserInterface.h"

using namespace Platform;

TEST(UserInterface, CancelledAnswersFollowTheButtons)
{
    EXPECT_EQ(CancelledAnswer(DialogButtons::Ok), DialogAnswer::Ok);
    EXPECT_EQ(CancelledAnswer(DialogButtons::OkCancel), DialogAnswer::Cancel);
    EXPECT_EQ(CancelledAnswer(DialogButtons::YesNo), DialogAnswer::No);
}

TEST(UserInterface, HeadlessProviderAnswersAsCancelled)
{
    HeadlessUserInterface headless;
    MessageBoxRequest question;
    question.caption = L"Question";
    question.text = L"Overwrite?";
    question.buttons = DialogButtons::YesNo;
    EXPECT_EQ(headless.ShowMessage(question), DialogAnswer::No);
    EXPECT_EQ(headless.ShowSaveDialog(SaveDialogRequest{}), std::nullopt);
    EXPECT_EQ(headless.PickFolder(FolderPickerRequest{}), std::nullopt);
}

TEST(UserInterface, InstalledProviderIsUsedAndThePreviousOneRestored)
{
    const std::shared_ptr<UserInterface> before = CurrentUserInterface();
    ASSERT_NE(before, nullptr);
    {
        auto scripted = std::make_shared<ScriptedUserInterface>();
        ScopedUserInterface installed(scripted);
        EXPECT_EQ(CurrentUserInterface(), scripted);
    }
    EXPECT_EQ(CurrentUserInterface(), before);

    const std::shared_ptr<UserInterface> previous = SetUserInterface(nullptr);
    EXPECT_NE(dynamic_cast<HeadlessUserInterface*>(CurrentUserInterface().get()), nullptr);
    SetUserInterface(previous);
}

TEST(UserInterface, ScriptedProviderAnswersFromItsQueueAndRecordsFromAnyThread)
{
    ScriptedUserInterface scripted;
    scripted.QueueAnswer(DialogAnswer::Yes);
    MessageBoxRequest request;
    request.buttons = DialogButtons::OkCancel;
    EXPECT_EQ(scripted.ShowMessage(request), DialogAnswer::Yes);
    EXPECT_EQ(scripted.ShowMessage(request), DialogAnswer::Cancel);

    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&scripted]() {
            for (int j = 0; j < 50; ++j)
                scripted.ShowMessage(MessageBoxRequest{});
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(scripted.Messages().size(), 202u);

    scripted.Clear();
    EXPECT_TRUE(scripted.Messages().empty());
}
