#pragma once
// The identity of an add-on that calls the base add-on ('KXC0'): its name, its
// plug-in server and its brand, empty until it tells them; the software and the
// build type are fixed. The registry keeps one wrapper per add-on id from the
// first call on and never forgets one.
#include <map>

#include "Addon/AddonIdentification.h"
#include "GS/UniString.h"

namespace KorvexBase {

class AddonWrapper : public AddonIdentification {
public:
    std::wstring GetAddonName() override;
    std::wstring GetPluginServerUrl() override;
    std::wstring GetBrandGuid() override;
    std::wstring GetSoftware() override;
    std::wstring GetBuildType() override;

    GS::UniString name;
    GS::UniString serverUrl;
    GS::UniString brand;
};

// The process-wide registry of calling add-ons by id.
std::map<Int32, AddonWrapper>& CallingAddons();

// The wrapper of the list's integer entry "addon_id" (id 0 when it is missing or
// no integer), made empty on first use.
AddonWrapper& GetOrCreateAddonWrapper(GSHandle parameters);

} // namespace KorvexBase

// For tests of the host stand-in: the identity kept for the add-on id as
// "name|server URL|brand|software|build type" (UTF-8, cut to the buffer with a
// closing NUL); false when the id was never seen.
extern "C" __attribute__((visibility("default"))) bool KorvexBaseDescribeCallingAddon(
    Int32 id, char* buffer, std::size_t size);
