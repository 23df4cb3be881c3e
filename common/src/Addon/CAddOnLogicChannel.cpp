// CAddOnLogic: the route "cef" through which the bridge talks back, and the
// events its long poll receives.
//
// | command            | request                                   | answer                          |
// |--------------------|-------------------------------------------|---------------------------------|
// | IPC_LISTEN         | none                                      | the oldest event, or KeepAlive  |
// | IPC_CEF_FINISHED   | none                                      | 200, empty                      |
// | IPC_HANDLES        | form: window_handle, storage_password     | 200, empty; none without a form |
// |                    |                                           | 413 for a password too long     |
// | IPC_UPDATE         | anything                                  | none                            |
// | IPC_COOKIES        | text: the URL line, then a cookie a line  | 200, empty; 413 for too many    |
//
// A command that does nothing gets no answer of its own, so the server answers
// it 500 as it does every unanswered request. One that did its work answers 200.
// | IPC_AUTHENTICATE   | form: resource, proxy ("1"), realm        | 200 form username, password; 204; 400; 500 |
// | anything else      |                                           | 404                             |
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "Addon/AddonBase.h"
#include "Addon/AddonWaits.h"
#include "Addon/CAddOnLogic.h"
#include "Config/KXLogger.h"
#include "Library/utils.h"
#include "MTUtils/LockedSection.h"
#include "Network/CookiesManager.h"
#include "Network/DefaultSocketFactory.h"
#include "Network/HTTPConnector.h"
#include "Network/HTTPRequest.h"
#include "Network/URI.h"

namespace {

constexpr int ListenSliceMs = 500;
constexpr const char* KeepAlive = "KeepAlive";
constexpr const char* TextType = "text/html; charset=utf-8";

// The answer of the commands that did their work.
void AnswerDone(HTTPRequest& request)
{
    request.RespondHttp(std::string(), 200, TextType);
}

// The non-empty lines of a text, as views into it, at most `limit` + 1 of them:
// a text of very many lines costs no more than one just over the limit.
std::vector<std::string_view> NonEmptyLines(std::string_view text, size_t limit)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size() && lines.size() <= limit) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace

void CAddOnLogic::HandleRequest(HTTPRequest& request)
{
    const std::string command = request.GetHeaders().GetHeader(CommandHeader);
    if (command == "IPC_LISTEN")
        Listen(request);
    else if (command == "IPC_CEF_FINISHED")
        Finished(request);
    else if (command == "IPC_HANDLES")
        Handles(request);
    else if (command == "IPC_UPDATE")
        return; // nothing to do, so no answer of its own
    else if (command == "IPC_COOKIES")
        Cookies(request);
    else if (command == "IPC_AUTHENTICATE")
        Authenticate(request);
    else
        request.Respond(404, std::string());
}

void CAddOnLogic::Listen(HTTPRequest& request)
{
    MTUtils::LockedSection lock(m_mutex);
    const int limit = AddonWaits::Current().ipcListen;
    int budget = limit == 0 ? ListenSliceMs : limit;
    auto waiting = [&]() { return request.CheckValid(false) && !request.HasClientLeft(); };
    while (m_events.empty() && !m_stopped && waiting() && budget >= 1) {
        m_condition.Wait(m_mutex, std::min(budget, ListenSliceMs));
        if (limit != 0)
            budget -= ListenSliceMs;
    }
    // An event is taken only for a client that can still receive it.
    if (m_events.empty() || !waiting()) {
        request.RespondHttp(std::string(KeepAlive), 200, TextType);
        return;
    }
    request.RespondMultipart(m_events.front(), 200, std::string());
    m_events.erase(m_events.begin());
}

void CAddOnLogic::Finished(HTTPRequest& request)
{
    {
        MTUtils::LockedSection lock(m_mutex);
        // The record stays: it is collected once the bridge has exited.
        if (m_processHandle != nullptr)
            m_finishedProcesses.push_back(m_processHandle);
        m_processHandle = nullptr;
        m_windowHandle = nullptr;
    }
    m_addon->AddonFinished();
    AnswerDone(request);
}

void CAddOnLogic::Handles(HTTPRequest& request)
{
    MultipartBody body;
    if (!request.GetMultipartBody(body))
        return;
    // A password the cookie store refuses refuses the whole command.
    if (body.HasPart(L"storage_password")
        && !HTTPConnector::GetGlobalCookiesManager().SetOSEncryptionPassword(body.GetPartData(L"storage_password"))) {
        request.Respond(413, "Cookie-storage password longer than " + std::to_string(CookiesManager::MaxPasswordBytes) +
                " bytes");
        return;
    }
    const long long handle = CUtils::ToLongLong(body.GetPart(L"window_handle"), 10, 0);
    CEFWindowHandleObtained(reinterpret_cast<void*>(static_cast<std::intptr_t>(handle)));
    AnswerDone(request);
}

