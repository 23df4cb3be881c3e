// The tools add-on's four entry points and the handlers it gives the host:
// its menus, project events (which also bring the command palette's window),
// selection changes, views, and its own add-on command 'KXdq', which the host
// calls from its event loop to run the deferred main-thread work. Unloading
// closes the palette and joins the delayed filter command's worker.
// No exception leaves any of them: each answers a code instead (HandlerGuard).
#include <string>

#include "Addon.h"
#include "Addon/CKorvexUpdater.h"
#include "Addon/HandlerGuard.h"
#include "Api/EntryPoints.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "BaseClient/BaseAddonClient.h"
#include "Config/Config_Default.h"
#include "Config/KXLogger.h"
#include "Config/LocalizationManager.h"
#include "DelayedFilter.h"
#include "Formats/Version.h"
#include "HostEnvironment.h"
#include "Library/utils.h"
#include "MenuCommands.h"
#include "MenuTable.h"
#include "ModuleState.h"
#include "OwnModuleId.h"
#include "Palette/CommandPalette.h"
#include "Palette/PaletteListener.h"
#include "ProjectSettings/ProjectSettingsAC.h"

namespace {

using KorvexBase::Failure;
using KorvexBase::Guarded;

constexpr Int32 kHostApplication = 1;
constexpr API_AddonType kAddonNormal = 2;
constexpr API_AddonType kAddonDeclined = 0;
// The code and version are used twice, to register the service in RegisterInterface and to install
// its handler in Initialize. Both calls have to name the same pair for the host to match them.
constexpr GSType kDeferredQueueCommand = FourCharCode("KXdq");
constexpr Int32 kDeferredQueueVersion = 1;
constexpr GSFlags kAllProjectEvents = 0xFFFFFFFF;
constexpr GSFlags kAllViewEvents = 255;
// The view handler is installed for the map ids 0 to 5.
constexpr Int32 kNavigatorMaps = 6;

// When the library was built into this add-on; the description names it.
constexpr const char* kBuildTime = "11:29:04";

// The edition's name wins over the localised one. Version 5.2 build 17 adds " 5.2" to it; the
// build number appears in the description instead.
std::wstring AddonName(const KXVersion& version)
{
    const std::string_view edition = ToolsModule::EditionName;
    std::wstring name = edition.empty() ? LocalizationManager::GetW(LocalizedStringCode::STR_ADDON_NAME)
                                        : CUtils::StringUTF8ToWstring(std::string(edition));
    return name + L" " + std::to_wstring(version.major) + L"." + std::to_wstring(version.minor);
}

// Fills the localised template: {0} becomes major.minor.build, such as 5.2.17, {1} the assembly
// date and {2} the build time. A translation may put them in any order or leave one out.
std::wstring AddonDescription(const KXVersion& version)
{
    std::wstring description = LocalizationManager::GetW(LocalizedStringCode::STR_ADDON_DESCRIPTION);
    CUtils::ReplaceAllSubstrings(description, L"{0}",
        std::to_wstring(version.major) + L"." + std::to_wstring(version.minor) + L"." + std::to_wstring(version.build));
    CUtils::ReplaceAllSubstrings(description, L"{1}", CUtils::StringUTF8ToWstring(version.assemblyDate));
    CUtils::ReplaceAllSubstrings(description, L"{2}", CUtils::StringUTF8ToWstring(kBuildTime));
    return description;
}

// Opening a project takes two events. New or open just sets openPending, and the next library
// event completes the opening, so the add-on hears of the project after its libraries have been
// announced. The module's flags are kept up to date even while there is no Addon instance.
GSErrCode ProjectEventHandlerProc(Host::ProjectEvent event, Int32)
{
    return Guarded("ProjectEventHandlerProc", Failure::General, [event]() {
        KX_LOG_SCOPE("__ACENV_CALL  ProjectEventHandlerProc");
        ToolsModule::State& module = ToolsModule::Module();
        Addon* addon = Addon::Instance();
        switch (event) {
        case Host::ProjectNew:
        case Host::ProjectNewAndReset:
        case Host::ProjectOpen:
            module.openPending = true;
            // This handler is registered before CreatePalette runs in Initialize, and UnloadAddon
            // resets the palette, so the pointer may be null here.
            if (module.palette)
                module.palette->Restore();
            break;
        case Host::ProjectClose:
            // The flag drops before the add-on is told, so code that runs from ProjectClosed
            // already sees the project as closed.
            module.projectOpen = false;
            if (addon)
                addon->ProjectClosed();
            break;
        case Host::PreferencesChanged:
        case Host::ProjectInfoChanged:
            if (addon)
                addon->ProjectSettingsChanged(true);
            break;
        case Host::LibrariesLoaded:
        case Host::LibrariesChanged:
            // Library events also arrive while a project is in use. With openPending false they
            // change nothing, which keeps ProjectOpened to one call for each opening.
            if (module.openPending) {
                module.projectOpen = true;
                if (addon)
                    addon->ProjectOpened();
            }
            // Cleared after ProjectOpened returns; if that call throws, the flag stays set and the
            // next library event tries the opening again.
            module.openPending = false;
            break;
        default:
            break;
        }
        return NoError;
    });
}

// The host's pointer is passed on unchecked, so Addon::SelectionChanged has to deal with whatever
// the host sends, null included.
GSErrCode SelectionChangeHandler(const Host::SelectionInfo* selection)
{
    return Guarded("SelectionChangeHandler", Failure::General, [selection]() {
        if (Addon* addon = Addon::Instance())
            addon->SelectionChanged(selection);
        return NoError;
    });
}

GSErrCode IgnoreViewEvent(const Host::ViewEvent*)
{
    return NoError;
}

GSErrCode IgnoreElementEvent(const Host::ElementNotification*)
{
    return NoError;
}

// The command is a bare signal: its parameters are ignored, and the work to run waits in the
// add-on's own queue.
GSErrCode DeferredQueueCommandHandler(GSHandle, GSPtr, bool)
{
    return Guarded("DeferredQueueCommandHandler", Failure::General, []() {
        if (Addon* addon = Addon::Instance())
            addon->DrainEventLoopQueue();
        return NoError;
    });
}

// Walks the same table as RegisterInterface, so a row added to MenuTable gets both its menu and
// its handler. All rows share one handler, which has to tell the menus apart by itself.
void InstallMenuHandlers()
{
    for (const ToolsMenus::MenuRow& row : ToolsMenus::MenuTable())
        Host_InstallMenuHandler(row.menuResId, &ToolsMenus::CrashGuardedMenuCommandHandler);
}

// The palette object only: its window comes with the first project event.
void CreatePalette()
{
    ToolsModule::Module().palette = std::make_unique<CommandPalette>(
        CommandPalette::StateName, &PaletteListener::Instance(), CommandPalette::LayoutVersion);
}

void InstallNotificationHandlers()
{
    Host_InstallSelectionHandler(&SelectionChangeHandler);
    for (Int32 mapId = 0; mapId < kNavigatorMaps; ++mapId)
        ACAPI_Notify_CatchViewEvent(kAllViewEvents, mapId, &IgnoreViewEvent);
    ACAPI_Notify_InstallElementObserver(&IgnoreElementEvent);
}

// A failure is logged and returned. Initialize goes on with its other steps and gives this code to
// the host at the end.
GSErrCode InstallDeferredQueueHandler()
{
    const GSErrCode result =
        ACAPI_Install_ModulCommandHandler(kDeferredQueueCommand, kDeferredQueueVersion, &DeferredQueueCommandHandler);
    if (result != NoError)
        KX_LOG(true, "Initialize: ACAPI_Install_ModulCommandHandler for deferred queue failed {0}", result);
    return result;
}

} // namespace

