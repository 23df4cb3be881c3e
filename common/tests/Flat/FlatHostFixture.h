#pragma once
// Tests play a plain-function host of the flat interface: the test's thread is
// the main thread, waits are scaled down (a host answer is waited for 300 ms),
// failures the library reports reach a recording exception handler, message
// boxes go to a scripted user interface and the add-on object is made, started
// and deleted through the exports.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Flat/KorvexFlat.h"
#include "Platform/ScriptedUserInterface.h"
#include "support/LoopbackHttp.h"
#include "support/ScopedConfigFile.h"

namespace korvex::test {

// What the library handed to the exception handler.
struct HandlerReport {
    std::string message;
    int code;
    std::u16string report;
};

// Text of a char16_t string as UTF-8, for comparisons.
std::string Utf8(const char16_t* text);
// The same of a text the library handed out, which it frees; "(null)" for null.
std::string Taken(KXString text);

// The host functions of AddonBase_Create, by name.
struct FlatHostFunctions {
    bool marshalRequests = true;
    bool marshalProcessing = false;
    KXOnProcessCompleted onProcessCompleted = nullptr;
    KXGetCredentialsForRealm getCredentials = nullptr;
    KXProcessFilesOfDirectory processFiles = nullptr;
    KXHandleCustomUserMessage customMessage = nullptr;
    KXAddonFinished addonFinished = nullptr;
    KXCreateProgressWindow createProgressWindow = nullptr;
    KXShowApproval showApproval = nullptr;
    KXShowAlert showAlert = nullptr;
    KXShowWarning showWarning = nullptr;
    KXIdleFunction idle = nullptr;
    KXExecuteUndoableOperation executeUndoable = nullptr;
};

class FlatHostFixture : public testing::Test {
protected:
    // The waits of the add-on framework are divided by this.
    static constexpr int WaitScale = 1000;

    FlatHostFixture();
    ~FlatHostFixture() override;

    // AddonBase_Create with the host functions (all null by default).
    KXAddon* Create(const FlatHostFunctions& functions);
    KXAddon* Create();
    // AddonBase_InitAddon, and with `withServer` InitServer and an access token.
    void Start(bool withServer = true);
    // One request to the add-on's server with the access token, the main thread
    // pumping meanwhile.
    HttpResponse Request(const std::string& method, const std::string& target, const std::string& body = "");
    // The same, with every interim "102" response before the final one.
    std::vector<HttpResponse> Responses(const std::string& method, const std::string& target,
        const std::string& body = "");

    static std::vector<HandlerReport> Reports();
    // The reports once there are at least `count` (a host thread may report
    // after the request it failed was answered), or after 5 s.
    static std::vector<HandlerReport> ReportsWhenAtLeast(size_t count);
    static std::string Log();

    std::shared_ptr<Platform::ScriptedUserInterface> ui = std::make_shared<Platform::ScriptedUserInterface>();
    Platform::ScopedUserInterface scopedUi{ui};
    ScopedConfigFile config{"consoleLog=2\nfileLog=0"};
    KXAddon* addon = nullptr;
    int port = 0;
    std::string token;
};

// A record of calls the test's host functions made, shared with other threads.
class CallLog {
public:
    void Add(const std::string& call);
    std::vector<std::string> Calls();
    void Clear();

private:
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};
CallLog& HostCalls();

} // namespace korvex::test
