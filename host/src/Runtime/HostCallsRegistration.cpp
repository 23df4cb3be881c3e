// Host calls of registration and set-up: supported services, menus, handlers of
// add-on commands and menus, menu texts, the add-on's own location, the main
// window, keeping an add-on in memory and the built-in library.
//
// An add-on's built-in library is described by its folder resources ('FOLD'):
// string lists whose items are "<file resource id> <file name>", each naming a
// 'FILE' resource of the add-on that the library holds under that name. Registrations
// are accepted only inside RegisterInterface and handlers only from Initialize
// on; elsewhere they are refused with APIERR_REFUSEDCMD.
#include <algorithm>
#include <charconv>
#include <map>

#include "Api/ErrorCodes.h"
#include "GS/StringList.h"
#include "Runtime/CallContext.h"
#include "Runtime/HostCalls.h"

using namespace HostRuntime;

namespace {

constexpr GSType kFolderResource = FourCharCode("FOLD");
constexpr GSType kFileResource = FourCharCode("FILE");

// Adds the files one folder resource lists; APIERR_MISSINGDEF for an item that
// names no file resource.
GSErrCode ReadFolder(const GS::ResourceModule& resources, std::string_view data,
    std::map<std::string, std::string_view>& files)
{
    const std::optional<GS::StringList> items = GS::StringList::Parse(data);
    if (!items)
        return APIERR_MISSINGDEF;
    for (std::size_t number = 1; number <= items->GetSize(); ++number) {
        const std::string item = items->Item(number).value_or("");
        const std::size_t blank = item.find(' ');
        Int32 id = 0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + std::min(blank, item.size()), id);
        const std::optional<std::string_view> file =
            error == std::errc() && blank != std::string::npos ? resources.Find(kFileResource, id) : std::nullopt;
        if (!file || blank + 1 >= item.size())
            return APIERR_MISSINGDEF;
        files[item.substr(blank + 1)] = *file;
    }
    return NoError;
}

} // namespace

namespace HostCalls {

GSErrCode ACAPI_Register_SupportedService(Host::ModuleToken token, GSType command, Int32 version)
{
    LoadedAddon& caller = Caller(token);
    if (!IsRegistering(caller))
        return APIERR_REFUSEDCMD;
    if (CurrentHost().Options().refusedRegistrations.contains(command))
        return APIERR_REFUSEDPAR;
    return CurrentHost().Commands().Register(token, caller.Id(), command, version);
}

GSErrCode Host_RegisterMenu(Host::ModuleToken token, Int16 menuResId, Int16 promptResId, Int32 position, GSFlags flags)
{
    LoadedAddon& caller = Caller(token);
    if (!IsRegistering(caller))
        return APIERR_REFUSEDCMD;
    return CurrentHost().Menus().Register(token, caller.Name(), caller.Resources(), menuResId, promptResId, position, flags);
}

GSErrCode ACAPI_Register_BuiltInLibrary(Host::ModuleToken token)
{
    LoadedAddon& caller = Caller(token);
    if (!IsRegistering(caller))
        return APIERR_REFUSEDCMD;
    std::map<std::string, std::string_view> files;
    for (const GS::ResourceEntry& entry : caller.Resources().Entries())
        if (entry.type == kFolderResource)
            if (const GSErrCode error = ReadFolder(caller.Resources(), entry.data, files); error != NoError)
                return error;
    caller.SetBuiltInLibrary(std::move(files));
    return NoError;
}

GSErrCode ACAPI_Install_ModulCommandHandler(Host::ModuleToken token, GSType command, Int32 version,
    Host::ModulCommandHandler handler)
{
    if (!IsInitialized(Caller(token)))
        return APIERR_REFUSEDCMD;
    if (CurrentHost().Options().refusedInstallations.contains(command))
        return APIERR_REFUSEDPAR;
    return CurrentHost().Commands().Install(token, command, version, handler);
}

GSErrCode Host_InstallMenuHandler(Host::ModuleToken token, Int16 menuResId, Host::MenuCommandHandler handler)
{
    if (!IsInitialized(Caller(token)))
        return APIERR_REFUSEDCMD;
    return CurrentHost().Menus().InstallHandler(token, menuResId, handler);
}

GSErrCode Host_SetMenuItemText(Host::ModuleToken token, Int16 menuResId, Int32 itemIndex, const GS::UniString& text)
{
    return CurrentHost().Menus().SetItemText(token, menuResId, itemIndex, text);
}

GSErrCode ACAPI_KeepInMemory(Host::ModuleToken token, bool keep)
{
    Caller(token).SetKeepInMemory(keep);
    return NoError;
}

GSErrCode Host_GetOwnLocation(Host::ModuleToken token, IO::Location* location)
{
    if (location == nullptr)
        return APIERR_BADPARS;
    *location = IO::Location(Caller(token).File().string());
    return NoError;
}

GSErrCode Host_GetMainWindow(Host::ModuleToken, Platform::WindowHandle* window)
{
    if (window == nullptr)
        return APIERR_BADPARS;
    *window = CurrentHost().MainWindow();
    return NoError;
}

} // namespace HostCalls