// The add-on type travels through Guarded as an ordinary code. Anything that is not kAddonNormal,
// a failure code from a caught exception included, ends as a refusal.
API_AddonType CheckEnvironment(Host::EnvironmentRecord* environment)
{
    const GSErrCode answer = Guarded("CheckEnvironment", Failure::General, [environment]() -> GSErrCode {
        KX_LOG_SCOPE("API_AddonType\t__ACENV_CALL\tCheckEnvironment");
        // Both text pointers are written through further down, so they are tested together with
        // the record itself.
        if (environment == nullptr || environment->addonName == nullptr || environment->addonDescription == nullptr)
            return kAddonDeclined;
        Config_Default::Initialize(std::wstring());
        ToolsHost::SetModuleFilePathFromHost();
        const KXVersion version = Version::GetVersion();
        *environment->addonName = GS::UniString::FromWide(AddonName(version));
        *environment->addonDescription = GS::UniString::FromWide(AddonDescription(version));
        // The name and description are already filled in at this point, so a host application of
        // another kind gets the texts although the add-on declines to run in it.
        if (environment->serverApplication != kHostApplication)
            return kAddonDeclined;
        if (CKXLogger::IsDebugBuild())
            KX_LOG(false, "CheckEnvironment FINISHED");
        return kAddonNormal;
    });
    return answer == kAddonNormal ? kAddonNormal : kAddonDeclined;
}

