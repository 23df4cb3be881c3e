/*
 * Turns the add-on core's overridable operations into calls of host functions, with texts
 * converted to UTF-16. Dialogs and undoable operations use the host function's direct answer to
 * decide whether the core's own version still runs. Credentials and file processing instead give
 * the host the id of a completion record and block until that record has an outcome. The handlers
 * are picked at start-up from what the host's tables contain, so the tables have to be filled
 * before that.
 */
#include "Flat/AddonCS.h"

#include "Addon/NativeProgressWindow.h"
#include "Addon/UndoableOperation.h"
#include "Config/KXLogger.h"
#include "Flat/AttributeHandlerCS.h"
#include "Flat/CProgressWindowCS.h"
#include "Flat/CustomDataHandlerCS.h"
#include "Flat/ElementHandlerCS.h"
#include "Flat/FlatBorder.h"
#include "Flat/StatusHandlerCS.h"
#include "Flat/ValueCallbacks.h"

namespace {

// Whether the element table serves anything: the list and delete entries, or
// the fillers of the wall, slab, roof, shell, beam, column, object or zone.
bool ServesElements(const Flat::ElementTable& table)
{
    using namespace Flat;
    // The hook and the fillers for doors, windows, skylights, lamps and openings do not count
    // here: a host that gives only those gets no element handler.
    if (table.listElements || table.deleteElements)
        return true;
    for (const ElementGroup group : {WallGroup, SlabGroup, RoofGroup, ShellGroup, BeamGroup, ColumnGroup,
             ObjectGroup, ZoneGroup}) {
        if (table.fillers[group])
            return true;
    }
    return false;
}

} // namespace

AddonCS::AddonCS(bool marshalRequests, bool marshalProcessing, int itemsCheckInterval, const KXVersion& version,
    const Flat::HostFunctions& functions)
    : AddonBase(marshalRequests, marshalProcessing, itemsCheckInterval, version), m_functions(functions)
{
}

AddonCS::~AddonCS()
{
    // Cancelling comes first: a thread blocked in Await gets its outcome and can leave before the
    // services and the server are stopped. CancelAll takes no add-on, so it is not limited to the
    // records of this one.
    Flat::CompletableBase::CancelAll(KXCompletionCancelled);
    StopConcurrentServices();
    StopServer();
}

bool AddonCS::ShowApproval(const std::wstring& text, const std::wstring& title)
{
    // The host's answer has three meanings: 1 approves, 0 leaves the question to the core's
    // dialog, and another value, such as 2, refuses. A missing function counts as 0.
    const int answer = m_functions.showApproval
        ? Flat::CallHost(m_functions.showApproval, Flat::Utf16Of(text).c_str(), Flat::Utf16Of(title).c_str())
        : 0;
    return answer == 0 ? AddonBase::ShowApproval(text, title) : answer == 1;
}

void AddonCS::ShowAlert(const std::wstring& text, const std::wstring& title)
{
    // The converted texts are temporaries that live until the host function returns. An answer of
    // false makes the core show the alert.
    if (!m_functions.showAlert ||
        !Flat::CallHost(m_functions.showAlert, Flat::Utf16Of(text).c_str(), Flat::Utf16Of(title).c_str()))
        AddonBase::ShowAlert(text, title);
}

void AddonCS::ShowWarning(const std::wstring& text)
{
    if (!m_functions.showWarning || !Flat::CallHost(m_functions.showWarning, Flat::Utf16Of(text).c_str()))
        AddonBase::ShowWarning(text);
}

void AddonCS::ExecuteUndoableOperation(UndoableOperation* operation)
{
    // A host that answers true has taken the operation over.
    if (!m_functions.executeUndoable ||
        !Flat::CallHost(m_functions.executeUndoable, reinterpret_cast<KXUndoableOperation*>(operation)))
        AddonBase::ExecuteUndoableOperation(operation);
}

bool AddonCS::GetCredentialsForRealm(const std::wstring& resource, bool proxyLogin, const std::wstring& realm,
    TLastError lastError, std::wstring& userName, std::wstring& password)
{
    if (!m_functions.getCredentials)
        return false;
    // The host gets only the record's id. The record then goes either to Abandon, when the host
    // call throws and nobody will wait, or to Await, and is not touched here afterwards.
    auto* record = new Flat::StringsCallback();
    try {
        Flat::CallHost(m_functions.getCredentials, Flat::Utf16Of(resource).c_str(), proxyLogin,
            Flat::Utf16Of(realm).c_str(), static_cast<int>(lastError), record->Id());
    } catch (...) {
        Flat::CompletableBase::Abandon(record);
        throw;
    }
    Flat::CompletableBase::Outcome outcome = Flat::CompletableBase::Await(record, 0);
    // Both texts are handed over whatever the code is, so the caller has to look at the return
    // value first. A cancelled wait, with code -3, returns false.
    userName = outcome.first;
    password = outcome.second;
    // The password is not kept anywhere else than in the caller's variable.
    std::fill(outcome.second.begin(), outcome.second.end(), L'\0');
    return outcome.code == 0;
}

