/*
 * Ties the shared add-on framework to the host: it starts and stops the services, moves work from
 * other threads to the main thread, and runs host changes there. Work arrives as user messages in
 * HandleCustomUserMessage, which places drawings, runs creation steps through the file processor
 * or executes a waiting caller's function. What the steps made is collected by AddChanges and used
 * by OnProcessCompleted to refresh library folders and zoom. Start must have run before files can
 * be processed. StopServices ends the services first and then closes the list of queued
 * placements, the one state here guarded by its own mutex.
 */
#include "Addon.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "ACProgressWindow.h"
#include "ACUtils.h"
#include "APIErrorTexts.h"
#include "Addon/CKXDummyProgressListener.h"
#include "Addon/HandlerGuard.h"
#include "Addon/UndoableOperation.h"
#include "Api/HostFunctionList.h"
#include "Api/InterfaceTypes.h"
#include "Attributes/AttributeHandler.h"
#include "DG/FileDialog.h"
#include "BaseClient/BaseAddonClient.h"
#include "Config/KXLogger.h"
#include "Config/LocalizationManager.h"
#include "Diagnostics/exceptions.h"
#include "Dialogs/QuestionDialog.h"
#include "DocumentCreator/LibraryConnection.h"
#include "Drawing/CACDocument.h"
#include "Formats/Version.h"
#include "Handlers/ElementHandler.h"
#include "ModuleState.h"
#include "StatusRoutes/AddonCustomDataHandler.h"
#include "StatusRoutes/FavoritesHandler.h"
#include "StatusRoutes/StatusHandler.h"
#include "StatusRoutes/TempHandler.h"
#include "StatusRoutes/ToolsHandler.h"
#include "Library/utils.h"

namespace {

// Not owned: SetInstance stores whatever it is given and deletes nothing, so the pointer has to be
// cleared or replaced before the add-on it names is destroyed.
Addon* g_instance = nullptr;

// Requests to flagged routes run on the main thread, and so does every step of
// a downloaded package's processing and the partner export: they call the host,
// which serves its main thread only. No periodic items check.
constexpr bool kMarshalRequests = true;
constexpr bool kMarshalProcessing = true;
constexpr int kNoItemsCheck = 0;

// A first port and a count, so the range handed to the server is 24000 to 24099.
constexpr int kFirstPort = 24000;
constexpr int kPortCount = 100;

// The host's deferred-queue command of this add-on, called from its event loop.
constexpr Int32 kDeferredQueueVersion = 1;

// The host's file dialog that saves a file.
constexpr int kSaveFileDialog = 4;

// What a creation step answers when it failed.
constexpr int kCreationFailed = -5;

// Change bits of a processing result.
constexpr unsigned kTexturesChanged = 0x41;
// Shares no bit with kTexturesChanged, and OnProcessCompleted tests each mask for any common bit.
// Flags of 0x40 therefore refresh the textures only, 0x2 the objects only, and 0x43 both.
constexpr unsigned kObjectsChanged = 0x2;

// An operation queued for the main thread, run there inside the host's undo scope.
class HostUndoStep : public UndoableOperation {
public:
    // Takes over the operation together with the function that is to run it, so the queue can hold
    // both as a single UndoableOperation.
    HostUndoStep(std::unique_ptr<UndoableOperation> operation, std::function<void(UndoableOperation&)> run)
        : m_operation(std::move(operation)), m_run(std::move(run))
    {
    }
    // Calls the runner and not the operation's own Perform; the runner, RunUndoStep, opens the
    // undo scope and calls Perform inside it.
    void Perform() override { m_run(*m_operation); }
    std::wstring GetName() override { return m_operation->GetName(); }

private:
    std::unique_ptr<UndoableOperation> m_operation;
    // Captures the Addon, which therefore has to outlive a queued step.
    std::function<void(UndoableOperation&)> m_run;
};

// The arrays hold x, y and z at the indexes 0, 1 and 2; FromBoundingBox must keep the same order,
// because AddChanges converts there and back.
TACBoundingBox ToBoundingBox(const double minimum[3], const double maximum[3])
{
    TACBoundingBox box;
    box.minX = minimum[0];
    box.minY = minimum[1];
    box.minZ = minimum[2];
    box.maxX = maximum[0];
    box.maxY = maximum[1];
    box.maxZ = maximum[2];
    return box;
}

void FromBoundingBox(const TACBoundingBox& box, double minimum[3], double maximum[3])
{
    minimum[0] = box.minX;
    minimum[1] = box.minY;
    minimum[2] = box.minZ;
    maximum[0] = box.maxX;
    maximum[1] = box.maxY;
    maximum[2] = box.maxZ;
}

// The error_code overload makes an unreadable or missing path answer false where the other
// overload would throw. An empty path is refused before the file system is asked.
bool IsFolder(const std::wstring& folder)
{
    std::error_code error;
    return !folder.empty() && std::filesystem::is_directory(CUtils::WstringToStringUTF8(folder), error);
}

} // namespace