GSErrCode RegisterInterface()
{
    return Guarded("RegisterInterface", Failure::General, []() {
        KX_LOG_SCOPE("__ACENV_CALL\tRegisterInterface");
        // Set here again, so this entry point does not rely on CheckEnvironment having run before
        // it.
        ToolsHost::SetModuleFilePathFromHost();
        for (const ToolsMenus::MenuRow& row : ToolsMenus::MenuTable())
            Host_RegisterMenu(row.menuResId, row.promptResId, row.position, 0);
        // A failed registration is logged but does not fail the entry point, so the menus stay
        // available without the deferred queue.
        if (ACAPI_Register_SupportedService(kDeferredQueueCommand, kDeferredQueueVersion) != NoError)
            KX_LOG(true, "RegisterInterface: ACAPI_Register_SupportedService for deferred queue failed");
        if (CKXLogger::IsDebugBuild())
            KX_LOG(false, "RegisterInterface FINISHED");
        return NoError;
    });
}

// Sets up the add-on in a fixed order: menus, project events, palette, other notifications,
// deferred queue, then the add-on's own start. An exception in one step ends the rest, and Guarded
// turns it into the returned code.
GSErrCode Initialize()
{
    return Guarded("Initialize", Failure::HostCodeOrGeneral, []() {
        KX_LOG_SCOPE("__ACENV_CALL Initialize");
        CKorvexUpdater updater;
        updater.DeleteUpdateFiles();
        InstallMenuHandlers();
        ToolsMenus::LocalizeMenus();
        ACAPI_Notify_CatchProjectEvent(kAllProjectEvents, &ProjectEventHandlerProc);
        CreatePalette();
        InstallNotificationHandlers();
        ToolsModule::KXReadOwnMdid();
        // Kept until the end rather than returned at once, so the add-on still starts and the
        // settings factory is still registered when the queue handler could not be installed.
        const GSErrCode result = InstallDeferredQueueHandler();
        if (Addon* addon = Addon::Instance()) {
            addon->Start();
            // The base add-on may not be there (yet): the start goes on without it.
            BaseAddonClient::AnnounceToBaseAddon(*addon);
        }
        ProjectSettingsImpl::RegisterFactory(&CreateProjectSettingsAC);
        if (CKXLogger::IsDebugBuild())
            KX_LOG(false, "Initialize FINISH");
        return result;
    });
}

// The order matters: the palette goes first, then the worker is joined, and after that the
// services stop, so the worker no longer runs while they shut down. An exception in one step skips
// the ones after it, the updater included.
GSErrCode UnloadAddon()
{
    return Guarded("UnloadAddon", Failure::General, []() {
        ToolsModule::Module().palette.reset();
        // Waits for the worker to end. A thread still running the add-on's code after the host
        // unloads the library would crash the host.
        DelayedFilter::CancelAndJoin();
        if (Addon* addon = Addon::Instance())
            addon->StopServices();
        CKorvexUpdater().RunUpdaterExecutable(L"ArchiCAD");
        return NoError;
    });
}
