/*
 * Talks to the base add-on through module commands. A function here builds one ModuleCommandCall,
 * adds its named entries, runs it under a four-character command and passes the status back. The
 * call object also holds the answer, so data and text have to be taken from it before it goes out
 * of scope. Module data can be exchanged as a KorvexUserData document or as plain text, both over
 * the same command.
 */
#include "BaseClient/BaseAddonClient.h"

#include <cstdint>

#include "Addon/AddonBase.h"
#include "BaseClient/ModuleCommandCall.h"
#include "Library/utils.h"
#include "UserData/KorvexUserData.h"

namespace BaseAddonClient {

namespace {

constexpr GSType kAnnounce = FourCharCode("KXC0");
constexpr GSType kModuleData = FourCharCode("KXC4");
constexpr GSType kKeepInMemory = FourCharCode("KXC5");
constexpr GSType kEtics = FourCharCode("KXC7");
// The largest Int32, so a remainder lies between 0 and 2147483646 and fits the parameter without
// turning negative.
constexpr std::uintptr_t kAddonIdModulus = 2147483647;

std::string Utf8(const std::wstring& text)
{
    return CUtils::WstringToStringUTF8(text);
}

// A 'KXC4' "get" call with its entries, run.
void RunModuleDataGet(ModuleCommandCall& call, const std::string& name)
{
    call.AddCStringParameter("operation", "get");
    // An empty name leaves the entry out instead of sending an empty one; AddModuleDataSet does
    // the same.
    if (!name.empty())
        call.AddCStringParameter("modul", name.c_str());
    call.Execute(kModuleData);
}

// The entries of a 'KXC4' "set" call before its data.
void AddModuleDataSet(ModuleCommandCall& call, const std::string& name)
{
    call.AddCStringParameter("operation", "set");
    if (!name.empty())
        call.AddCStringParameter("modul", name.c_str());
}

} // namespace

GSErrCode AnnounceToBaseAddon(AddonBase& addon)
{
    ModuleCommandCall call;
    // The converted texts are temporaries that end with their statement, so these pointers are
    // valid during the call alone.
    call.AddCStringParameter("server_url", Utf8(addon.GetPluginServerUrl()).c_str());
    call.AddCStringParameter("addon_brand", Utf8(addon.GetBrandGuid()).c_str());
    call.AddCStringParameter("addon_name", Utf8(addon.GetAddonName()).c_str());
    // Derived from the object's address, so the number holds for this run and must not be stored.
    call.AddIntParameter("addon_id", static_cast<Int32>(reinterpret_cast<std::uintptr_t>(&addon) % kAddonIdModulus));
    return call.Send(kAnnounce);
}

GSErrCode ReadModuleDataFromBase(KorvexUserData& document, const std::string& name, bool* newerVersion)
{
    ModuleCommandCall call;
    RunModuleDataGet(call, name);
    int result = call.Status();
    // The data is parsed only if the call did not fail; the parser's result then replaces the
    // status.
    if (result >= 0)
        result = document.ReadFromMemory(call.Data());
    // Any non-zero result, positive ones included, resets the document, so the caller does not get
    // a partly read one.
    if (result != 0)
        document.MakeDefault();
    // Set on failure too, which lets the caller tell data in a newer version from other failures.
    if (newerVersion != nullptr)
        *newerVersion = call.StoredInNewerVersion();
    return result;
}

GSErrCode GetModuleDataText(std::string& text, const std::string& name)
{
    ModuleCommandCall call;
    RunModuleDataGet(call, name);
    const GSErrCode status = call.Status();
    // The text is fetched whatever the status, so the caller has to check the returned code before
    // using it.
    call.GetResultText(text);
    return status;
}

GSErrCode StoreModuleDataInBase(const KorvexUserData& document, const std::string& name)
{
    ModuleCommandCall call;
    AddModuleDataSet(call, name);
    if (document.IsDefault())
        call.AddCStringParameter("data", "");
    else if (call.SetDataFrom(document) >= 0)
        call.AddCStringParameter("data", call.Data());
    return call.Send(kModuleData);
}

GSErrCode StoreModuleDataText(const std::string& text, const std::string& name)
{
    ModuleCommandCall call;
    AddModuleDataSet(call, name);
    // Passed as a C string, so text after an embedded NUL is not sent.
    call.AddCStringParameter("data", text.c_str());
    return call.Send(kModuleData);
}

bool IsBaseAddonPresent()
{
    ModuleCommandCall call;
    // Presence is judged by a real command being answered without error; any failure counts as
    // absent.
    return call.Send(kKeepInMemory) == NoError;
}

GSErrCode RunBaseInteractiveCommand()
{
    ModuleCommandCall call;
    call.AddCStringParameter("operation", "interactive");
    return call.Send(kEtics);
}

} // namespace BaseAddonClient