// Only hands the settings to the base and logs the version. The window, the server and the file
// processor come with Start.
Addon::Addon()
    : AddonBase(kMarshalRequests, kMarshalProcessing, kNoItemsCheck, Version::GetVersion())
{
    const KXVersion version = Version::GetVersion();
    KX_LOG_AS(false, "Addon::Addon", "VERSION: {0}.{1}.{2}", version.major, version.minor, version.build);
}

Addon::~Addon()
{
    // An exception that left a destructor would end the process, so it is stopped here.
    try {
        // Comes first, so that the services are told to stop before the objects they may call are
        // freed below.
        StopServices();
        m_fileProcessor.reset();
        // No listener is left for the items-version checks.
        CheckForNewItemsVersion(nullptr);
        m_tempHandler.reset();
        // This handler was built on the element handler that InitElementHandler gave to the base,
        // so it goes while the base part still exists.
        m_favoritesHandler.reset();
    } catch (...) {
        // At process exit there is nobody left to tell.
    }
}

void Addon::Start()
{
    Platform::WindowHandle mainWindow = Platform::NoWindow;
    Host_GetMainWindow(&mainWindow);
    InitAddon(reinterpret_cast<void*>(mainWindow), "archicad", ToolsModule::EditionBrand, nullptr, false);
    InitServer(kFirstPort, kPortCount);
    m_tempHandler = std::make_unique<TempHandler>(*this);
    // Until this line m_fileProcessor is null. Placing and the creation steps answer
    // kCreationFailed in that state, and DoProcessFilesOfDirectory processes nothing.
    m_fileProcessor = CreateFileProcessor(*this);
}

void Addon::StopServices()
{
    StopConcurrentServices();
    StopServer();
    // Comes after the services have been stopped, because their work can still queue drawings. A
    // later PlaceDocumentLater finds the list closed and frees its document.
    DropQueuedPlacements();
}

Addon* Addon::Instance()
{
    return g_instance;
}

void Addon::SetInstance(Addon* addon)
{
    g_instance = addon;
}

// Takes an int because not all kinds belong to UserMessage: ERunCall and EExecuteAddonCommand need
// a cast to become one. The names go into logs and alerts, with one fallback for the rest.
std::string Addon::UserMessageName(int kind)
{
    switch (kind) {
    case EProcessDirectory: return "EProcessDirectory";
    case EHandleProcessCompeted: return "EHandleProcessCompeted";
    case EBrindServerWindowToForeground: return "EBrindServerWindowToForeground";
    case EHandleProgressWindowCommand: return "EHandleProgressWindowCommand";
    case EPlaceDocument: return "EPlaceDocument";
    case EHandleRequestInUIThread: return "EHandleRequestInUIThread";
    case EShowCef: return "EShowCef";
    case EGatherVersionedItems: return "EGatherVersionedItems";
    case EGatherOutdatedItemsDetails: return "EGatherOutdatedItemsDetails";
    case EOutdatedVersionedItems: return "EOutdatedVersionedItems";
    case ECreateParsedDocuments: return "ECreateParsedDocuments";
    case ECreateMesh: return "ECreateMesh";
    case ECreateAttributes: return "ECreateAttributes";
    case EVelmoraExportRRFFile: return "EVelmoraExportRRFFile";
    case EUndoableOperation: return "EUndoableOperation";
    case ETest: return "ETest";
    case ECreateWorksheet: return "ECreateWorksheet";
    case EExecuteAddonCommand: return "EExecuteAddonCommand";
    case ERunCall: return "ERunCall";
    default: return "UnknownCommand";
    }
}

