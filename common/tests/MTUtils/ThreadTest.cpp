/*
 * Exercises threads started at construction or by Resume, the stop requests they watch, and owners
 * that must outlive their bodies. A body is a plain function given its shared state through a void
 * pointer, or a Run override in a subclass, and most outcomes are read after a join. Where a body
 * needs its own thread object, the thread is made suspended, the pointer stored, and Resume called
 * last. A stop is seen both as a flag and as a descriptor that poll can wait on, and the last test
 * ties the main thread's request to the process-wide stop.
 */
#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "MTUtils/RunnableThread.h"
#include "MTUtils/StopRequest.h"
#include "MTUtils/Thread.h"
#include "Platform/ProcessStop.h"
#include "support/ScopedMainThread.h"

namespace {

void Count(void* counter)
{
    ++*static_cast<std::atomic<int>*>(counter);
}

TEST(Thread, StartedThreadRunsItsFunctionOnceAndJoins)
{
    std::atomic<int> runs{0};
    MTUtils::Thread thread(Count, &runs, true);
    thread.Resume(); // already started: nothing
    thread.Join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, SuspendedThreadRunsOnlyAfterResumeAndOnlyOnce)
{
    struct Probe {
        std::atomic<bool> resumed{false};
        std::atomic<int> runs{0};
        std::atomic<bool> ranBeforeResume{false};
    } probe;
    auto body = [](void* data) {
        auto* p = static_cast<Probe*>(data);
        // The test sets resumed just before its first Resume, so a body started by the constructor
        // or by the early Join would find it false here.
        if (!p->resumed)
            p->ranBeforeResume = true;
        ++p->runs;
    };
    MTUtils::Thread thread(body, &probe, false);
    EXPECT_FALSE(thread.IsRunning());
    thread.Join(); // never resumed: returns at once
    probe.resumed = true;
    thread.Resume();
    // A second Resume must not start a second run, which is why runs is expected to be 1.
    thread.Resume();
    thread.Join();
    EXPECT_EQ(probe.runs.load(), 1);
    EXPECT_FALSE(probe.ranBeforeResume.load());
}

TEST(Thread, NeverResumedThreadNeverRunsAndKillDoesNothing)
{
    std::atomic<int> runs{0};
    {
        MTUtils::Thread thread(Count, &runs, false);
        thread.Kill();
        // Kill before any start leaves no request behind. The inner scope then destroys the
        // thread, so the count is read after its destructor.
        EXPECT_FALSE(thread.IsStopRequested());
    }
    EXPECT_EQ(runs.load(), 0);
}

TEST(Thread, JoinByTheThreadItselfReturnsAtOnce)
{
    struct Context {
        MTUtils::Thread* thread = nullptr;
        std::atomic<bool> joined{false};
    } context;
    auto body = [](void* data) {
        auto* c = static_cast<Context*>(data);
        // A real wait here would never end, since the thread would be waiting for itself. The flag
        // set afterwards shows that the call came back.
        c->thread->Join();
        c->joined = true;
    };
    // Made suspended so that the pointer is in place before the body reads it.
    MTUtils::Thread thread(body, &context, false);
    context.thread = &thread;
    thread.Resume();
    thread.Join();
    EXPECT_TRUE(context.joined.load());
}

// A body that runs until it is asked to stop.
struct StopAware {
    MTUtils::Thread* thread = nullptr;
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
};

void RunUntilStopRequested(void* data)
{
    auto* s = static_cast<StopAware*>(data);
    s->started = true;
    while (!s->thread->IsStopRequested())
        std::this_thread::yield();
    s->finished = true;
}

TEST(Thread, JoinThatTimesOutAsksTheThreadToStopAndReturnsOnceItEnded)
{
    StopAware state;
    auto thread = std::make_unique<MTUtils::Thread>(RunUntilStopRequested, &state, false);
    state.thread = thread.get();
    // The body never ends by itself, so Join has to run past these 20 ms, raise the stop request
    // and then go on waiting until finished is set.
    thread->SetJoinTimeoutMs(20);
    thread->Resume();
    while (!state.started)
        std::this_thread::yield();
    EXPECT_TRUE(thread->IsRunning());
    thread->Join();
    EXPECT_TRUE(thread->IsStopRequested());
    EXPECT_TRUE(state.finished.load());
    EXPECT_FALSE(thread->IsRunning());
}

TEST(Thread, KillAsksAStartedThreadToStopAndTheDestructorWaitsForItsEnd)
{
    StopAware state;
    {
        MTUtils::Thread thread(RunUntilStopRequested, &state, false);
        state.thread = &thread;
        thread.Resume();
        // Nothing waits for started here, so the request may come before the body's first check.
        // The loop then ends at once and finished is still set.
        thread.Kill();
        EXPECT_TRUE(thread.IsStopRequested());
    }
    EXPECT_TRUE(state.finished.load());
}

// The body waits on the descriptor of its thread's stop request, as the waits on
// the outside world do (an outgoing connection's, see the transfer tests): Kill
// ends the wait. The thread that made it has no request.
TEST(Thread, KillRaisesTheStopRequestThatTheBodysWaitsWatch)
{
    // Only waiting is read while the body runs, so it is atomic; the plain flags are read after
    // the join.
    struct Watch {
        std::atomic<bool> waiting{false};
        bool hadRequest = false;
        bool woken = false;
        bool raised = false;
    } watch;
    MTUtils::Thread thread(
        [](void* argument) {
            auto* w = static_cast<Watch*>(argument);
            MTUtils::StopRequest* request = MTUtils::StopRequest::OfCurrentThread();
            w->hadRequest = request != nullptr;
            if (request == nullptr)
                return;
            pollfd entry{request->Descriptor(), POLLIN, 0};
            w->waiting = true;
            // poll gives 1 when the descriptor becomes readable and 0 if the 60 seconds pass, so
            // woken tells a raised request from a time-out.
            w->woken = poll(&entry, 1, 60000) == 1;
            w->raised = MTUtils::StopRequest::IsRaisedForCurrentThread();
        },
        &watch, true);
    // The IsRunning check ends this loop if the body returned early without a request, in which
    // case waiting is never set.
    while (!watch.waiting && thread.IsRunning())
        std::this_thread::yield();
    thread.Kill();
    thread.Join();
    EXPECT_TRUE(watch.hadRequest);
    EXPECT_TRUE(watch.woken);
    EXPECT_TRUE(watch.raised);
    EXPECT_EQ(MTUtils::StopRequest::OfCurrentThread(), nullptr);
    EXPECT_FALSE(MTUtils::StopRequest::IsRaisedForCurrentThread());
}

// A worker whose body goes on using its members for a while after it was asked to
// stop, as a server worker does whose request handler is still busy when the
// server is stopped.
class SlowToStopWorker : public MTUtils::RunnableThread {
public:
    SlowToStopWorker(int joinTimeoutMs, std::atomic<bool>& ended) : m_ended(ended)
    {
        SetJoinTimeoutMs(joinTimeoutMs);
        // Called in the constructor's body, when every member is already initialised, because Run
        // may begin using them at once.
        Resume();
    }
    // Joins here and not in a base destructor, since the members that Run uses are destroyed as
    // soon as this body returns.
    ~SlowToStopWorker() override { Join(); }

