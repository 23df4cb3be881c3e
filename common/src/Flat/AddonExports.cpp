// The exports that create, start, notify and delete the add-on object of a
// plain-function host, and those that reach its public operations.
#include "Addon/StatusHandlerBase.h"
#include "Diagnostics/CrashGuard.h"
#include "Flat/AddonCS.h"
#include "Flat/ElementHandlerCS.h"
#include "Flat/FlatBorder.h"
#include "Flat/FlatMessageLoop.h"
#include "Flat/ProjectSettingsCS.h"
#include "Network/HTTPRequest.h"
#include "Network/SocketFactory.h"
#include "Text/TextConversions.h"

namespace {

// Seconds a tested connection may be kept for re-use.
constexpr int TestedConnectionKeepAlive = 10;

// Runs the body on the add-on of the handle under the export's guard; a null
// handle answers the failure value with a log line.
template <typename Result, typename Body>
Result OnAddon(const char* exportName, KXAddon* addon, Result failure, Body&& body)
{
    // The lambda states its return type because its two returns may differ in type; the body's
    // value is converted to Result. The same failure value serves the guard and the null handle.
    return Flat::Guard(exportName, failure, [&]() -> Result {
        if (addon == nullptr) {
            Flat::LogNullHandle(exportName);
            return failure;
        }
        // The handle must be one made by AddonCS::Handle. AddonCS has several bases, so a pointer
        // to one of them, cast to a handle, could be off by an offset that this cast does not
        // correct.
        return body(*AddonCS::FromHandle(addon));
    });
}

template <typename Body>
void OnAddonVoid(const char* exportName, KXAddon* addon, Body&& body)
{
    // OnAddon needs a failure value, which void cannot supply, so a dummy 0 is returned and
    // dropped.
    OnAddon(exportName, addon, 0, [&](AddonCS& found) {
        body(found);
        return 0;
    });
}

// The same under the crash guard.
template <typename Result, typename Body>
Result OnAddonCrashGuarded(const char* exportName, KXAddon* addon, Result failure, Body&& body)
{
    // The result starts as the failure value and is overwritten only when the body finishes. If
    // the crash guard cuts the body short, the failure value is what the host gets. The null check
    // has already run by then.
    return OnAddon(exportName, addon, failure, [&](AddonCS& found) {
        Result result = failure;
        RunCrashGuarded([&]() { result = body(found); });
        return result;
    });
}

} // namespace

KXAddon* AddonBase_Create(bool marshalRequests, bool marshalProcessing, int itemsCheckInterval,
    const KXVersion* version, KXOnProcessCompleted onProcessCompleted, KXGetCredentialsForRealm getCredentials,
    KXProcessFilesOfDirectory processFiles, KXHandleCustomUserMessage customMessage, KXAddonFinished addonFinished,
    KXCreateProgressWindow createProgressWindow, KXShowApproval showApproval, KXShowAlert showAlert,
    KXShowWarning showWarning, KXIdleFunction idle, KXExecuteUndoableOperation executeUndoable)
{
    // The cast gives the template its result type; a bare nullptr would be deduced as
    // std::nullptr_t.
    return Flat::Guard("AddonBase_Create", static_cast<KXAddon*>(nullptr), [&]() {
        // The idle function is set outside the add-on object and is not kept in HostFunctions.
        // Each further creation sets it again, also when it passes null.
        Flat::SetIdleFunction(idle);
        Flat::HostFunctions functions;
        functions.onProcessCompleted = onProcessCompleted;
        functions.getCredentials = getCredentials;
        functions.processFiles = processFiles;
        functions.customMessage = customMessage;
        functions.addonFinished = addonFinished;
        functions.createProgressWindow = createProgressWindow;
        functions.showApproval = showApproval;
        functions.showAlert = showAlert;
        functions.showWarning = showWarning;
        functions.executeUndoable = executeUndoable;
        const KXVersion copy = version ? *version : KXVersion();
        auto* addon = new AddonCS(marshalRequests, marshalProcessing, itemsCheckInterval, copy, functions);
        return addon->Handle();
    });
}

void AddonBase_Delete(KXAddon* addon)
{
    // Deleting a null pointer does nothing, so a null handle is accepted here without the log line
    // that the other add-on exports write. The handle is invalid afterwards.
    Flat::GuardVoid("AddonBase_Delete", [addon]() { delete AddonCS::FromHandle(addon); });
}

void AddonBase_RegisterStatusHandler(KXAddon* addon, KXStatusGetSelection getSelection,
    KXStatusSetSelection setSelection, KXStatusGetJson getPens, KXStatusGetJson getAddonInfo,
    KXStatusGetJson getLocalizationInfo, KXStatusReloadLocalizations reloadLocalizations)
{
    OnAddonVoid("AddonBase_RegisterStatusHandler", addon, [&](AddonCS& found) {
        // The values are matched by position to the fields of StatusTable. The three JSON getters
        // share one type, so swapping two of them would still compile. A repeated call replaces
        // the whole table, including entries that are now null.
        found.statusTable = {getSelection, setSelection, getPens, getAddonInfo, getLocalizationInfo,
            reloadLocalizations};
    });
}

