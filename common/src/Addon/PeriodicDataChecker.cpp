/*
 * Runs the version check on a thread of its own, as a loop that sleeps on a condition variable
 * until a check is requested or due. A check collects the items, posts them, lets the listener
 * work on the outdated ones, posts their details and reports what the second answer names. m_items
 * and m_outdated carry the data from step to step. m_lock guards the flags, the time of the last
 * check and the pointer to the running transfer; it is released around listener calls and network
 * traffic, so that Stop and RequestCheck can get in.
 */
#include "Addon/PeriodicDataChecker.h"

#include <json/value.h>
#include <json/writer.h>

#include "Addon/AddonBase.h"
#include "Addon/AddonWaits.h"
#include "Config/KXLogger.h"
#include "Diagnostics/exceptions.h"
#include "Formats/JsonUtils.h"
#include "Library/utils.h"
#include "MTUtils/LockedSection.h"
#include "MTUtils/UnlockedSection.h"
#include "Network/HTTPConnector.h"
#include "Network/MultipartBody.h"

namespace {

constexpr long long MicrosPerSecond = 1000000;
// Waits shorter than this, and the wait while a timed check cannot run, in ms.
constexpr int ShortestWaitMs = 100;
constexpr int RetryWaitMs = 1000;

std::wstring PartName(std::size_t number, const wchar_t* ending)
{
    // The ending brings its own closing bracket: number 0 with "][guid]" gives "items[0][guid]".
    return L"items[" + std::to_wstring(number) + ending;
}

// The item's members, in the order the service reads them.
void AddRecordParts(MultipartBody& form, std::size_t number, const VersionedItemRecord& record)
{
    form.AddPart(PartName(number, L"][internal_id]"), record.internal_id);
    form.AddPart(PartName(number, L"][guid]"), record.guid);
    form.AddPart(PartName(number, L"][type]"), std::string(AttributeTypeToString(record.type)));
}

bool IsTextOrAbsent(const Json::Value& item, const char* member)
{
    // A member that is present but null is not text and fails the test.
    return !item.isMember(member) || item[member].isString();
}

bool IsWellFormedItem(const Json::Value& item)
{
    if (!item.isObject())
        return false;
    for (const char* member : {"type", "internal_id", "guid", "name", "version"}) {
        if (!IsTextOrAbsent(item, member))
            return false;
    }
    return true;
}

} // namespace

PeriodicDataChecker::PeriodicDataChecker(AddonBase* addon, const URI& serviceUri, int intervalSeconds, Clock clock)
    : m_addon(addon)
    , m_interval(intervalSeconds)
    , m_serviceUri(serviceUri)
    , m_clock(clock ? std::move(clock) : Clock(&CUtils::GetCurrentTimeMicro))
{
    SetJoinTimeoutMs(AddonWaits::Current().threadJoin);
    // The thread starts last, because Run uses the members at once.
    Resume();
}

PeriodicDataChecker::~PeriodicDataChecker()
{
    // Stop must come first: the thread may be in a wait without limit, which Join alone would not
    // end.
    Stop();
    Join();
}

long long PeriodicDataChecker::Now() const
{
    return m_clock();
}

void PeriodicDataChecker::RequestCheck()
{
    MTUtils::LockedSection lock(m_lock);
    // The budget is in milliseconds and the clock in microseconds: 900000 ms become 900000000. A
    // request that comes too early is dropped, not kept for later.
    const long long itemsTime = static_cast<long long>(AddonWaits::Current().items) * 1000;
    if (m_lastCheck == 0 || Now() - m_lastCheck >= itemsTime) {
        m_wakeRequested = true;
        m_wakeUp.Broadcast();
    }
}

void PeriodicDataChecker::WithdrawRequest()
{
    MTUtils::LockedSection lock(m_lock);
    m_wakeRequested = false;
}

bool PeriodicDataChecker::IsCheckRequested()
{
    MTUtils::LockedSection lock(m_lock);
    return m_wakeRequested;
}

long long PeriodicDataChecker::GetLastCheck()
{
    MTUtils::LockedSection lock(m_lock);
    return m_lastCheck;
}

void PeriodicDataChecker::Stop()
{
    // Also a request still connecting, which holds no connection to end yet.
    Kill();
    MTUtils::LockedSection lock(m_lock);
    m_running = false;
    // The connector is a local of PostItems, which sets and clears this pointer under the lock, so
    // a non-null pointer here leads to a living connector.
    if (m_transfer != nullptr)
        m_transfer->Terminate();
    m_wakeUp.Broadcast();
}

void PeriodicDataChecker::Run()
{
    MTUtils::LockedSection lock(m_lock);
    while (m_running) {
        int waitMs = -1;
        // A request skips ChooseWait, so it runs even while the add-on is running or its window is
        // not in front. After each wait the loop tests everything afresh, so an early wake-up does
        // no harm.
        if (!m_wakeRequested && ChooseWait(waitMs)) {
            m_wakeUp.Wait(m_lock, waitMs);
            continue;
        }
        // Cleared before the check, so that a request accepted during it is kept for the next
        // turn.
        m_wakeRequested = false;
        RunCheck();
        if (!m_running)
            break;
        // Failed checks and checks without items count too; a stopped one does not.
        m_lastCheck = Now();
    }
}

