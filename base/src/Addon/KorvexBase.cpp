// The base add-on's four entry points: it loads only into the host application
// itself, registers its eight add-on commands and its built-in library,
// installs their handlers and its notification handlers, and keeps nothing that
// must be released at unload. A static initialiser runs the module bootstrap.
#include <iterator>

#include "Addon/EventDispatch.h"
#include "Addon/HandlerGuard.h"
#include "Addon/ModuleBootstrap.h"
#include "Addon/SyncActions.h"
#include "Api/EntryPoints.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Binding/OwnResources.h"
#include "GS/StringList.h"
#include "Services/DataServices.h"
#include "Wire/ResultCodes.h"

namespace {

using namespace KorvexBase;

// CheckEnvironment loads the add-on only when the record's server application equals this value.
constexpr Int32 kHostApplication = 1;
constexpr Int32 kNameList = 32000;
constexpr GSFlags kAllProjectEvents = 0xFFFFFFFF;
constexpr GSFlags kAllViewEvents = 255;
constexpr Int32 kNavigatorMaps = 6;

struct Command {
    const char* id;
    Host::ModulCommandHandler handler;
};

// The same eight ids as in kInstallationOrder and kEticsCommand together, in another order. A new
// command belongs in both places, since registering an id and installing its handler are separate
// calls to the host.
constexpr const char* kRegistrationOrder[] = {"KXC0", "KXC5", "KXC1", "KXC2", "KXC4", "KXC3", "KXC6", "KXC7"};

// Installed in this order; 'KXC7' only when all of these were.
constexpr Command kInstallationOrder[] = {
    {"KXC0", &HandleAddonInfoCommand},
    {"KXC1", &HandleElementDataCommand},
    {"KXC2", &HandleAttributeDataCommand},
    {"KXC4", &HandleModuleDataCommand},
    {"KXC3", &HandleKeepInMemoryCommand},
    {"KXC6", &ConnectEticsLibrary},
    {"KXC5", &HandlePingCommand},
};
constexpr Command kEticsCommand{"KXC7", &HandleEticsCommand};

// The comma expression drops the void result of the bootstrap and yields true, which gives the
// call a place in a static initialiser. It therefore runs while the module is being loaded, before
// the host can call an entry point.
[[maybe_unused]] const bool g_bootstrapped = (AddonModule::BootstrapCommonLibrary(), true);

// Reads one text from the add-on's own string list resource. A resource that is not found, a list
// that does not parse and an item that is not there all end in an empty string, so the caller
// needs no error path.
GS::UniString NameListItem(std::size_t item)
{
    const std::optional<std::string_view> data = Host::OwnResources().Find(FourCharCode("STRS"), kNameList);
    const std::optional<GS::StringList> list = data ? GS::StringList::Parse(*data) : std::nullopt;
    return GS::UniString::FromUtf8(list ? list->Item(item).value_or("") : "");
}

// Stops at the first handler the host refuses. If 'KXC4' were refused, 'KXC0', 'KXC1' and 'KXC2'
// would stay installed, while 'KXC3', 'KXC6', 'KXC5' and 'KXC7' would not be tried.
void InstallCommandHandlers()
{
    for (const Command& command : kInstallationOrder)
        if (ACAPI_Install_ModulCommandHandler(FourCharCode(command.id), kCommandVersion, command.handler) != NoError)
            return;
    ACAPI_Install_ModulCommandHandler(FourCharCode(kEticsCommand.id), kCommandVersion, kEticsCommand.handler);
}

GSErrCode InstallNotificationHandlers()
{
    // One handler serves both registrations: NewElement attaches an observer to the element it is
    // told about, and the dispatcher tells the events apart by their code.
    ACAPI_Notify_CatchNewElement(nullptr, &ElementEventHandler);
    ACAPI_Notify_InstallElementObserver(&ElementEventHandler);
    ACAPI_Notify_CatchProjectEvent(kAllProjectEvents, &ProjectEventHandler);
    GSErrCode result = NoError;
    // Map ids 0 to 5 each get the handler that answers NoError and does nothing else.
    for (Int32 mapId = 0; mapId < kNavigatorMaps; ++mapId)
        result = ACAPI_Notify_CatchViewEvent(kAllViewEvents, mapId, &IgnoreViewEvent);
    return result;
}

} // namespace

// The record is checked before the names are written, so a null record or another server
// application is declined with nothing touched. The try block is written out because Guarded
// answers a GSErrCode, while the host expects an API_AddonType here.
API_AddonType CheckEnvironment(Host::EnvironmentRecord* environment)
{
    try {
        if (environment == nullptr || environment->serverApplication != kHostApplication)
            return Host::AddonDeclined;
        *environment->addonName = NameListItem(1);
        *environment->addonDescription = NameListItem(2);
        return Host::AddonNormal;
    } catch (...) {
        AnswerException("CheckEnvironment", Failure::General, std::current_exception());
        return Host::AddonDeclined;
    }
}

GSErrCode RegisterInterface()
{
    return Guarded("RegisterInterface", Failure::General, []() {
        ACAPI_Register_BuiltInLibrary();
        // The first refused command ends the registration and its code goes back to the host;
        // NoError means that all eight were accepted.
        for (const char* command : kRegistrationOrder)
            if (const GSErrCode error = ACAPI_Register_SupportedService(FourCharCode(command), kCommandVersion); error != NoError)
                return error;
        return NoError;
    });
}

// The answer is the code of the notification handlers alone; the settings factory is registered
// whatever that code is.
GSErrCode Initialize()
{
    return Guarded("Initialize", Failure::General, []() {
        InstallCommandHandlers();
        const GSErrCode result = InstallNotificationHandlers();
        SyncActions::RegisterProjectSettingsFactory();
        return result;
    });
}

GSErrCode UnloadAddon()
{
    return NoError;
}