void AddonBase_RegisterAttributeHandler(KXAddon* addon, KXAttributeGet getAttribute, KXAttributeSet setAttribute,
    KXAttributeGetAll getAttributes, KXAttributeSupportedTypes supportedTypes, KXAttributeUserData getUserData,
    KXAttributeUserData setUserData)
{
    OnAddonVoid("AddonBase_RegisterAttributeHandler", addon, [&](AddonCS& found) {
        // The attribute handler copies this table when it is made, so a registration after
        // start-up does not reach an existing handler. The two user data entries share a type and
        // rely on their position.
        found.attributeTable = {getAttribute, setAttribute, getAttributes, supportedTypes, getUserData, setUserData};
    });
}

void AddonBase_RegisterElementHandler(KXAddon* addon, KXElementsList listElements, KXElementsDelete deleteElements,
    KXGroupFiller wall, KXGroupFiller slab, KXGroupFiller roof, KXGroupFiller shell, KXGroupFiller door,
    KXGroupFiller window, KXGroupFiller skylight, KXGroupFiller lamp, KXGroupFiller beam, KXGroupFiller column,
    KXGroupFiller object, KXGroupFiller opening, KXGroupFiller zone, KXElementRequestHook requestHook)
{
    OnAddonVoid("AddonBase_RegisterElementHandler", addon, [&](AddonCS& found) {
        // The thirteen fillers form an array that is read by ElementGroup index, so their order
        // has to follow that enumeration. All have the same type: a filler in the wrong place
        // compiles and serves the wrong kind of element.
        found.elementTable = {listElements, deleteElements,
            {wall, slab, roof, shell, door, window, skylight, lamp, beam, column, object, opening, zone},
            requestHook};
    });
}

void AddonBase_RegisterCustomDataHandler(KXAddon* addon, KXCustomData projectData, KXCustomData addonData)
{
    OnAddonVoid("AddonBase_RegisterCustomDataHandler", addon,
        [&](AddonCS& found) { found.customDataTable = {projectData, addonData}; });
}

void AddonBase_InitAddon(KXAddon* addon, void* mainWindow, const char* software, const char* module,
    const char* bridgeText, bool flag)
{
    // The tables have to be registered before this call, because the handlers made during start-up
    // are chosen by their contents. The 0 only satisfies the helper; the host gets no result.
    OnAddonCrashGuarded("AddonBase_InitAddon", addon, 0, [&](AddonCS& found) {
        found.InitAddon(mainWindow, software, module, bridgeText, flag);
        return 0;
    });
}

void AddonBase_InitServer(KXAddon* addon, int firstPort, int portCount)
{
    OnAddonCrashGuarded("AddonBase_InitServer", addon, 0, [&](AddonCS& found) {
        found.InitServer(firstPort, portCount);
        return 0;
    });
}

int AddonBase_ExecuteAddonCommand(KXAddon* addon, int command)
{
    // FailedCommand is returned for a null handle and when the crash guard ends the command early.
    return OnAddonCrashGuarded("AddonBase_ExecuteAddonCommand", addon, Flat::FailedCommand,
        [&](AddonCS& found) { return found.ExecuteAddonCommand(static_cast<Korvec::AddonCommand>(command)); });
}

int AddonBase_ExecuteAddonCustomCommand(KXAddon* addon, const char16_t* toolPath)
{
    return OnAddonCrashGuarded("AddonBase_ExecuteAddonCustomCommand", addon, Flat::FailedCommand,
        [&](AddonCS& found) { return found.ExecuteAddonCustomCommand(Flat::Utf8Of(toolPath)); });
}

KXString AddonBase_ExecutePlugin(KXAddon* addon, const char16_t* name, const char16_t* json)
{
    return OnAddon("AddonBase_ExecutePlugin", addon, static_cast<KXString>(nullptr), [&](AddonCS& found) {
        // The plug-in name goes in as wide text and the JSON as UTF-8; the UTF-8 answer is turned
        // back into UTF-16 for the host. A null string is the failure value.
        return Flat::NewKXString(Flat::Utf16OfUtf8(found.ExecutePlugin(Flat::WideOf(name), Flat::Utf8Of(json))));
    });
}

KXString AddonBase_DecorateIfcExport(KXAddon* addon, const char16_t* ifcPath, const char16_t* title,
    bool deleteSource)
{
    return OnAddon("AddonBase_DecorateIfcExport", addon, static_cast<KXString>(nullptr), [&](AddonCS& found) {
        return Flat::NewKXString(found.DecorateIfcExport(Flat::WideOf(ifcPath), Flat::WideOf(title), deleteSource));
    });
}