bool PeriodicDataChecker::ChooseWait(int& waitMs)
{
    waitMs = -1;
    // The limit stays at -1, so the thread sleeps until it is woken.
    if (m_interval == 0 || m_addon->IsAddonRunning())
        return true;
    const long long remainingMs = (m_lastCheck + m_interval * MicrosPerSecond - Now()) / 1000;
    if (remainingMs > 0) {
        // With 50 ms left the wait is 1000 ms, not 50. An interval of 30 days is 2592000000 ms,
        // more than an int holds, so the wait is cut to INT32_MAX and the loop then waits for the
        // rest.
        waitMs = remainingMs < ShortestWaitMs ? RetryWaitMs : static_cast<int>(std::min<long long>(remainingMs, INT32_MAX));
        return true;
    }
    if (m_addon->IsProjectFocused())
        return false;
    waitMs = RetryWaitMs;
    return true;
}

void PeriodicDataChecker::RunCheck()
{
    m_items.clear();
    m_outdated.clear();
    {
        // The listener works on the main thread, which may itself want the lock in RequestCheck or
        // Stop.
        MTUtils::UnlockedSection unlocked(m_lock);
        m_addon->NotifyItemsListenerCollect(m_items);
    }
    // Stop may have come while the lock was released, so m_running is read again.
    if (!m_running || m_items.empty() || !PostItems(false))
        return;
    {
        MTUtils::UnlockedSection unlocked(m_lock);
        m_addon->NotifyItemsListenerUpdate(m_outdated);
    }
    // The second answer replaces m_outdated, so the listener's final call gets the items named
    // there. If the listener emptied the list, there is nothing to post and the check ends.
    if (m_running && PostItems(true)) {
        MTUtils::UnlockedSection unlocked(m_lock);
        m_addon->NotifyItemsListenerFinish(m_outdated);
    }
}

bool PeriodicDataChecker::PostItems(bool details)
{
    MultipartBody form;
    if (!(details ? FillDetailsForm(m_outdated, form) : FillItemsForm(m_items, form)) || !m_running)
        return false;
    HTTPConnector connector(m_serviceUri, m_addon);
    // A query to the maker's service: whole within its bound, however slowly the
    // service answers.
    connector.SetTransferTimeoutMs(AddonWaits::Current().serviceQuery);
    // A failed transfer keeps a status other than 200, so ReadAnswer finds no outdated items.
    int status = 503;
    std::string body;
    // Set before the lock is released, so that Stop can end the transfer from its first moment.
    m_transfer = &connector;
    {
        MTUtils::UnlockedSection unlocked(m_lock);
        try {
            connector.AddMultipartData(form);
            status = connector.GetResponseCode();
            body = connector.GetReceivedBody();
        } catch (const KXThrowable& failure) {
            failure.Log(NetworkFailureText, false);
            status = 503;
        }
    }
    m_transfer = nullptr;
    if (!m_running)
        return false;
    m_outdated.clear();
    ReadAnswer(status, body, m_outdated);
    return !m_outdated.empty();
}

bool PeriodicDataChecker::FillItemsForm(const std::vector<VersionedItemRecord>& items, MultipartBody& form)
{
    for (std::size_t number = 0; number < items.size(); ++number) {
        const VersionedItemRecord& item = items[number];
        form.AddPart(PartName(number, L"][name]"), item.name);
        AddRecordParts(form, number, item);
        form.AddPart(PartName(number, L"][version]"), item.version);
    }
    return !items.empty();
}

bool PeriodicDataChecker::FillDetailsForm(const std::vector<VersionedItemEntry>& outdated, MultipartBody& form)
{
    Json::FastWriter writer;
    std::size_t number = 0;
    for (const VersionedItemEntry& entry : outdated) {
        const std::string details = writer.write(entry.details);
        // Null details are written as "null" and a line end, 5 characters, and are left out.
        if (details.size() < MinimumDetailsLength)
            continue;
        form.AddPart(PartName(number, L"][details]"), details);
        form.AddPart(PartName(number, L"][name]"), entry.name);
        AddRecordParts(form, number, entry);
        // Counts the entries sent, not those read: when the second of three is left out, the third
        // becomes items[1].
        ++number;
    }
    return number > 0;
}

void PeriodicDataChecker::ReadAnswer(int status, const std::string& body, std::vector<VersionedItemEntry>& outdated)
{
    outdated.clear();
    Json::Value answer;
    std::string errors;
    if (status != 200 || !JsonUtils::Parse(body, answer, errors) || !answer.isObject() || !answer.isMember("items"))
        return;
    const Json::Value& items = answer["items"];
    bool wellFormed = items.isArray();
    // One malformed item rejects the whole answer, while an unknown type further down drops just
    // that item.
    for (Json::ArrayIndex index = 0; wellFormed && index < items.size(); ++index)
        wellFormed = IsWellFormedItem(items[index]);
    if (!wellFormed) {
        KX_LOG(false, "PeriodicDataChecker - the items of the answer are malformed; no item counts as outdated");
        return;
    }
    for (const Json::Value& item : items) {
        const TAttributeType type = AttributeTypeFromString(item.get("type", "").asString());
        if (type == EAttributeUnknown)
            continue;
        VersionedItemEntry entry;
        entry.type = type;
        entry.internal_id = item.get("internal_id", "").asString();
        entry.guid = item.get("guid", "").asString();
        entry.name = CUtils::StringUTF8ToWstring(item.get("name", "").asString());
        entry.version = item.get("version", "").asString();
        outdated.push_back(std::move(entry));
    }
}
