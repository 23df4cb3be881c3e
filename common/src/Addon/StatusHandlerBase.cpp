/*
 * Answers status requests from a JSON cache whose members are paired with change counters, both
 * guarded by one mutex. A request enters HandleRequest, waits there if it is a poll, is offered to
 * the main thread, and otherwise is answered on its own thread, for single members through
 * Dispatch with the mutex held. The Ensure methods fill members that are absent; BumpStateCounter
 * drops one and raises its counter, after which its caller broadcasts so that waiting polls
 * compare counters again. A stop flag ends the polls, and the destructor then waits for the
 * requests that ActiveRequest counts.
 */
#include "Addon/StatusHandlerBase.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <set>

#include "Addon/AddonBase.h"
#include "Addon/AddonCommand.h"
#include "Addon/AddonWaits.h"
#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Config/KXLogger.h"
#include "Config/LocalizationManager.h"
#include "Diagnostics/exceptions.h"
#include "Formats/JsonUtils.h"
#include "Library/utils.h"
#include "MTUtils/LockedSection.h"
#include "MTUtils/UnlockedSection.h"
#include "Network/HTTPRequest.h"
#include "Network/HTTPServer.h"
#include "Network/Proxy.h"
#include "Network/SocketFactory.h"
#include "Platform/DebugOutput.h"
#include "UserData/ProjectSettings.h"
#include "UserData/ProjectSettingsImpl.h"

