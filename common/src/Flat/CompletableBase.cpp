/*
 * Keeps a heap record for each awaited host answer in a process-wide map, and lets the parties
 * using it let go in any order. A completion finds the record by id, stores the result and
 * signals; the waiter, pumping on the main thread or sleeping elsewhere, then takes the outcome.
 * Each party clears its own bit through Release and must not touch the record afterwards, since
 * clearing the last bit deletes it. Records must therefore be made with new.
 */
#include "Flat/CompletableBase.h"

#include <map>
#include <vector>

#include "Flat/FlatMessageLoop.h"
#include "MTUtils/LockedSection.h"
#include "Text/TextUtils.h"

namespace Flat {
namespace {

struct Registry {
    MTUtils::Mutex mutex;
    std::map<int, CompletableBase*> records;
    int lastId = 0;
};

Registry& TheRegistry()
{
    // Never destroyed: a host may complete while the process exits.
    static auto* registry = new Registry();
    return *registry;
}

long long Now()
{
    return CTextUtils::GetCurrentTimeMicro();
}

} // namespace

CompletableBase::CompletableBase() : m_start(Now())
{
    Registry& registry = TheRegistry();
    MTUtils::LockedSection lock(registry.mutex);
    m_id = ++registry.lastId;
    registry.records[m_id] = this;
}

CompletableBase::~CompletableBase()
{
    // Normally gone already (Release); here for a record destroyed otherwise.
    Registry& registry = TheRegistry();
    MTUtils::LockedSection lock(registry.mutex);
    registry.records.erase(m_id);
}

bool CompletableBase::WithRecord(int id, const std::function<void(CompletableBase&)>& action)
{
    Registry& registry = TheRegistry();
    MTUtils::LockedSection lock(registry.mutex);
    const auto found = registry.records.find(id);
    if (found == registry.records.end())
        return false;
    // The action runs under the registry lock and may call Release, which takes that lock again,
    // so the mutex has to admit its owner twice. The action may also delete the record, so the
    // iterator is not used after it.
    action(*found->second);
    return true;
}

void CompletableBase::CancelAll(int code)
{
    Registry& registry = TheRegistry();
    MTUtils::LockedSection lock(registry.mutex);
    // Complete can erase map entries, which would break a loop over the map itself. The ids are
    // copied first and each is looked up again: with 1, 2 and 3 registered, the order is 3, 2, 1.
    std::vector<int> ids;
    for (const auto& entry : registry.records)
        ids.push_back(entry.first);
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
        const auto found = registry.records.find(*id);
        if (found != registry.records.end())
            found->second->Complete(code, std::wstring(), std::wstring());
    }
}

size_t CompletableBase::Count()
{
    Registry& registry = TheRegistry();
    MTUtils::LockedSection lock(registry.mutex);
    return registry.records.size();
}

int CompletableBase::LastId()
{
    Registry& registry = TheRegistry();
    MTUtils::LockedSection lock(registry.mutex);
    return registry.lastId;
}

void CompletableBase::Complete(int code, const std::wstring& first, const std::wstring& second)
{
    {
        MTUtils::LockedSection lock(m_mutex);
        // The host's hold doubles as the mark of an open answer: once it is dropped, a further
        // completion returns here and the first result stands.
        if ((m_holds & HostHold) == 0)
            return;
        m_state = Completed;
        m_code = code;
        m_first = first;
        m_second = second;
        m_signal.Broadcast();
    }
    // Called after the record's lock is let go, because Release takes the registry lock first;
    // keeping the record locked would reverse the lock order and could deadlock.
    Release(HostHold);
}

void CompletableBase::Release(int hold)
{
    // The last hold takes the record out of the registry in the same hold of the
    // registry lock: a completion that finds it by id (under that lock) then runs
    // either wholly before its destruction or not at all, never on a record whose
    // derived parts are being destroyed.
    Registry& registry = TheRegistry();
    bool last = false;
    {
        MTUtils::LockedSection registryLock(registry.mutex);
        MTUtils::LockedSection lock(m_mutex);
        // Holds are bits: a new record has 1 | 2 = 3, dropping the host's leaves 1, and dropping
        // the waiter's leaves 0, which makes this call the last.
        m_holds &= ~hold;
        last = m_holds == 0;
        if (last)
            registry.records.erase(m_id);
        m_signal.Broadcast();
    }
    // Deleting waits for the end of the block above, as the lock there would otherwise unlock a
    // mutex destroyed along with the record.
    if (last)
        delete this;
}