// The bridge's web tools need the base add-on's services; without it the user
// is told once per launch, and the launch goes on.
bool Addon::OnBeforeCefBridgeStart()
{
    const bool present = BaseAddonClient::IsBaseAddonPresent();
    if (!present)
        CUtils::ShowMessageBox(GetMainWindowHandle(), L"Error", L"KorvexBase.APX not available", 1);
    return present;
}

namespace {

// A call run on the main thread for a waiting thread, with what it threw.
struct MainThreadCall {
    // A reference is enough, because the sender waits in RunInMainThread while the call runs.
    const std::function<void()>& call;
    // Stays null when the call returned normally, which is how the sender tells the two outcomes
    // apart.
    std::exception_ptr failure;
};

} // namespace

// Returns true once the call has run, and false when the message was not handled. An exception
// from the call reaches the caller in the same way from either thread: directly on the main
// thread, otherwise carried over in MainThreadCall.
bool Addon::RunInMainThread(const std::function<void()>& call)
{
    // The main thread must not wait for a message that only it can handle, so it makes the call
    // itself.
    if (IsCurrentThreadMain()) {
        call();
        return true;
    }
    MainThreadCall queued{call, nullptr};
    // The handler answers 0 for ERunCall even when the call threw, so another answer speaks of the
    // delivery and not of the call.
    if (SendMainThreadMessage(static_cast<UserMessage>(ERunCall), 0, &queued, false) != 0)
        return false;
    if (queued.failure)
        std::rethrow_exception(queued.failure);
    return true;
}

void Addon::ShowAlert(const std::wstring& text, const std::wstring& title)
{
    // Capturing by reference works because RunInMainThread does not return before the dialog call
    // has ended. Its answer is dropped: an alert whose message is refused is not shown.
    RunInMainThread([&text, &title]() {
        ShowAlertDialog(GS::UniString::FromWide(text), GS::UniString::FromWide(title));
    });
}

bool Addon::DoGetCredentialsForRealm(const std::wstring& prompt, TLastError, std::wstring& userName,
    std::wstring& password)
{
    GS::UniString user;
    GS::UniString secret;
    // Asks again as long as the user name is empty; an empty password is accepted. On cancel the
    // method leaves before the two output strings are written, so the caller's values stay as they
    // were.
    while (user.IsEmpty())
        if (!ShowInputDialog(GS::UniString::FromWide(prompt), LocalizedStringCode::STR_LOGIN_TITLE, user, secret))
            return false;
    password = secret.ToWide();
    userName = user.ToWide();
    return true;
}

void Addon::ExecuteUndoableOperation(UndoableOperation* operation)
{
    // Takes ownership at once, so the operation is freed even when RunUndoStep throws.
    std::unique_ptr<UndoableOperation> owned(operation);
    if (IsCurrentThreadMain()) {
        RunUndoStep(*owned);
        return;
    }
    // The qualified call goes to the base's queue. The wrapper makes the queued operation pass
    // through RunUndoStep as well, so both threads get the same undo scope and error handling.
    AddonBase::ExecuteUndoableOperation(
        new HostUndoStep(std::move(owned), [this](UndoableOperation& queued) { RunUndoStep(queued); }));
}

// Runs the operation as one undoable host command named after it. An exception must not pass
// through the host's own frames, so it is caught inside the callback, turned into a code for the
// host and rethrown after the host has returned.
void Addon::RunUndoStep(UndoableOperation& operation)
{
    const std::wstring name = operation.GetName();
    KX_LOG_AS(false, "ExecOperation", "Undoable session: {0}", name);
    std::exception_ptr failure;
    // Kept apart from result because the host may answer with another code than the callback gave
    // it; the log shows both.
    GSErrCode bodyAnswer = NoError;
    const GSErrCode result = ACAPI_CallUndoableCommand(GS::UniString::FromWide(name), [&]() -> GSErrCode {
        try {
            operation.Perform();
            return NoError;
        } catch (...) {
            // The host gets a code; the exception goes on to the caller afterwards.
            failure = std::current_exception();
            bodyAnswer = KorvexBase::AnswerException("ExecOperation", KorvexBase::Failure::HostCodeOrGeneral, failure);
            return bodyAnswer;
        }
    });
    KX_LOG_AS(false, "ExecOperation", "Undoable session end, {0}, {1}", bodyAnswer, result);
    // The original exception goes first, as it says more than the host's code. The check of result
    // below then covers the case where nothing was thrown but the host still reports a failure.
    if (failure)
        std::rethrow_exception(failure);
    if (result != NoError)
        throw KXException(result, APIErrorTexts().GetText(result).c_str());
}