void CAddOnLogic::Cookies(HTTPRequest& request)
{
    // The URL line, then the cookies.
    const std::vector<std::string_view> lines = NonEmptyLines(request.GetBody(), MaxCookiesPerCommand + 1);
    if (lines.size() > MaxCookiesPerCommand + 1) {
        request.Respond(413, "More than " + std::to_string(MaxCookiesPerCommand) + " cookies in one command");
        return;
    }
    if (lines.size() < 2)
        return AnswerDone(request);
    // The store keeps cookies by host: the URL line gives it.
    const std::string url(lines.front());
    const std::wstring server = URI(url).GetServer();
    const std::string host = server.empty() ? url : CUtils::WstringToStringUTF8(server);
    // A line too long to be a cookie that a browser takes is dropped before it is
    // copied; the store drops the others that are too large, and keeps the rest.
    std::vector<std::string> cookies;
    cookies.reserve(lines.size() - 1);
    size_t tooLong = 0;
    for (auto line = lines.begin() + 1; line != lines.end(); ++line) {
        if (line->size() <= CookiesManager::MaxSetCookieBytes)
            cookies.emplace_back(*line);
        else
            ++tooLong;
    }
    if (tooLong > 0)
        KX_LOG(true, "{0} cookies longer than {1} bytes were not stored", tooLong,
            static_cast<size_t>(CookiesManager::MaxSetCookieBytes));
    HTTPConnector::GetGlobalCookiesManager().SetCookies(host, cookies);
    AnswerDone(request);
}

void CAddOnLogic::Authenticate(HTTPRequest& request)
{
    MultipartBody body;
    if (!request.GetMultipartBody(body)) {
        request.Respond(400, "Expecting multipart body");
        return;
    }
    const std::wstring resource = body.GetPart(L"resource");
    const bool proxy = body.GetPart(L"proxy") == L"1";
    const std::wstring realm = body.GetPart(L"realm");
    if (resource.empty()) {
        request.Respond(400, "Missing resource value");
        return;
    }
    SocketFactory* source = nullptr;
    {
        MTUtils::LockedSection lock(m_mutex);
        source = m_connectionSource;
    }
    auto* factory = dynamic_cast<DefaultSocketFactory*>(source ? source : &SocketFactory::GetDefault());
    if (factory == nullptr) {
        request.Respond(500, "Custom socket factory");
        return;
    }
    std::wstring userName;
    std::wstring password;
    if (!factory->GetCredentialCache().GetCredentialsForRealm(m_addon, resource, proxy, realm, userName, password)) {
        request.Respond(204, std::string());
        return;
    }
    MultipartBody answer;
    answer.AddPart(L"username", userName);
    answer.AddPart(L"password", password);
    request.RespondMultipart(answer, 200, std::string());
}

int CAddOnLogic::PostEvent(const std::string& event, const std::string& tool)
{
    MultipartBody body;
    body.AddPart(L"tool", CUtils::StringUTF8ToWstring(tool));
    body.AddPart(L"event", CUtils::StringUTF8ToWstring(event));
    Enqueue(std::move(body));
    return 0;
}

int CAddOnLogic::SendReloadConfig()
{
    return PostEvent("config", "reload");
}

void CAddOnLogic::Enqueue(MultipartBody event)
{
    MTUtils::LockedSection lock(m_mutex);
    m_events.push_back(std::move(event));
    m_condition.Broadcast();
}

void CAddOnLogic::CloseBridge()
{
    MTUtils::LockedSection lock(m_mutex);
    void* const bridge = m_processHandle;
    if (!CUtils::IsProcessRunning(bridge))
        return;
    MultipartBody exit;
    exit.AddPart(L"event", std::wstring(L"exit"));
    exit.AddPart(L"code", std::wstring(L"0"));
    Enqueue(std::move(exit));
    // The bridge is given its whole time to close in order, also while the host stops.
    if (WaitForBridgeEnd(bridge, AddonWaits::Current().bridgeExit, true))
        return;
    // A bridge that reported its end meanwhile is no longer this one to end.
    if (m_processHandle != bridge)
        return;
    KX_LOG(true, "CAddOnLogic::CloseBridge the bridge did not exit: terminating it");
    TerminateCEFProcess();
}
