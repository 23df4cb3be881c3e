// The exports of the configuration store and of the library's folders.
#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Config/Config_Default.h"
#include "Diagnostics/exceptions.h"
#include "Flat/FlatBorder.h"

namespace {

// The path of a setting by its index.
std::wstring SettingPath(ConfigImpl& store, int index)
{
    // The numbers are part of the interface to the host, so existing ones must keep their meaning.
    // Indexes 0 to 2 read the store of the given handle; 3 to 7 call static functions of Config
    // and do not use the store.
    switch (index) {
    case 0:
        return store.GetIFCDBFile();
    case 1:
        return store.GetTexturesDir();
    case 2:
        return store.GetObjectsDir();
    case 3:
        return Config::GetProgramDataKorvexPath();
    case 4:
        return Config::GetUserDataDir();
    case 5:
        return Config::GetCEFBinaryPath();
    case 6:
        return Config::GetDLLPath();
    case 7:
        return Config::GetLocalizationDirPath();
    default:
        // Reached for negative indexes and from 8 upwards.
        throw KXException(Flat::BadArgumentCode, "Setting property out of range");
    }
}

// The store of a handle: a Config owns a fresh store of the chosen file.
template <typename Result, typename Body>
Result OnStore(const char* exportName, KXConfig* config, Result failure, Body&& body)
{
    // Calling the Config object yields its store, and the body gets that store by reference for
    // the length of the call.
    return Flat::OnHandle<Config>(exportName, config, failure, [&](Config& handle) { return body(handle()); });
}

} // namespace

void Config_Initialize(const char16_t* path)
{
    Flat::GuardVoid("Config_Initialize", [path]() { Config_Default::Initialize(Flat::WideOf(path)); });
}

KXConfig* Config_Create(void)
{
    // The typed null lets the template deduce the handle type, which a bare nullptr would not
    // give. The caller owns the result and frees it with Config_Delete.
    return Flat::Guard("Config_Create", static_cast<KXConfig*>(nullptr),
        []() { return Flat::HandleOf<KXConfig>(new Config()); });
}

void Config_Delete(KXConfig* config)
{
    Flat::DeleteHandle<Config>("Config_Delete", config);
}

KXString Config_GetProperty(KXConfig* config, const char16_t* key)
{
    return OnStore("Config_GetProperty", config, KXString(nullptr),
        [key](ConfigImpl& store) { return Flat::NewKXString(store.GetProperty(Flat::WideOf(key))); });
}

bool Config_GetBoolProperty(KXConfig* config, const char* key, int defaultValue)
{
    return OnStore("Config_GetBoolProperty", config, false, [key, defaultValue](ConfigImpl& store) {
        // The key is narrow here, unlike in the other property calls, and null is looked up as an
        // empty key. Any nonzero default counts as true. The failure value given to OnStore is
        // false whatever the default is.
        return store.GetBoolProperty(key != nullptr ? key : "", defaultValue != 0);
    });
}

bool Config_SetProperty(KXConfig* config, const char16_t* key, const char16_t* value)
{
    return OnStore("Config_SetProperty", config, false, [key, value](ConfigImpl& store) {
        return store.SetProperty(Flat::WideOf(key), Flat::WideOf(value));
    });
}

KXString Config_GetSetting(KXConfig* config, int index)
{
    // An index out of range throws inside the body, so it is handled by the same wrapper as a
    // failing store.
    return OnStore("Config_GetSetting", config, KXString(nullptr),
        [index](ConfigImpl& store) { return Flat::NewKXString(SettingPath(store, index)); });
}