// Takes ownership of the document and keeps it in m_queuedPlacements. The message carries the
// address merely as a key, so one that arrives after the list was emptied finds nothing and does
// not touch a freed document.
void Addon::PlaceDocumentLater(CACDocument* document)
{
    std::unique_ptr<CACDocument> owned(document);
    {
        // The lock covers the check and the insertion together, so the list cannot be closed
        // between them. It ends before the message is posted, because handling that message takes
        // the same mutex.
        std::lock_guard<std::mutex> lock(m_placementsMutex);
        if (m_placementsClosed) {
            KX_LOG_AS(true, "Addon::PlaceDocumentLater", "The services stopped: the drawing is not placed");
            return;
        }
        m_queuedPlacements.push_back(std::move(owned));
    }
    // The queue refuses the message once stopping began; the document then stays
    // queued here until the stop frees it.
    PostUserMessage(EPlaceDocument, 0, document);
}

std::unique_ptr<CACDocument> Addon::TakeQueuedPlacement(CACDocument* document)
{
    std::lock_guard<std::mutex> lock(m_placementsMutex);
    // Compares addresses only and never looks into the document, which may no longer exist.
    const auto found = std::find_if(m_queuedPlacements.begin(), m_queuedPlacements.end(),
        [document](const std::unique_ptr<CACDocument>& queued) { return queued.get() == document; });
    if (found == m_queuedPlacements.end())
        return nullptr;
    // Moved out before the erase, which would otherwise destroy the document together with its
    // list entry.
    std::unique_ptr<CACDocument> taken = std::move(*found);
    m_queuedPlacements.erase(found);
    return taken;
}

void Addon::DropQueuedPlacements()
{
    // Declared outside the locked block, so the documents are destroyed after the mutex has been
    // released and their destructors cannot hold up or deadlock another user of the list.
    std::vector<std::unique_ptr<CACDocument>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_placementsMutex);
        // Set under the same lock as the swap: a drawing either is already in the list and gets
        // dropped, or meets the closed flag.
        m_placementsClosed = true;
        dropped.swap(m_queuedPlacements);
    }
    if (!dropped.empty())
        KX_LOG_AS(false, "Addon::StopServices", "{0} drawings were not placed before the services stopped",
            dropped.size());
}

// This and the next three methods pack their arguments into the same CreationCall, with null or
// false for a field the step has no argument for. They return when the step is over, and true
// means the answer 0.
bool Addon::CreateParsedDocumentsInMainThread(void* first, void* second, void* third)
{
    return RunCreationMessage(ECreateParsedDocuments, {first, second, third, false});
}

bool Addon::CreateMeshInMainThread(void* first, void* second, void* third, bool flag)
{
    return RunCreationMessage(ECreateMesh, {first, second, third, flag});
}

bool Addon::CreateAttributesInMainThread(void* first, void* second, void* third)
{
    return RunCreationMessage(ECreateAttributes, {first, second, third, false});
}

bool Addon::CreateWorksheetInMainThread(void* first, void* second, bool flag)
{
    return RunCreationMessage(ECreateWorksheet, {first, second, nullptr, flag});
}

// The package is processed on the main thread itself, which runs the step at
// once (waiting for its own queue would never end); a caller elsewhere waits.
bool Addon::RunCreationMessage(UserMessage kind, CreationCall call)
{
    // The address of the local call can be passed because both ways finish before this method
    // returns. A failed step has already been reported to the user by the handler, so callers need
    // only the bool.
    const int result = IsCurrentThreadMain() ? HandleCustomUserMessage(kind, 0, &call)
                                             : SendMainThreadMessage(kind, 0, &call, false);
    return result == 0;
}