KXString AddonBase_GetUID(KXAddon* addon)
{
    return OnAddon("AddonBase_GetUID", addon, static_cast<KXString>(nullptr),
        [&](AddonCS& found) { return Flat::NewKXString(found.GetUIDHash()); });
}

bool AddonBase_PreprocessDirectory(KXAddon* addon, const char16_t* directory)
{
    // A null directory answers false before it is converted, so PreprocessDirectory is not called.
    return OnAddon("AddonBase_PreprocessDirectory", addon, false,
        [&](AddonCS& found) { return directory != nullptr && found.PreprocessDirectory(Flat::WideOf(directory)); });
}

void AddonBase_ProjectOpened(KXAddon* addon)
{
    OnAddonVoid("AddonBase_ProjectOpened", addon, [](AddonCS& found) { found.ProjectOpened(); });
}

void AddonBase_ProjectClosed(KXAddon* addon)
{
    OnAddonVoid("AddonBase_ProjectClosed", addon, [](AddonCS& found) { found.ProjectClosed(); });
}

void AddonBase_ProjectSettingsChanged(KXAddon* addon)
{
    OnAddonVoid("AddonBase_ProjectSettingsChanged", addon, [](AddonCS& found) { found.ProjectSettingsChanged(false); });
}

void AddonBase_SelectionChanged(KXAddon* addon)
{
    OnAddonVoid("AddonBase_SelectionChanged", addon, [](AddonCS& found) { found.SelectionChanged(nullptr); });
}

void AddonBase_ShowAlert(KXAddon* addon, const char16_t* title, const char16_t* text)
{
    // The export takes the title first, the method takes the text first; both are strings, so a
    // mix-up would compile. The call reaches the host's own alert function when there is one. That
    // function must not call this export for the same alert, or the two would call each other
    // without end; it returns false to get the core's alert.
    OnAddonVoid("AddonBase_ShowAlert", addon,
        [&](AddonCS& found) { found.ShowAlert(Flat::WideOf(text), Flat::WideOf(title)); });
}

bool AddonBase_ShowApproval(KXAddon* addon, const char16_t* title, const char16_t* text)
{
    // The arguments change places as for the alert, and the host's approval function is asked
    // first here too. A null handle answers false, which the host cannot tell from a refusal.
    return OnAddon("AddonBase_ShowApproval", addon, false,
        [&](AddonCS& found) { return found.ShowApproval(Flat::WideOf(text), Flat::WideOf(title)); });
}

void AddonBase_ShowWarning(KXAddon* addon, const char16_t* text)
{
    OnAddonVoid("AddonBase_ShowWarning", addon, [&](AddonCS& found) { found.ShowWarning(Flat::WideOf(text)); });
}

void AddonBase_ShowCefWindow(KXAddon* addon)
{
    // Showing is posted as a user message, while closing calls the add-on directly.
    OnAddonVoid("AddonBase_ShowCefWindow", addon,
        [](AddonCS& found) { found.PostUserMessage(AddonBase::EShowCef, 0, nullptr); });
}

void AddonBase_CloseCefWindow(KXAddon* addon)
{
    OnAddonVoid("AddonBase_CloseCefWindow", addon, [](AddonCS& found) { found.CloseCefWindow(); });
}

void AddonBase_TestNetworkConnectivity(KXAddon* addon, const char* url)
{
    // The plain guard is used instead of OnAddon because a null add-on is allowed here: the
    // connection is then made without an authenticator. The export returns nothing, so the host
    // gets no verdict from the call itself.
    Flat::GuardVoid("AddonBase_TestNetworkConnectivity", [&]() {
        WebAuthenticator* authenticator = addon ? AddonCS::FromHandle(addon) : nullptr;
        SocketFactory& factory = SocketFactory::GetDefault();
        // The connection goes back to the factory that made it and may be re-used for up to ten
        // seconds, so a request soon after the test can profit from it.
        factory.ReleaseConnection(
            factory.GetConnection(url ? url : "", nullptr, authenticator), TestedConnectionKeepAlive);
    });
}

void InitProjectSettings(KXSettingsLoad load, KXSettingsSave save, KXSettingsOffset offset)
{
    // No add-on handle is involved: the three functions are installed through a static method, not
    // for one add-on.
    Flat::GuardVoid("InitProjectSettings", [&]() { ProjectSettingsCS::Install(load, save, offset); });
}

void ElementHandler_DefaultRequestHandle(KXElementHandler* handler, KXHttpRequest* request)
{
    Flat::GuardVoid("ElementHandler_DefaultRequestHandle", [&]() {
        if (handler == nullptr || request == nullptr)
            return Flat::LogNullHandle("ElementHandler_DefaultRequestHandle");
        // Gives a host the library's own handling of a request for the element handler it names.
        // Both pointers are cast without a check, so they must be the handles that the library
        // gave out.
        ElementHandlerCS::FromHandle(handler)->HandleRequestDefault(*reinterpret_cast<HTTPRequest*>(request));
    });
}