namespace {

// The longest single wait of a poll, and so the longest it goes without looking whether its client
// is still there.
constexpr int SliceMs = 500;
// Serves both as the error code of the exception that ends a poll and as the HTTP status
// HandleRequest answers for it; the two uses must stay equal.
constexpr int TimedOutCode = 204;
constexpr const char* TimedOutReason = "Listen timed out";
constexpr const char* MissingBody = "Missing request body";
constexpr const char* InvalidProperties = "Invalid properties data sent. Data must be valid JSON";
constexpr const char* InvalidSelection = "Invalid selection data sent. Data must be valid JSON";
constexpr const char* InvalidEvent = "Invalid event data sent. Data must be valid JSON";
constexpr const char* NotStored = "Unable to modify config file";
constexpr const char* InvalidLanguage = "Invalid language code";

// The routes the constructor registers; "dialog" runs on the main thread.
const wchar_t* const WorkerRoutes[] = {L"info", L"addon", L"localization", L"properties", L"config", L"event"};
const wchar_t* const DialogRoute = L"dialog";

// The configuration keys the web interface may change, lower-cased as the store
// keeps its keys. Every other key changes only through the configuration file.
const std::set<std::string>& WebConfigKeys()
{
    // HandleConfig lower-cases a posted key before looking it up here, so an entry with a capital
    // letter would match nothing.
    static const std::set<std::string> keys = {"lang", "proxy", "proxybypass", "clientdownload", "ifcdb",
        "korvex objects", "korvex textures", "download_untested_plugins", "build_type", "testserver"};
    return keys;
}

long long NowMs()
{
    // The steady clock does not jump when the system time is set, so a deadline computed from it
    // keeps its length.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The poll's end: the budget from now, or never for an unlimited budget.
long long PollDeadline()
{
    // A budget of 0 becomes the deadline -1, which WaitSlice reads as no limit; a budget of 30000
    // ends the poll 30 seconds from now.
    const int budget = AddonWaits::Current().listenAndEvent;
    return budget == 0 ? -1 : NowMs() + budget;
}

// A JSON object out of the body; false for anything else.
bool ParseObject(const std::string& body, Json::Value& out)
{
    std::string errors;
    return JsonUtils::Parse(body, out, errors) && out.isObject();
}

// Whether the values change "lang" to what is no language (a name the texts
// cannot be chosen by): the store would keep it and every start would read it.
// The stored text posted back as it is passes, whatever it is, as the keys the
// web interface may not change do: a page posts back the configuration it was
// shown, and a value written into the file by hand must not refuse it.
bool HasInvalidLanguage(const ConfigImpl& store, const Json::Value& values)
{
    for (const std::string& key : values.getMemberNames()) {
        const Json::Value& value = values[key];
        if (CUtils::ToLowerCase(key) != "lang")
            continue;
        // Compared with the store before anything is written. If the store holds "xx", posting
        // "xx" passes even if it names no language, while a different unknown name, or a number,
        // is refused.
        const bool unchanged = value.isString() && !store.WouldChange(key, value);
        if (!unchanged && !(value.isString() && LocalizationManager::IsLanguageName(value.asString())))
            return true;
    }
    return false;
}

// Whether the configuration file holds what the store holds for each of the keys.
// A store keeps a value whose write failed (a full disk, say) in memory alone, so
// only the file read back tells whether it was saved.
bool SavedToFile(const ConfigImpl& store, const Json::Value& values)
{
    Config saved;
    for (const std::string& key : values.getMemberNames()) {
        if (store.GetProperty(key) != saved->GetProperty(key))
            return false;
    }
    return true;
}

// The JSON body of a POST (an object when asked for one); false when it answered
// 400 with "Missing request body" or the invalid text.
bool ReadJsonBody(HTTPRequest& request, Json::Value& out, const char* invalidText, bool objectOnly)
{
    const std::string& body = request.GetBody();
    std::string errors;
    if (body.empty()) {
        request.Respond(400, MissingBody);
        return false;
    }
    // Callers that walk the member names need an object, because JsonCpp's getMemberNames does not
    // accept an array or a plain value. The selection is passed on whole, so for it any valid JSON
    // will do.
    if (objectOnly ? !ParseObject(body, out) : !JsonUtils::Parse(body, out, errors)) {
        request.Respond(400, invalidText);
        return false;
    }
    return true;
}

int CounterOf(const Json::Value& counters, const std::string& key)
{
    // A lookup by find adds nothing, whereas operator[] on a non-const value would create a null
    // entry. An unknown member and a value that is no int both count as 0.
    const Json::Value* counter = counters.find(key.data(), key.data() + key.size());
    return counter != nullptr && counter->isInt() ? counter->asInt() : 0;
}

// A bare status for a request that can still take one.
void AnswerFailure(HTTPRequest& request, int status, const std::string& reason)
{
    // An error can come after an answer has been sent, so a second one is held back here.
    if (request.CheckValid(false) && !request.IsResponded())
        request.Respond(status, reason);
}

void DebugReport(const std::string& text)
{
    if (CKXLogger::IsLogToOutputDebugViewEnabled())
        Platform::DebugOutput(text);
}

} // namespace

// Counts a request running in the handler, so that the destructor can wait for it.
class StatusHandlerBase::ActiveRequest {
public:
    explicit ActiveRequest(StatusHandlerBase& handler) : m_handler(handler)
    {
        MTUtils::LockedSection lock(m_handler.m_mutex);
        ++m_handler.m_active;
    }
    ~ActiveRequest()
    {
        // The count and the broadcast change under the mutex the destructor waits with, so the
        // last request to end cannot slip between its check of the count and its wait.
        MTUtils::LockedSection lock(m_handler.m_mutex);
        --m_handler.m_active;
        // Only a stopping handler waits for requests to end; the requests that
        // wait for a change of the state are not woken by every request's end.
        if (m_handler.m_stopped)
            m_handler.m_changed.Broadcast();
    }
    ActiveRequest(const ActiveRequest&) = delete;
    ActiveRequest& operator=(const ActiveRequest&) = delete;

private:
    StatusHandlerBase& m_handler;
};

StatusHandlerBase::StatusHandlerBase(AddonBase* owner) : m_owner(owner)
{
    // "selection" and "pens" are not registered here, although Dispatch answers both.
    for (const wchar_t* route : WorkerRoutes)
        m_owner->RegisterRequestHandler(*this, route);
    m_owner->RegisterRequestHandler(*this, DialogRoute, HTTPServer::FilteredRoute);
}

StatusHandlerBase::~StatusHandlerBase()
{
    // Done before the mutex is taken, so requests already inside can still get through their
    // locked parts in the meantime.
    m_owner->UnregisterRequestHandler(this, std::wstring());
    MTUtils::LockedSection lock(m_mutex);
    // Counting starts at 1 and goes up, so -1 differs from every count handed out before.
    for (const std::string& member : m_counters.getMemberNames())
        m_counters[member] = -1;
    m_stopped = true;
    m_changed.Broadcast();
    const int budget = AddonWaits::Current().threadJoin;
    const long long deadline = budget == 0 ? -1 : NowMs() + budget;
    // Waiting gives up the mutex, which a finishing request needs to lower m_active. When the
    // budget runs out first, the loop ends with requests still counted, and that is logged.
    while (m_active > 0 && (deadline < 0 || NowMs() < deadline))
        m_changed.Wait(m_mutex, SliceMs);
    if (m_active > 0)
        KX_LOG(true, "StatusHandlerBase::~StatusHandlerBase - {0} requests still running", m_active);
}

void StatusHandlerBase::Stop()
{
    // The flag is not cleared again. Plain requests are still answered afterwards; only waiting
    // ends, because WaitSlice throws before it sleeps once the flag is set.
    MTUtils::LockedSection lock(m_mutex);
    m_stopped = true;
    m_changed.Broadcast();
}

// ---------------------------------------------------------------------------
// The cache.

bool StatusHandlerBase::DoGetSelection(Json::Value&, bool)
{
    return false;
}

void StatusHandlerBase::DoSetSelection(const Json::Value&)
{
    // Unless a subclass overrides this, a POST of a selection ends in HandleRequest as status 500
    // with this text.
    throw KXException(0, "Not supported");
}

bool StatusHandlerBase::DoGetPens(Json::Value&)
{
    return false;
}

bool StatusHandlerBase::DoGetAddonInfo(Json::Value& out)
{
    out["VERSION"] = CUtils::WstringToStringUTF8(m_owner->GetAddOnVersion());
    out["BUILD"] = m_owner->GetAddonAssembmlyDate();
    out["NAME"] = AddonBase::DefaultAddonName;
    return true;
}

bool StatusHandlerBase::DoGetLocalizationInfo(Json::Value& out)
{
    Json::Value languages(Json::arrayValue);
    for (const TLang& language : LocalizationManager::GetLanguagesList()) {
        Json::Value entry;
        entry["code"] = language.short_code;
        entry["name"] = CUtils::WstringToStringUTF8(language.display_name);
        languages.append(entry);
    }
    out["LANGUAGES"] = languages;
    // The short code, as in the "code" of the list entries, so a page can find the current
    // language among them.
    out["CURRENT_LANGUAGE"] = LocalizationManager::GetLang(nullptr).short_code;
    return true;
}

bool StatusHandlerBase::DoGetConfig(Json::Value& out)
{
    Config config;
    config().ExportToJson(out);
    return true;
}

void StatusHandlerBase::ReloadLocalizations()
{
    // The texts are reloaded before the command goes out, so whoever acts on it finds the new
    // ones. Callers store the language first and raise the localization counter afterwards.
    LocalizationManager::ReloadLocalizations(false);
    m_owner->ExecuteAddonCommand(Korvec::ECommandReloadConfig);
}

void StatusHandlerBase::EnsureAddonInfo()
{
    if (m_state.isMember(AddonMember))
        return;
    Json::Value info(Json::objectValue);
    // Incomplete info is cached as well, marked "partial", and is not asked for again until the
    // member is dropped, as SetSoftwareVersion does.
    const bool complete = DoGetAddonInfo(info);
    m_state[AddonMember] = info;
    if (!complete)
        m_state[AddonMember]["partial"] = true;
}

void StatusHandlerBase::EnsureConfig()
{
    if (m_state.isMember(ConfigMember))
        return;
    Json::Value config(Json::objectValue);
    if (DoGetConfig(config))
        m_state[ConfigMember] = config;
}

void StatusHandlerBase::EnsureLocalization()
{
    if (m_state.isMember(LocalizationMember))
        return;
    Json::Value localization(Json::objectValue);
    DoGetLocalizationInfo(localization);
    m_state[LocalizationMember] = localization;
}

void StatusHandlerBase::EnsurePens()
{
    if (m_state.isMember(PensMember))
        return;
    Json::Value pens;
    // Without pens nothing is cached, so the next request asks again and a GET with listen does
    // not wait. EnsureSelection works the same way.
    if (DoGetPens(pens))
        m_state[PensMember] = pens;
}

void StatusHandlerBase::EnsureSelection()
{
    if (m_state.isMember(SelectionMember))
        return;
    Json::Value selection;
    if (DoGetSelection(selection, false))
        m_state[SelectionMember] = selection;
}

void StatusHandlerBase::EnsureProperties()
{
    if (m_state.isMember(PropertiesMember))
        return;
    Json::Value properties(Json::objectValue);
    // Leaving this block, normally or by an exception, destroys the settings first and then takes
    // the mutex back, so the catch and the store into m_state run locked. After a failure nothing
    // is cached and the next request tries again.
    try {
        // The project settings may take the host's time: without the status lock.
        MTUtils::UnlockedSection unlock(m_mutex);
        ProjectSettings settings;
        settings().DumpPropertiesToJSON(properties);
    } catch (const std::exception& exception) {
        KX_LOG(true, "StatusHandlerBase::EnsureProperties - {0}", std::string(exception.what()));
        return;
    }
    m_state[PropertiesMember] = properties;
}

bool StatusHandlerBase::GetAddonInfo(Json::Value& out)
{
    MTUtils::LockedSection lock(m_mutex);
    EnsureAddonInfo();
    out = m_state[AddonMember];
    return !out.isMember("partial");
}

Json::Value StatusHandlerBase::GetCurrentState()
{
    MTUtils::LockedSection lock(m_mutex);
    EnsureAddonInfo();
    EnsureLocalization();
    EnsurePens();
    EnsureSelection();
    EnsureProperties();
    // The whole cache is copied, so the configuration is included if an earlier request has
    // already cached it.
    return m_state;
}

void StatusHandlerBase::BumpStateCounter(const std::string& member)
{
    // Dropping the value and raising the count belong together under the mutex: a poll that sees
    // the new count must not be followed by a read of the old value. The first change gives 1, the
    // next 2. No broadcast is made here, so that several members can change with one wake-up.
    m_state.removeMember(member);
    m_counters[member] = CounterOf(m_counters, member) + 1;
}

void StatusHandlerBase::Invalidate(std::initializer_list<const char*> members)
{
    MTUtils::LockedSection lock(m_mutex);
    for (const char* member : members)
        BumpStateCounter(member);
    m_changed.Broadcast();
}

void StatusHandlerBase::ProjectSettingsChanged(bool)
{
    // The pens are dropped together with the properties, so after a change of the project both are
    // read again. The argument plays no part.
    Invalidate({PropertiesMember, PensMember});
}

void StatusHandlerBase::SelectionChanged()
{
    Invalidate({SelectionMember});
}

void StatusHandlerBase::SetSoftwareVersion(const std::wstring& version)
{
    // The version and the counter change under one lock, so add-on info built after the change is
    // seen finds the new version in GetSoftwareVersion, which takes no lock itself.
    MTUtils::LockedSection lock(m_mutex);
    m_softwareVersion = version;
    BumpStateCounter(AddonMember);
    m_changed.Broadcast();
}

int StatusHandlerBase::GetStateCounter(const std::string& member)
{
    MTUtils::LockedSection lock(m_mutex);
    return CounterOf(m_counters, member);
}

int StatusHandlerBase::GetActiveRequests()
{
    MTUtils::LockedSection lock(m_mutex);
    return m_active;
}

bool StatusHandlerBase::IsStateUnchanged(const Json::Value& counters, const Json::Value& watched)
{
    for (const std::string& member : watched.getMemberNames()) {
        // A watched member that was never counted is no difference. With counters {"selection":
        // 3}, watching 3 is unchanged and watching 2 is changed.
        if (counters.isMember(member) && CounterOf(counters, member) != CounterOf(watched, member))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Requests.

void StatusHandlerBase::HandleRequest(HTTPRequest& request)
{
    // Declared outside the try, so the request stays counted until a failure has been answered
    // too.
    ActiveRequest active(*this);
    const std::string path = CUtils::WstringToStringUTF8(request.GetURI().GetLocalPart());
    try {
        // Taken before the main-thread hand-over, since this poll may wait for its whole budget
        // and would hold up the host there.
        if (path == "event") {
            HandleEvent(request);
            return;
        }
        // The wait for a change happens here, on the worker, and only then is the request offered
        // to the main thread to compute the fresh answer. If the owner does not take it, it is
        // handled below on this thread.
        if (!m_owner->IsCurrentThreadMain()) {
            int listen = 0;
            if (request.GetMethod() == "GET" && request.GetURI().GetParameter(L"listen", listen) && listen != 0)
                WaitForStateChange(request, path);
            if (m_owner->HandleRequestInMainThread(*this, request, false))
                return;
        }
        // The state is copied under the status lock and sent without it, so that
        // a slow client does not hold every other request of the handler.
        if (path == "info") {
            HandleInfo(request);
            return;
        }
        MTUtils::LockedSection lock(m_mutex);
        Dispatch(request, path);
    } catch (const KXException& exception) {
        // The end of a poll is an ordinary answer and is not thrown on. Other errors are answered
        // with 500 and rethrown, so the caller of HandleRequest sees them as well.
        if (exception.GetErrorCode() == TimedOutCode) {
            AnswerFailure(request, TimedOutCode, TimedOutReason);
            return;
        }
        AnswerFailure(request, 500, exception.what());
        throw;
    } catch (const std::exception& exception) {
        AnswerFailure(request, 500, exception.what());
        throw;
    } catch (...) {
        AnswerFailure(request, 500, std::string());
        throw;
    }
}

void StatusHandlerBase::Dispatch(HTTPRequest& request, const std::string& path)
{
    // Runs with the mutex held, as the Ensure methods and BumpStateCounter require. "info" and
    // "event" do not come through here, because they lock for themselves.
    if (path == AddonMember || path == PensMember)
        AnswerMember(request, path == AddonMember ? AddonMember : PensMember);
    else if (path == SelectionMember)
        HandleSelection(request);
    else if (path == LocalizationMember)
        HandleLocalization(request);
    else if (path == PropertiesMember)
        HandleProperties(request);
    else if (path == ConfigMember)
        HandleConfig(request);
    else if (path == "dialog")
        HandleDialog(request);
    else
        request.Respond(404, std::string());
}

void StatusHandlerBase::AnswerMember(HTTPRequest& request, const char* member)
{
    const std::string name(member);
    if (name == AddonMember)
        EnsureAddonInfo();
    else if (name == ConfigMember)
        EnsureConfig();
    else if (name == LocalizationMember)
        EnsureLocalization();
    else if (name == PensMember)
        EnsurePens();
    else if (name == PropertiesMember)
        EnsureProperties();
    else if (name == SelectionMember)
        EnsureSelection();
    // Reading with operator[] would add a null entry for an absent member; isMember would then be
    // true and the Ensure method would not fill it any more.
    const Json::Value* value = m_state.find(name.data(), name.data() + name.size());
    request.RespondJson(value ? *value : Json::Value());
}

void StatusHandlerBase::HandleInfo(HTTPRequest& request)
{
    request.RespondJson(GetCurrentState());
}

void StatusHandlerBase::HandleConfig(HTTPRequest& request)
{
    KX_LOG_SCOPE("StatusHandlerBase::HandleConfig");
    if (request.GetMethod() != "POST") {
        KX_LOG(false, "StatusHandlerBase::HandleConfig GET");
        AnswerMember(request, ConfigMember);
        return;
    }
    KX_LOG(false, "StatusHandlerBase::HandleConfig POST");
    Json::Value values;
    if (!ReadJsonBody(request, values, InvalidProperties, true))
        return;
    Config config;
    ConfigImpl& store = config();
    Json::Value allowed(Json::objectValue);
    // Every key is checked before anything is stored, so a refused body changes nothing. A key
    // outside the list is left out if its value equals the stored one and refuses the body if it
    // differs: with "foo" stored as "1", posting "1" passes and "2" gives 400. Accepted keys keep
    // the spelling they were posted with.
    for (const std::string& key : values.getMemberNames()) {
        if (WebConfigKeys().count(CUtils::ToLowerCase(key)) != 0)
            allowed[key] = values[key];
        else if (store.WouldChange(key, values[key])) {
            request.Respond(400, "Config key not allowed: " + key);
            return;
        }
    }
    if (HasInvalidLanguage(store, allowed)) {
        request.Respond(400, InvalidLanguage);
        return;
    }
    bool proxyChanged = false;
    bool languageChanged = false;
    bool sourceChanged = false;
    store.SetFromJson(allowed, proxyChanged, languageChanged, sourceChanged);
    // Counted for every accepted POST, even one that changed no value, so the cached configuration
    // is built again from the store.
    BumpStateCounter(ConfigMember);
    if (proxyChanged)
        SocketFactory::GetDefault().GetProxy().InitDefaultProxy();
    // The language must already be in the store at this point, since the reload works from the
    // configured one.
    if (languageChanged) {
        ReloadLocalizations();
        BumpStateCounter(LocalizationMember);
    }
    if (sourceChanged)
        m_owner->ExecuteAddonCommand(Korvec::ECommandCheckPluginUpdates);
    // Polls are woken before the file is checked, because the values in memory have changed even
    // if writing them failed; the client then still gets 500.
    m_changed.Broadcast();
    if (!SavedToFile(store, allowed)) {
        request.Respond(500, NotStored);
        return;
    }
    request.Respond(200);
}

void StatusHandlerBase::HandleLocalization(HTTPRequest& request)
{
    if (request.GetMethod() != "POST") {
        AnswerMember(request, LocalizationMember);
        return;
    }
    const std::string& body = request.GetBody();
    if (body.empty()) {
        request.Respond(400, MissingBody);
        return;
    }
    // Each byte of the body is one character of the language's name.
    std::wstring name;
    for (const char byte : body)
        name += static_cast<wchar_t>(static_cast<unsigned char>(byte));
    // The name is resolved to a language first, and its full code is stored, not the text as
    // posted.
    const std::string code = LocalizationManager::GetLang(&name).full_code;
    bool changed = false;
    {
        // This handle ends with its block, before the texts are reloaded or the value is read back
        // through a new one.
        Config config;
        changed = config().SetProperty("lang", code);
    }
    if (changed) {
        ReloadLocalizations();
        BumpStateCounter(LocalizationMember);
    } else {
        // Read back from the file: a store that failed to write keeps the value in memory.
        Config config;
        if (CUtils::WstringToStringUTF8(config().GetProperty("lang")) != code) {
            request.Respond(500, NotStored);
            return;
        }
    }
    m_changed.Broadcast();
    request.Respond(200);
}

void StatusHandlerBase::HandleProperties(HTTPRequest& request)
{
    if (request.GetMethod() != "POST") {
        AnswerMember(request, PropertiesMember);
        return;
    }
    Json::Value properties;
    if (!ReadJsonBody(request, properties, InvalidProperties, true))
        return;
    {
        ProjectSettings settings;
        settings().LoadPropertiesFromJSON(properties);
    }
    // Dropped only after the new settings are loaded, so the next GET reads them and not the state
    // before the POST.
    BumpStateCounter(PropertiesMember);
    m_changed.Broadcast();
    request.Respond(200);
}

void StatusHandlerBase::HandleSelection(HTTPRequest& request)
{
    KX_LOG_SCOPE("StatusHandlerBase::HandleSelection");
    if (request.GetMethod() != "POST") {
        AnswerMember(request, SelectionMember);
        return;
    }
    Json::Value selection;
    if (!ReadJsonBody(request, selection, InvalidSelection, false))
        return;
    // No counter moves here; polls on the selection wake when SelectionChanged is called.
    DoSetSelection(selection);
    request.Respond(200);
}

void StatusHandlerBase::HandleDialog(HTTPRequest& request)
{
    const URI& uri = request.GetURI();
    std::wstring message;
    std::wstring title;
    std::wstring type;
    uri.GetParameter(L"message", message);
    uri.GetParameter(L"title", title);
    uri.GetParameter(L"type", type);
    // Alerts and warnings have one outcome, "ok"; only an approval yields "yes" or "no". A missing
    // type counts as an alert, and an unknown one is refused without showing a box.
    std::string clicked = "ok";
    if (type == L"approval")
        clicked = m_owner->ShowApproval(message, title) ? "yes" : "no";
    else if (type == L"warning")
        m_owner->ShowWarning(message);
    else if (type == L"alert" || type.empty())
        m_owner->ShowAlert(message, title);
    else {
        request.Respond(400, "Invalid type");
        return;
    }
    Json::Value answer(Json::objectValue);
    answer["clicked_button"] = clicked;
    request.RespondJson(answer);
}

// ---------------------------------------------------------------------------
// Polls.

void StatusHandlerBase::WaitSlice(HTTPRequest& request, long long deadline, const char* timeoutText)
{
    // With 120 ms left the wait is 120 ms, with 3000 ms left it is 500. The lower bound of 1 keeps
    // the time positive when the deadline passes just before the subtraction. A broadcast ends the
    // wait early, so the caller must check its own condition after each slice.
    if (!m_stopped)
        m_changed.Wait(m_mutex, deadline < 0 ? SliceMs : static_cast<int>(std::clamp<long long>(deadline - NowMs(), 1, SliceMs)));
    // A stopped handler and a client that left end the poll as a time-out does.
    if (m_stopped || !request.CheckValid(false) || request.HasClientLeft())
        throw KXException(TimedOutCode, "TimedOut");
    if (deadline >= 0 && NowMs() >= deadline) {
        DebugReport(timeoutText);
        throw KXException(TimedOutCode, "TimedOut");
    }
}

void StatusHandlerBase::WaitForStateChange(HTTPRequest& request, const std::string& key)
{
    MTUtils::LockedSection lock(m_mutex);
    // Noted under the same lock as the first check of the cache, so a change cannot fall unseen
    // between the two.
    const int counter = CounterOf(m_counters, key);
    const long long deadline = PollDeadline();
    const std::string timeoutText = "Wait for state change timedout: " + key;
    // A key that is not cached does not wait, so the request goes on to fill it; this holds for
    // "info", which is no cache member.
    while (m_state.isMember(key)) {
        WaitSlice(request, deadline, timeoutText.c_str());
        // The cache alone is not enough to go by: another request may have filled the member again
        // before this thread wakes, and then only the counter shows the change.
        if (CounterOf(m_counters, key) != counter)
            break;
    }
}

void StatusHandlerBase::HandleEvent(HTTPRequest& request)
{
    Json::Value watched;
    if (!ParseObject(request.GetBody(), watched)) {
        request.Respond(400, InvalidEvent);
        return;
    }
    MTUtils::LockedSection lock(m_mutex);
    // A member that is no count, or one below 1 of a member counted already,
    // waits for the next change from now on.
    for (const std::string& member : watched.getMemberNames()) {
        const Json::Value& value = watched[member];
        // With "selection" counted up to 5, a posted 0 or a text becomes 5 and waits for 6, while
        // a posted 3 differs already and is answered at once. A posted 0 for a member never
        // counted stays, and its first change to 1 ends the wait.
        if (!value.isInt() || (value.asInt() < 1 && m_counters.isMember(member)))
            watched[member] = CounterOf(m_counters, member);
    }
    const long long deadline = PollDeadline();
    // The state is compared before the first wait, so changes made between two polls of a client
    // are reported without delay. An empty object watches nothing and runs until the time-out.
    while (IsStateUnchanged(m_counters, watched) && !m_stopped)
        WaitSlice(request, deadline, "Wait for state change in event queue timedout: ");
    // A stop ends the loop without any counter having to differ, so it is told apart here and
    // answered as a time-out.
    if (m_stopped)
        throw KXException(TimedOutCode, "TimedOut");
    Json::Value changed(Json::objectValue);
    for (const std::string& member : watched.getMemberNames()) {
        // Only members that differ are sent, each with its current count, which the client can
        // post in its next poll. Watching {"pens": 2, "addon": 1} with counts 4 and 1 gives
        // {"pens": 4}.
        if (m_counters.isMember(member) && CounterOf(m_counters, member) != CounterOf(watched, member))
            changed[member] = m_counters[member];
    }
    request.RespondJson(changed);
}