    void Run() override
    {
        m_started = true;
        while (!IsStopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Outlasts the 20 ms join time-out the test passes: the stop is asked for after about 20
        // ms, and the members below are written some 100 ms later.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (int& slot : m_work)
            ++slot;
        m_ended = true;
    }

    std::atomic<bool> m_started{false};
    // Refers to a flag owned by the test, which can still be read once the worker is gone.
    std::atomic<bool>& m_ended;
    int m_work[64] = {};
};

TEST(RunnableThread, AnOwnerWhoseJoinTimesOutIsFreedOnlyAfterTheBodyEnded)
{
    std::atomic<bool> ended{false};
    auto worker = std::make_unique<SlowToStopWorker>(20, ended);
    // Makes sure the body is running, so the destructor's join meets a busy thread and not one yet
    // to begin.
    while (!worker->m_started)
        std::this_thread::yield();
    // The destructor joins: its time-out passes while the body still runs.
    worker.reset();
    EXPECT_TRUE(ended.load()) << "the owner was freed while its thread still ran";
}

class Worker : public MTUtils::RunnableThread {
public:
    explicit Worker(bool resume)
    {
        if (resume)
            Resume();
    }
    ~Worker() override { Join(); }

    void Run() override
    {
        ranBeforeResume = !resumed.load();
        ++runs;
    }

    std::atomic<bool> resumed{false};
    std::atomic<bool> ranBeforeResume{false};
    std::atomic<int> runs{0};
};

TEST(RunnableThread, RunStartsOnlyWhenTheSubclassResumes)
{
    Worker worker(false);
    // Set between construction and Resume: a Run begun by the constructor could see false and
    // record it in ranBeforeResume.
    worker.resumed = true;
    worker.Resume();
    worker.Join();
    EXPECT_EQ(worker.runs.load(), 1);
    EXPECT_FALSE(worker.ranBeforeResume.load());
}

TEST(RunnableThread, NeverResumedWorkerIsDestroyedWithoutRunning)
{
    auto worker = std::make_unique<Worker>(false);
    // The destructor's Join must return although no body ever ran; if it waited for one, the test
    // would hang here.
    worker.reset();
    SUCCEED();
}

} // namespace

// The host's main thread has no Thread of its own: its stop is the process's, so
// a main-thread handler's waits end when the process begins to stop, and only
// then; other threads keep their own requests.
TEST(StopRequest, TheMainThreadsRequestIsRaisedWhenTheProcessBeginsToStop)
{
    const korvex::test::ScopedMainThread mainThread;
    // The stop state belongs to the whole process, so it is cleared before the first checks and
    // again at the end for whatever test runs next.
    Platform::ProcessStop::Reset();
    MTUtils::StopRequest* request = MTUtils::StopRequest::OfCurrentThread();
    ASSERT_NE(request, nullptr);
    const int descriptor = request->Descriptor();
    ASSERT_GE(descriptor, 0);
    pollfd watch{descriptor, POLLIN, 0};
    EXPECT_FALSE(MTUtils::StopRequest::IsRaisedForCurrentThread());
    // A zero time-out makes poll report the present state without waiting: 0 while no stop is
    // raised, 1 once it is.
    EXPECT_EQ(poll(&watch, 1, 0), 0);

    Platform::ProcessStop::Begin();
    EXPECT_TRUE(MTUtils::StopRequest::IsRaisedForCurrentThread());
    EXPECT_EQ(poll(&watch, 1, 0), 1);
    // Starts as true, so a false result can only have been written by the other thread.
    bool otherThreadSeesARequest = true;
    std::thread([&otherThreadSeesARequest]() {
        otherThreadSeesARequest = MTUtils::StopRequest::OfCurrentThread() != nullptr;
    }).join();
    EXPECT_FALSE(otherThreadSeesARequest);
    Platform::ProcessStop::Reset();
    EXPECT_FALSE(MTUtils::StopRequest::IsRaisedForCurrentThread());
}