bool AddonCS::OnBeforeCefBridgeStart()
{
    return true;
}

void AddonCS::AddonFinished()
{
    // Here true has the opposite effect to the dialogs: it lets the core's own finish step run,
    // and false suppresses it. Without a host function the core's step runs too.
    if (!m_functions.addonFinished || Flat::CallHost(m_functions.addonFinished, Handle()))
        AddonBase::AddonFinished();
}

void AddonCS::OnProcessCompleted()
{
    if (m_functions.onProcessCompleted)
        Flat::CallHost(m_functions.onProcessCompleted, Handle());
}

bool AddonCS::DoProcessFilesOfDirectory(const std::wstring& directory, std::wstring& result,
    MKXProgressListener* listener)
{
    constexpr const char* Function = "AddonCS::DoProcessFilesOfDirectory";
    KX_LOG_AS(false, Function, "AddonCS::DoProcessFilesOfDirectory");
    if (!m_functions.processFiles) {
        KX_LOG_AS(false, Function, "AddonCS::DoProcessFilesOfDirectory false");
        return false;
    }
    KX_LOG_AS(false, Function, "AddonCS::DoProcessFilesOfDirectory 1");
    auto* record = new Flat::StringCallback();
    try {
        Flat::CallHost(m_functions.processFiles, Flat::Utf16Of(directory).c_str(), record->Id(),
            reinterpret_cast<KXProgressListener*>(listener));
    } catch (...) {
        Flat::CompletableBase::Abandon(record);
        throw;
    }
    KX_LOG_AS(false, Function, "AddonCS::DoProcessFilesOfDirectory 2");
    const Flat::CompletableBase::Outcome outcome = Flat::CompletableBase::Await(record, 0);
    // A wait that ended without completion leaves the caller's result text as it was; the return
    // value depends on the code alone.
    if (outcome.completed)
        result = outcome.first;
    KX_LOG_AS(false, Function, "AddonCS::DoProcessFilesOfDirectory res {0}", outcome.code);
    return outcome.code == 0;
}

bool AddonCS::DoVelmoraExportRRFFile()
{
    return true;
}

void AddonCS::InitAdditionalHandlers(std::vector<std::unique_ptr<MHTTPRequestHandler>>&)
{
}

ElementHandlerBase* AddonCS::InitElementHandler()
{
    return ServesElements(elementTable) ? new ElementHandlerCS(elementTable) : nullptr;
}

AttributeHandlerBase* AddonCS::InitAttributeHandler()
{
    // The supported-types entry decides: a host that registers the other attribute entries without
    // it gets no attribute handler.
    return attributeTable.supportedTypes ? new AttributeHandlerCS(attributeTable) : nullptr;
}

StatusHandlerBase* AddonCS::InitStatusHandler()
{
    // Made even when the status table is empty. It receives the add-on rather than a copy of the
    // table, so it can see a later registration.
    return new StatusHandlerCS(this);
}

CustomDataHandler* AddonCS::InitCustomDataHandler(const std::string& addonId)
{
    // The add-on data entry alone selects the host's handler; with only project data registered,
    // the core's handler is used.
    if (customDataTable.addonData)
        return new CustomDataHandlerCS(this, addonId, customDataTable);
    return AddonBase::InitCustomDataHandler(addonId);
}

int AddonCS::HandleCustomUserMessage(UserMessage kind, int value, void* data)
{
    if (!m_functions.customMessage)
        return ResultNotHandled;
    return Flat::CallHost(m_functions.customMessage, static_cast<int>(kind), value, data);
}

CProgressWindowBase* AddonCS::CreateProgressWindow(void* mainWindow)
{
    // The host does not return a window but the function that will receive the window's commands.
    // A null answer means that the host declines, and the native window is used instead.
    KXProgressFunction progress =
        m_functions.createProgressWindow ? Flat::CallHost(m_functions.createProgressWindow, mainWindow) : nullptr;
    if (progress)
        return new CProgressWindowCS(*this, mainWindow, progress);
    return new NativeProgressWindow(*this, mainWindow, GetAddonName());
}
