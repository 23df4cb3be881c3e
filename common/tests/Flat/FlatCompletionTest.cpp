/*
 * Exercises the records through which library code waits for an answer that the host gives later
 * by id. A test creates a record, has its id completed from the same thread, another thread or the
 * idle function, and checks the outcome that Await returns. A completed wait destroys its record,
 * while a wait ended by a quit leaves it for a later completion. Ids and the number of live
 * records are shared by all records, so ids are compared with the last one given out.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "Flat/CompletableBase.h"
#include "Flat/FlatMessageLoop.h"
#include "Flat/ValueCallbacks.h"
#include "Platform/HostLoop.h"
#include "Flat/FlatHostFixture.h"

namespace korvex::test {
namespace {

using Flat::CompletableBase;

using FlatCompletionTest = FlatHostFixture;

TEST_F(FlatCompletionTest, IdsStartAtOneAndKeepRisingAfterRecordsDie)
{
    // Earlier tests in the same process may have used up ids, so the first one is 1 only when none
    // was given out before.
    const int before = CompletableBase::LastId();
    auto* first = new Flat::IntCallback();
    if (before == 0) {
        EXPECT_EQ(first->Id(), 1);
    }
    EXPECT_EQ(first->Id(), before + 1);
    CompleteCallback_Int(first->Id(), 0);
    CompletableBase::Await(first, 0);
    auto* second = new Flat::IntCallback();
    EXPECT_EQ(second->Id(), before + 2);
    // This record gets neither a completion nor a wait, so it has to be abandoned for the count to
    // return to zero.
    CompletableBase::Abandon(second);
    EXPECT_EQ(CompletableBase::Count(), 0u);
}

struct KindCase {
    const char* name;
    std::function<CompletableBase*()> make;
    // Gets the id alone, as a host knows a record by its number and not by its address.
    std::function<void(int id)> complete;
    int code;
    std::wstring first;
    std::wstring second;
};

class FlatCompletionKindTest : public FlatHostFixture, public testing::WithParamInterface<KindCase> {};

TEST_P(FlatCompletionKindTest, ACompletionBeforeTheWaitIsReadAtOnceAndTheWaiterDestroysTheRecord)
{
    const KindCase& c = GetParam();
    CompletableBase* record = c.make();
    c.complete(record->Id());
    EXPECT_EQ(CompletableBase::Count(), 1u) << "the waiting side still holds it";
    // The 0 does not mean giving up at once: the tests that complete from another thread or from
    // the idle function pass it too and still get their result.
    const CompletableBase::Outcome outcome = CompletableBase::Await(record, 0);
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.code, c.code);
    EXPECT_EQ(outcome.first, c.first);
    EXPECT_EQ(outcome.second, c.second);
    EXPECT_EQ(CompletableBase::Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FlatCompletionKindTest,
    testing::Values(
        KindCase{"IntLeavesBothTextsEmpty", [] { return new Flat::IntCallback(); },
            [](int id) { CompleteCallback_Int(id, 7); }, 7, L"", L""},
        KindCase{"StringWithEmptyText", [] { return new Flat::StringCallback(); },
            [](int id) { CompleteCallback_String(id, 0, u""); }, 0, L"", L""},
        KindCase{"StringWithNullTextCountsAsEmpty", [] { return new Flat::StringCallback(); },
            [](int id) { CompleteCallback_String(id, 3, nullptr); }, 3, L"", L""},
        KindCase{"StringKeepsNonAsciiText", [] { return new Flat::StringCallback(); },
            [](int id) { CompleteCallback_String(id, 0, u"Žluťoučký \U0001F600"); }, 0, L"Žluťoučký \U0001F600",
            L""},
        KindCase{"StringsCarryBothTexts", [] { return new Flat::StringsCallback(); },
            [](int id) { CompleteCallback_Strings(id, 0, u"user", u"secret"); }, 0, L"user", L"secret"},
        KindCase{"ASecondCompletionChangesNothing", [] { return new Flat::IntCallback(); },
            [](int id) {
                // The first completion wins, so the case expects 1. Nobody has waited yet, so the
                // record still exists at the second call, unlike with an unknown id.
                CompleteCallback_Int(id, 1);
                CompleteCallback_Int(id, 2);
            },
            1, L"", L""}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST_F(FlatCompletionTest, CompletionsOfUnknownIdsDoNothing)
{
    // Ids rise by one per record, so a number 100 past the last one belongs to no record.
    const int unknown = CompletableBase::LastId() + 100;
    CompleteCallback_Int(unknown, 0);
    CompleteCallback_String(unknown, 0, u"x");
    CompleteCallback_Strings(unknown, 0, u"x", u"y");
    CompleteHTTPRequest(unknown, 200, "x", 1, nullptr, nullptr);
    ProgressHTTPRequest(unknown, 1, 2, nullptr);
    EXPECT_EQ(CompleteHTTPRequestDelayed(unknown, 200, nullptr), nullptr);
    OutputStream_Close(nullptr);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(FlatCompletionTest, AMainThreadWaitIsCompletedFromAnotherThreadWhilePumping)
{
    auto* record = new Flat::StringCallback();
    // Copied before the wait, because Await destroys the record and the other thread must not
    // reach through the pointer.
    const int id = record->Id();
    std::atomic<bool> pumped{false};
    // The completion waits until the main thread handled a posted call: the wait
    // pumps the loop and holds no lock that the completion needs.
    Platform::HostLoop::PostCall([&pumped]() { pumped = true; });
    std::thread completer([&pumped, id]() {
        // If Await did not run the loop, the flag would stay false and both sides would wait for
        // each other, so a broken pump shows as a hang and not as a failed check.
        while (!pumped)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        CompleteCallback_String(id, 0, u"done");
    });
    const CompletableBase::Outcome outcome = CompletableBase::Await(record, 0);
    completer.join();
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.first, L"done");
}

// The idle function takes no arguments, so its call count and the id to complete reach it through
// these globals.
int g_idleCalls = 0;
int g_idleRecord = 0;

bool IdleCompletingOnThirdCall()
{
    // Calls 1 and 2 complete nothing, so the wait has to keep calling; the third ends it with code
    // 5.
    if (++g_idleCalls == 3)
        CompleteCallback_Int(g_idleRecord, 5);
    return true;
}

TEST_F(FlatCompletionTest, AMainThreadWaitIsCompletedFromTheIdleFunction)
{
    Create(FlatHostFunctions{.idle = IdleCompletingOnThirdCall});
    auto* record = new Flat::IntCallback();
    // Reset after Create, so idle calls made before this point do not count towards the three.
    g_idleCalls = 0;
    g_idleRecord = record->Id();
    const CompletableBase::Outcome outcome = CompletableBase::Await(record, 0);
    EXPECT_EQ(outcome.code, 5);
    EXPECT_EQ(g_idleCalls, 3);
}

TEST_F(FlatCompletionTest, QuitEndsAMainThreadWaitWithMinusNineAndStaysForTheHostsLoop)
{
    auto* record = new Flat::IntCallback();
    // Needed after the wait as well: the interrupted Await leaves the record alive, and the
    // completion at the end removes it.
    const int id = record->Id();
    // Posted and not called directly, so that the quit arrives while Await is pumping.
    Platform::HostLoop::PostCall([]() { KXMessageLoop_Quit(); });
    const CompletableBase::Outcome outcome = CompletableBase::Await(record, 0);
    EXPECT_FALSE(outcome.completed);
    EXPECT_EQ(outcome.code, KXCompletionNotCompleted);
    EXPECT_TRUE(Platform::HostLoop::IsQuitRequested());
    // This pump reports the quit and clears the request, which is why the next one answers 0.
    EXPECT_EQ(KXMessageLoop_Pump(0), KXCompletionNotCompleted) << "the host's loop takes the quit";
    EXPECT_FALSE(Platform::HostLoop::IsQuitRequested());
    EXPECT_EQ(KXMessageLoop_Pump(0), 0);
    // The host may still complete the id; the record then goes.
    CompleteCallback_Int(id, 0);
    EXPECT_EQ(CompletableBase::Count(), 0u);
}

TEST_F(FlatCompletionTest, PumpHandlesPostedMessagesAndAnswersMinusOneOffTheMainThread)
{
    int handled = 0;
    Platform::HostLoop::PostCall([&handled]() { ++handled; });
    EXPECT_EQ(KXMessageLoop_Pump(10), 0);
    EXPECT_EQ(handled, 1);
    // The launch policy forces a second thread. A deferred call would run inside get() on this
    // thread and would not answer -1.
    EXPECT_EQ(std::async(std::launch::async, []() { return KXMessageLoop_Pump(0); }).get(), -1);
}

TEST_F(FlatCompletionTest, DeletingAnAddonEndsEveryWaitWithMinusThree)
{
    Create();
    std::vector<std::future<int>> waiters;
    for (int i = 0; i < 3; ++i) {
        // Made here, before the delete, so all three records exist when the add-on goes. A thread
        // may reach Await only after that, and its wait must end with -3 too.
        auto* record = new Flat::StringsCallback();
        waiters.push_back(
            std::async(std::launch::async, [record]() { return CompletableBase::Await(record, 0).code; }));
    }
    AddonBase_Delete(addon);
    addon = nullptr;
    for (std::future<int>& waiter : waiters)
        EXPECT_EQ(waiter.get(), KXCompletionCancelled);
    EXPECT_EQ(CompletableBase::Count(), 0u);
}

} // namespace
} // namespace korvex::test
