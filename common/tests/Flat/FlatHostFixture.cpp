/*
 * Plays the host side of the flat interface for the tests built on it. The constructor resets
 * state that is shared by the whole process, Create makes the add-on, and Start initialises it
 * and, if asked, leaves the server's port and token for Request and Responses. Reports from the
 * library arrive through a plain function, so they go to a vector under a mutex that the fixture's
 * static readers copy. The destructor deletes the add-on before it undoes the set-up.
 */
#include "Flat/FlatHostFixture.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "Addon/AddonWaits.h"
#include "Config/KXLogger.h"
#include "Flat/AddonCS.h"
#include "Flat/FlatMessageLoop.h"
#include "Platform/HostLoop.h"
#include "Text/TextConversions.h"
#include "support/HostLoopPump.h"

namespace korvex::test {
namespace {

// Reports may be added on a host thread while the test's thread reads them.
std::mutex g_reportsMutex;
std::vector<HandlerReport> g_reports;

// Null texts become empty ones, since a standard string must not be built from a null pointer.
void RecordReport(const char* message, int code, const char16_t* report)
{
    std::lock_guard<std::mutex> lock(g_reportsMutex);
    g_reports.push_back({message ? message : "", code, report ? report : u""});
}

// An idle function that answers false acts as none: the fixture leaves it set
// for the tests after it.
bool IdleAsNone()
{
    return false;
}

} // namespace

std::string Utf8(const char16_t* text)
{
    return text ? CTextConversions::WstringToStringUTF8(CTextConversions::FromUtf16(text)) : std::string();
}

std::string Taken(KXString text)
{
    if (text == nullptr)
        return "(null)";
    // The copy has to be made before the free, which ends the life of the text.
    std::string result = Utf8(text);
    KXString_Free(text);
    return result;
}

void CallLog::Add(const std::string& call)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(call);
}

std::vector<std::string> CallLog::Calls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The copy is made while the lock is still held, so a caller can walk it as other threads add
    // calls.
    return m_calls;
}

void CallLog::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

CallLog& HostCalls()
{
    static CallLog log;
    return log;
}

FlatHostFixture::FlatHostFixture()
{
    Platform::HostLoop::MakeCurrentThreadMain();
    Platform::HostLoop::TakeQuit();
    AddonWaits::ScaleForTests(WaitScale);
    {
        std::lock_guard<std::mutex> lock(g_reportsMutex);
        g_reports.clear();
    }
    HostCalls().Clear();
    RegisterExceptionHandler(RecordReport);
}

FlatHostFixture::~FlatHostFixture()
{
    // Deletion comes first, while the recording handler and the short waits are still in place.
    // The handle is null in a test that never called Create.
    AddonBase_Delete(addon);
    Platform::HostLoop::Drain();
    Platform::HostLoop::TakeQuit();
    Flat::SetIdleFunction(IdleAsNone);
    RegisterExceptionHandler(nullptr);
    AddonWaits::ScaleForTests(1);
}

// The destructor deletes just the handle kept here, so a test that creates a second add-on first
// deletes the old one and sets the member to null.
KXAddon* FlatHostFixture::Create(const FlatHostFunctions& f)
{
    const KXVersion version(1, 2, 3, "2026-12-13");
    addon = AddonBase_Create(f.marshalRequests, f.marshalProcessing, 0, &version, f.onProcessCompleted,
        f.getCredentials, f.processFiles, f.customMessage, f.addonFinished, f.createProgressWindow, f.showApproval,
        f.showAlert, f.showWarning, f.idle, f.executeUndoable);
    return addon;
}

KXAddon* FlatHostFixture::Create()
{
    return Create(FlatHostFunctions());
}

void FlatHostFixture::Start(bool withServer)
{
    // The plug-in service of a dead loopback port: nothing leaves the machine.
    AddonBase_InitAddon(addon, nullptr, "archicad", "", "http://127.0.0.1:9/", false);
    if (!withServer)
        return;
    // The process id spreads test processes over ports 30000 to 54999: id 1000 gives 37000 % 25000
    // = 12000, so 42000. The port in use is read back below.
    AddonBase_InitServer(addon, 30000 + static_cast<int>((getpid() * 37) % 25000), 200);
    AddonCS* object = AddonCS::FromHandle(addon);
    const std::vector<int> ports = object->GetPorts();
    port = ports.empty() ? 0 : ports.back();
    token = object->GenerateCEFAccessToken();
}

namespace {

std::string RequestText(const std::string& method, const std::string& target, const std::string& body,
    const std::string& token)
{
    std::string text = method + " /" + target + " HTTP/1.1\r\nHost: localhost\r\n" + AddonBase::AccessTokenHeader +
        ": " + token + "\r\n";
    // A POST states its length even when it is 0; other methods do so only with a body.
    if (!body.empty() || method == "POST")
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

} // namespace

HttpResponse FlatHostFixture::Request(const std::string& method, const std::string& target, const std::string& body)
{
    const std::vector<HttpResponse> responses = Responses(method, target, body);
    return responses.back();
}

std::vector<HttpResponse> FlatHostFixture::Responses(const std::string& method, const std::string& target,
    const std::string& body)
{
    // Text and port are copied so that the function given to PumpWhile touches no member of the
    // fixture.
    const std::string text = RequestText(method, target, body, token);
    const int serverPort = port;
    return PumpWhile([serverPort, text]() {
        std::vector<HttpResponse> responses;
        LoopbackClient client(serverPort);
        client.Send(text);
        do {
            HttpResponse response;
            // A failed read becomes status 0, which is not 102 and so ends the loop with an entry
            // the test can check.
            if (!client.ReadResponse(response, 20000))
                response.status = 0;
            responses.push_back(response);
        } while (responses.back().status == 102);
        return responses;
    });
}

std::vector<HandlerReport> FlatHostFixture::Reports()
{
    std::lock_guard<std::mutex> lock(g_reportsMutex);
    return g_reports;
}

std::vector<HandlerReport> FlatHostFixture::ReportsWhenAtLeast(size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Reports().size() < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // After the deadline this may hold fewer than `count`, so callers check the size themselves.
    return Reports();
}

std::string FlatHostFixture::Log()
{
    return CTextConversions::WstringToStringUTF8(CKXLogger::GetConsoleText());
}

} // namespace korvex::test
