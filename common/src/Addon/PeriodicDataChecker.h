#pragma once
// The items-version checker: a thread that, when woken (or every interval
// seconds, when the interval is not 0), gathers the project's catalogue items on
// the main thread, asks the maker's items-version service which of them are
// outdated, has the listener record and report those, and remembers when the
// check ended. A check that someone asks for runs only when the budget's items
// time (900 s) has passed since the last one.
//
// With a timed interval it waits while the bridge runs, and when the time is up
// it checks only while the host's main window is in front.
//
// The time comes from a clock that tests may set (microseconds; the system's by
// default). Stop ends a request in flight and the thread; the destructor stops
// and joins it within the budget's thread join.
#include <functional>
#include <string>
#include <vector>

#include "Addon/VersionedItemEntry.h"
#include "Addon/VersionedItemRecord.h"
#include "Library/DLLExport.h"
#include "MTUtils/CondVar.h"
#include "MTUtils/Mutex.h"
#include "MTUtils/RunnableThread.h"
#include "Network/URI.h"

class AddonBase;
class HTTPConnector;
class MultipartBody;

class DLLExport PeriodicDataChecker : public MTUtils::RunnableThread {
public:
    using Clock = std::function<long long()>;
    static constexpr const char* NetworkFailureText = "Periodic data checker network failure";
    // Written details shorter than this take no part in the details request.
    static constexpr std::size_t MinimumDetailsLength = 10;

    // Starts the thread; a null clock is the system's.
    PeriodicDataChecker(AddonBase* addon, const URI& serviceUri, int intervalSeconds, Clock clock = nullptr);
    ~PeriodicDataChecker() override;
    PeriodicDataChecker(const PeriodicDataChecker&) = delete;
    PeriodicDataChecker& operator=(const PeriodicDataChecker&) = delete;

    // Asks for a check at once when the items time has passed since the last one
    // (always before the first check).
    void RequestCheck();
    // Withdraws a check asked for that has not started yet.
    void WithdrawRequest();
    // Clears running, ends a request in flight (the thread's stop request) and
    // wakes the thread.
    void Stop();
    bool IsCheckRequested();
    // When the last check ended (the clock's time), 0 before the first.
    long long GetLastCheck();

    // Sends the items request (or the details request) and reads the outdated
    // items from the answer; true when there are some. Called by the thread with
    // the lock held.
    bool PostItems(bool details);

    // The forms of the two requests; false when there is nothing to send.
    static bool FillItemsForm(const std::vector<VersionedItemRecord>& items, MultipartBody& form);
    static bool FillDetailsForm(const std::vector<VersionedItemEntry>& outdated, MultipartBody& form);
    // The outdated items of an answer: empty unless the status is 200 and the body
    // a JSON object whose "items" is an array of objects with text members. Items
    // of unknown types are dropped.
    static void ReadAnswer(int status, const std::string& body, std::vector<VersionedItemEntry>& outdated);

protected:
    void Run() override;

private:
    long long Now() const;
    // The wait before the next test of the loop, in ms (negative: without limit);
    // false when a timed check is due now.
    bool ChooseWait(int& waitMs);
    void RunCheck();

    AddonBase* m_addon;
    MTUtils::Mutex m_lock;
    MTUtils::CondVar m_wakeUp;
    bool m_running = true;
    HTTPConnector* m_transfer = nullptr;
    int m_interval;
    long long m_lastCheck = 0;
    bool m_wakeRequested = false;
    URI m_serviceUri;
    std::vector<VersionedItemRecord> m_items;
    std::vector<VersionedItemEntry> m_outdated;
    Clock m_clock;
};