int Addon::PlaceDocumentNow(CACDocument* document)
{
    // Null when the stop has already emptied the list; the failure code below then leads to an
    // alert.
    std::unique_ptr<CACDocument> owned = TakeQueuedPlacement(document);
    if (!owned || !m_fileProcessor)
        return kCreationFailed;
    // Placing starts from the arrow tool; the worker that asked may not touch the host.
    CACUtils::ChangeCurrentTool();
    const int result = m_fileProcessor->PlaceDocument(*owned);
    owned.reset();
    // Placing adds only its box. The flags 0 leave change bits set by earlier steps as they are.
    AddChanges(0, m_fileProcessor->GetBoundingBox());
    // Also runs when the placement answered a failure, so changes collected before it are still
    // acted on.
    ProcessCompleted();
    return result;
}

int Addon::RunCreationStep(UserMessage kind, const CreationCall& call)
{
    if (!m_fileProcessor)
        return kCreationFailed;
    bool done = false;
    switch (kind) {
    case ECreateParsedDocuments: done = m_fileProcessor->CreateParsedDocuments(call); break;
    case ECreateMesh: done = m_fileProcessor->CreateMesh(call); break;
    case ECreateAttributes: done = m_fileProcessor->CreateAttributes(call); break;
    // HandleCustomUserMessage lets only four creation kinds through, so what remains here is
    // ECreateWorksheet. A new kind needs its own case, or it would run as a worksheet.
    default: done = m_fileProcessor->CreateWorksheet(call); break;
    }
    return done ? 0 : kCreationFailed;
}

int Addon::ReportFailedMessage(UserMessage kind, int result)
{
    const std::string name = UserMessageName(kind);
    KX_LOG_AS(true, "Addon::HandleCustomUserMessage", "HandleCustomUserMessage Error command: {0} err: {1}", name,
        std::to_string(result));
    // Only a mesh step that answered kCreationFailed gets the localized text. A failed worksheet,
    // for example, reads "Error while processing HandleCustomUserMessage ECreateWorksheet err:
    // -5".
    const std::wstring text = kind == ECreateMesh && result == kCreationFailed
        ? LocalizationManager::GetW(LocalizedStringCode::STR_GEOMESH_ERROR)
        : CUtils::StringUTF8ToWstring("Error while processing HandleCustomUserMessage " + name + " err: " +
                                      std::to_string(result));
    ShowAlert(text, L"Error");
    return result;
}

void Addon::PostAddonCommand(Korvec::AddonCommand code)
{
    // Posted, so the caller does not wait for an answer. The command travels in the int value and
    // is cast back in HandleCustomUserMessage.
    PostUserMessage(static_cast<UserMessage>(EExecuteAddonCommand), static_cast<int>(code), nullptr);
}

int Addon::HandleCustomUserMessage(UserMessage kind, int value, void* data)
{
    // The first cases answer at once, outside the try block below; placement and creation kinds
    // break out of the switch into it. The kind is compared as an int so that the add-on's own
    // kinds can stand beside the framework's.
    switch (static_cast<int>(kind)) {
    case ETest:
        return 0;
    case EVelmoraExportRRFFile:
        // The framework counts the export as done for 1.
        return DoVelmoraExportRRFFile() ? 1 : 0;
    case EExecuteAddonCommand:
        return ExecuteAddonCommand(static_cast<Korvec::AddonCommand>(value));
    case ERunCall: {
        auto& queued = *static_cast<MainThreadCall*>(data);
        try {
            queued.call();
        } catch (...) {
            // Stored for the sender, which rethrows it on its own thread; thrown here it would
            // reach the message loop.
            queued.failure = std::current_exception();
        }
        return 0;
    }
    case EPlaceDocument:
    case ECreateParsedDocuments:
    case ECreateMesh:
    case ECreateAttributes:
    case ECreateWorksheet:
        break;
    default:
        return ResultNotHandled;
    }
    const std::string name = UserMessageName(kind);
    try {
        // The kind decides what data points to: a document's address for EPlaceDocument, a
        // CreationCall for the others. A sender and this line have to agree on that, as the casts
        // check nothing.
        const int answer = kind == EPlaceDocument ? PlaceDocumentNow(static_cast<CACDocument*>(data))
                                                  : RunCreationStep(kind, *static_cast<const CreationCall*>(data));
        return answer == 0 ? 0 : ReportFailedMessage(kind, answer);
    } catch (const KXException& error) {
        error.Print();
        KX_LOG(true, "HandleCustomUserMessage KXException");
        KX_LOG(true, "HandleCustomUserMessage KXException {0}", error.ToString(0, true));
        // Names the base's overload, which takes a localized title; the ShowAlert defined above
        // takes two plain strings.
        AddonBase::ShowAlert(CUtils::StringUTF8ToWstring("Error in HandleCustomMessageQueue - request " + name +
                                                         " exc:" + error.ToString(0, false)),
            LocalizedStringCode::STR_OPERATION_RESULT);
    } catch (const std::exception& error) {
        KX_LOG(true, "HandleCustomUserMessage std::exception");
        KX_LOG(true, "HandleCustomUserMessage std::exception {0}", std::string(error.what()));
        AddonBase::ShowAlert(L"Error in CreateDocumentStatic - exc: " + CUtils::StringUTF8ToWstring(error.what()),
            LocalizedStringCode::STR_OPERATION_RESULT);
    } catch (...) {
        KX_LOG(true, "HandleCustomUserMessage Exception (...)");
        // No step answered before the throw: the result so far is 0.
        ShowAlert(CUtils::StringUTF8ToWstring("Error while processing HandleCustomUserMessage " + name + " err: 0"),
            L"Error");
    }
    // The alert told the user; the sender waiting for the step must not take it as done.
    return ResultHandlerThrew;
}

