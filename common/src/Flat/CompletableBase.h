#pragma once
// One answer the library waits for from a plain-function host, and the
// process-wide registry of them by id.
//
// A record starts pending with two holds: the waiting side's and the host's. A
// completion (or a cancellation) stores the code and texts and drops the host's
// hold; the wait drops the waiting side's; a delayed-response stream may add a
// third. Whoever drops the last hold destroys the record, which leaves the
// registry. Ids come from one process-wide counter, from 1, never reused.
//
// Lock order: the registry lock, then a record's lock. The waiting side holds a
// record's lock only to look at it, never while it pumps or sleeps, so a
// completion may come from any thread.
#include <functional>
#include <string>

#include "Diagnostics/KXHookedObject.h"
#include "MTUtils/CondVar.h"
#include "MTUtils/Mutex.h"

namespace Flat {

class CompletableBase : public KXHookedObject {
public:
    enum State : int { Pending = 1, TimedOut = 2, Completed = 3 };
    static constexpr int WaiterHold = 1;
    static constexpr int HostHold = 2;
    static constexpr int StreamHold = 4;

    // What the waiting side reads; code -9 and no texts without a completion.
    struct Outcome {
        bool completed = false;
        int code = -9;
        std::wstring first;
        std::wstring second;
    };

    virtual ~CompletableBase();
    CompletableBase(const CompletableBase&) = delete;
    CompletableBase& operator=(const CompletableBase&) = delete;

    int Id() const { return m_id; }

    // Runs the action on the record of the id under the registry lock; false
    // (without running it) for an unknown id.
    static bool WithRecord(int id, const std::function<void(CompletableBase&)>& action);
    // Completes every record still held by the host with the code, from the last
    // id to the first.
    static void CancelAll(int code);
    // The number of records alive.
    static size_t Count();
    // The id of the latest record made in the process; 0 before the first.
    static int LastId();

    // While the host still holds the record: stores the result, wakes the
    // waiting side and drops the host's hold (the record may be gone then).
    void Complete(int code, const std::wstring& first, const std::wstring& second);
    // Drops one hold; the last one destroys the record.
    void Release(int hold);
    void AddHold(int hold);
    bool HasHold(int hold);
    // Starts the time limit again.
    void Restart();

    // Waits for the completion (limitMs 0: without limit), reads the outcome and
    // drops the waiting side's hold; the record may be gone afterwards.
    static Outcome Await(CompletableBase* record, int limitMs);
    // The waiting side lets go without waiting: the record ends with -3 unless
    // the host completed it already.
    static void Abandon(CompletableBase* record);

protected:
    CompletableBase();

    // Called when a wait gives up; the caller holds the lock.
    virtual void OnGiveUp() {}

    MTUtils::Mutex m_mutex;

private:
    bool IsPending();
    bool LimitPassed(int limitMs);
    void AwaitOnMainThread(int limitMs);
    void AwaitElsewhere(int limitMs);
    Outcome TakeOutcome();

    int m_state = Pending;
    int m_holds = WaiterHold | HostHold;
    int m_id;
    int m_code = 0;
    std::wstring m_first;
    std::wstring m_second;
    MTUtils::CondVar m_signal;
    long long m_start;
};

} // namespace Flat