void CompletableBase::AddHold(int hold)
{
    MTUtils::LockedSection lock(m_mutex);
    // A flag, not a count: adding the same hold twice still takes one Release to clear it.
    m_holds |= hold;
}

bool CompletableBase::HasHold(int hold)
{
    MTUtils::LockedSection lock(m_mutex);
    return (m_holds & hold) != 0;
}

void CompletableBase::Restart()
{
    MTUtils::LockedSection lock(m_mutex);
    // A sleeping waiter needs no signal: when it wakes at the old limit, it computes the time left
    // from the new start and sleeps again.
    m_start = Now();
}

bool CompletableBase::IsPending()
{
    MTUtils::LockedSection lock(m_mutex);
    return m_state == Pending;
}

bool CompletableBase::LimitPassed(int limitMs)
{
    // The clock counts microseconds, so a limit of 5000 ms becomes 5,000,000. The cast comes
    // before the multiplication because an int would overflow above 2,147,483 ms. Callers hold the
    // record's lock, as Restart may change m_start.
    return limitMs > 0 && Now() - m_start >= static_cast<long long>(limitMs) * 1000;
}

void CompletableBase::AwaitOnMainThread(int limitMs)
{
    MainThreadPump pump;
    // On a timeout or a quit request the state stays Pending, unlike in AwaitElsewhere;
    // TakeOutcome treats both as giving up.
    while (IsPending() && !IsQuitRequested()) {
        {
            MTUtils::LockedSection lock(m_mutex);
            if (LimitPassed(limitMs))
                break;
        }
        pump.Round([this]() { return !IsPending(); });
    }
}

void CompletableBase::AwaitElsewhere(int limitMs)
{
    MTUtils::LockedSection lock(m_mutex);
    while (m_state == Pending) {
        if (limitMs <= 0) {
            m_signal.Wait(m_mutex, -1);
            continue;
        }
        const long long left = static_cast<long long>(limitMs) * 1000 - (Now() - m_start);
        if (left <= 0) {
            m_state = TimedOut;
            break;
        }
        // Rounds up to whole milliseconds: 1500 microseconds left give 2, and 1 gives 1. Rounding
        // down would turn the last fraction into waits of 0 and a busy loop.
        m_signal.Wait(m_mutex, static_cast<int>((left + 999) / 1000));
    }
}

CompletableBase::Outcome CompletableBase::TakeOutcome()
{
    MTUtils::LockedSection lock(m_mutex);
    Outcome outcome;
    // The state is read afresh under the lock, so a completion that arrives just after the timeout
    // still counts.
    if (m_state == Completed) {
        outcome.completed = true;
        outcome.code = m_code;
        // Moved out: texts such as passwords stay in one place only.
        outcome.first.swap(m_first);
        outcome.second.swap(m_second);
    } else {
        OnGiveUp();
    }
    return outcome;
}

CompletableBase::Outcome CompletableBase::Await(CompletableBase* record, int limitMs)
{
    try {
        if (IsMainThread())
            record->AwaitOnMainThread(limitMs);
        else
            record->AwaitElsewhere(limitMs);
    } catch (...) {
        // Without this the waiter's bit would stay set and the record would never leave the
        // registry.
        record->Release(WaiterHold);
        throw;
    }
    Outcome outcome = record->TakeOutcome();
    record->Release(WaiterHold);
    return outcome;
}

void CompletableBase::Abandon(CompletableBase* record)
{
    // The id is read first because Release deletes the record if the host has already completed
    // it; the lookup below then finds nothing.
    const int id = record->Id();
    record->Release(WaiterHold);
    WithRecord(id, [](CompletableBase& found) { found.Complete(-3, std::wstring(), std::wstring()); });
}

} // namespace Flat