// Answers whether a drawing waits for its placement.
bool Addon::DoProcessFilesOfDirectory(const std::wstring& directory, std::wstring& result, MKXProgressListener* listener)
{
    TProcessFilesResult processed;
    // Stands in when the caller passes no listener, because the processor takes a reference.
    CKXDummyProgressListener dummy;
    if (m_fileProcessor)
        processed = m_fileProcessor->ProcessFilesOfDirectory(directory, false, listener != nullptr ? *listener : dummy);
    AddChanges(processed.components, processed.boundingBox);
    // Only an empty text together with no changed components counts as a failed run. A run without
    // components but with a text passes its text on unchanged.
    if (processed.text.empty() && processed.components == 0) {
        ACAPI_WriteReport(GS::UniString::FromUtf8("Error: DoProcessDirectory did not completed successfully"), true);
        processed.text = L"No result set";
    }
    result = processed.text;
    return processed.placementPending;
}

void Addon::OnProcessCompleted()
{
    // Works on one snapshot, so the flags and the box belong together even if another thread adds
    // changes meanwhile.
    const Changes changes = CurrentChanges();
    if (changes.flags & kTexturesChanged)
        RefreshLibraryFolders(true, false);
    if (changes.flags & kObjectsChanged)
        RefreshLibraryFolders(false, true);
    // Comes after the library refresh; with an empty box ZoomToBox does nothing.
    CACUtils::ZoomToBox(ToBoundingBox(changes.box.minimum, changes.box.maximum));
}

// Merges what a step made into the add-on's bookkeeping, which the main thread
// reads and ProcessCompleted resets: under the add-on's lock.
void Addon::AddChanges(std::uint32_t flags, const TACBoundingBox& made)
{
    // Reading, merging and writing back happen inside one callback, so two threads cannot
    // overwrite each other's additions. The flags are merged before the check for an empty box, so
    // a step that made only textures or objects still counts.
    UpdateChanges([flags, &made](std::uint32_t& changeFlags, ChangeBox& changeBox) {
        changeFlags |= flags;
        if (made.IsEmpty())
            return;
        TACBoundingBox box = ToBoundingBox(changeBox.minimum, changeBox.maximum);
        box.AddBox(made);
        FromBoundingBox(box, changeBox.minimum, changeBox.maximum);
    });
}

void Addon::RefreshLibraryFolders(bool textures, bool objects)
{
    LibraryFolders* libraries = GetLibraryFolders();
    if (libraries == nullptr)
        return;
    // The two lists run in parallel: names[i] belongs to folders[i], so both are extended
    // together. A folder that is not on disk gets no entry in either.
    std::vector<std::wstring> folders;
    std::vector<std::wstring> names;
    if (textures) {
        if (const std::wstring folder = libraries->GetAddonTexturesDir(); IsFolder(folder)) {
            folders.push_back(folder);
            names.push_back(kTexturesLibraryName);
        }
    }
    if (objects) {
        if (const std::wstring folder = libraries->GetAddonObjectsDir(); IsFolder(folder)) {
            folders.push_back(folder);
            names.push_back(kObjectsLibraryName);
        }
    }
    libraries->ConnectLibraryFolders(folders, names, false);
}

void Addon::WarnNothingToExport()
{
    CUtils::ShowMessageBox(GetMainWindowHandle(), LocalizationManager::GetW(LocalizedStringCode::STR_WARNING),
        LocalizationManager::GetW(LocalizedStringCode::STR_NOTHING_TO_EXPORT), 1);
}

// The partner's RRF file lies beside the saved project; the user picks where a
// copy goes. Without a saved project there is nothing to export (false); without
// the file the user is told so (true).
bool Addon::DoVelmoraExportRRFFile()
{
    Host::ProjectInfo project;
    // A host that cannot tell the project is treated like an unsaved project: in both cases there
    // is no path to look beside.
    if (ACAPI_Environment(Host::APIEnv_ProjectID, &project, nullptr, nullptr) != NoError || project.untitled) {
        WarnNothingToExport();
        return false;
    }
    const std::string& projectFile = project.location.ToUtf8Path();
    // The last dot counts, so "house.v2.pln" gives "house.v2.rrf"; a path without a dot, such as
    // "house", gives "house.rrf".
    const std::size_t dot = projectFile.rfind('.');
    const std::string rrfFile = (dot == std::string::npos ? projectFile + "." : projectFile.substr(0, dot + 1)) + "rrf";
    std::error_code error;
    // With the error_code overload a path that cannot be checked counts as missing and does not
    // throw.
    if (!std::filesystem::exists(rrfFile, error)) {
        WarnNothingToExport();
        return true;
    }
    DG::FileTypeManager manager("RRFFileManager");
    const int rrfType = manager.AddType("RRF", "rrf");
    DG::FileDialog dialog(kSaveFileDialog);
    dialog.AddFilter(manager, rrfType);
    // Cancelling the dialog answers false like a failed copy, but without a log entry.
    if (!dialog.Invoke())
        return false;
    const std::string target = dialog.GetSelectedFile().ToUtf8Path();
    if (!CUtils::CopyFileKX(CUtils::StringUTF8ToWstring(rrfFile), CUtils::StringUTF8ToWstring(target), false)) {
        KX_LOG(true, "RRF export: copying {0} to {1} failed", rrfFile, target);
        return false;
    }
    return true;
}

void Addon::InitAdditionalHandlers(std::vector<std::unique_ptr<MHTTPRequestHandler>>& handlers)
{
    handlers.push_back(std::make_unique<ToolsHandler>(*this));
}

ElementHandlerBase* Addon::InitElementHandler()
{
    // Held by a unique_ptr until the favourites handler exists, so an exception from that
    // constructor does not leak it; release then hands it to the caller.
    auto handler = std::make_unique<ElementHandler>();
    m_favoritesHandler = std::make_unique<FavoritesHandler>(*this, *handler);
    return handler.release();
}

StatusHandlerBase* Addon::InitStatusHandler()
{
    return new StatusHandler(*this);
}

CustomDataHandler* Addon::InitCustomDataHandler(const std::string& addonId)
{
    return new AddonCustomDataHandler(*this, addonId);
}

AttributeHandlerBase* Addon::InitAttributeHandler()
{
    return new AttributeHandler();
}

bool Addon::ShouldDeferToEventLoop(UserMessage kind)
{
    // The other kinds, placement and worksheet creation among them, are not deferred.
    return kind == ECreateParsedDocuments || kind == ECreateMesh || kind == ECreateAttributes;
}

bool Addon::ScheduleEventLoopDrain()
{
    const Host::ModuleId own = ToolsModule::Module().ownModuleId;
    // Without an own module id there is no add-on to address the command to, so nothing is
    // scheduled.
    if (own.localId == 0)
        return false;
    // Asks the host to call this add-on back with the queue command; true means only that the host
    // accepted the request, not that the queue has been emptied.
    return Host_CallFromEventLoop(&own, FourCharCode("KXdq"), kDeferredQueueVersion, nullptr, true, nullptr) == NoError;
}

CProgressWindowBase* Addon::CreateProgressWindow(void* mainWindow)
{
    return new ACProgressWindow(mainWindow, *this);
}
