/*
 * Holds what calling add-ons have told about themselves, one wrapper per id in a process-wide map.
 * GetOrCreateAddonWrapper adds wrappers on demand, and KorvexBaseDescribeCallingAddon reads them
 * without adding any.
 */
#include "Services/AddonWrapper.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Api/ErrorCodes.h"
#include "Wire/EntryReaders.h"

namespace KorvexBase {

std::wstring AddonWrapper::GetAddonName()
{
    return name.ToWide();
}

std::wstring AddonWrapper::GetPluginServerUrl()
{
    return serverUrl.ToWide();
}

std::wstring AddonWrapper::GetBrandGuid()
{
    return brand.ToWide();
}

std::wstring AddonWrapper::GetSoftware()
{
    return L"archicad";
}

std::wstring AddonWrapper::GetBuildType()
{
    return L"release";
}

std::map<Int32, AddonWrapper>& CallingAddons()
{
    // Built on the first call. A std::map keeps its elements in place, so references handed out
    // stay valid while other ids are added.
    static std::map<Int32, AddonWrapper> addons;
    return addons;
}

AddonWrapper& GetOrCreateAddonWrapper(GSHandle parameters)
{
    Int32 id = 0;
    // Callers without a usable id all share wrapper 0.
    if (ReadInteger(parameters, {"addon_id"}, id) != NoError)
        id = 0;
    return CallingAddons()[id];
}

} // namespace KorvexBase

extern "C" bool KorvexBaseDescribeCallingAddon(Int32 id, char* buffer, std::size_t size)
{
    auto found = KorvexBase::CallingAddons().find(id);
    if (found == KorvexBase::CallingAddons().end() || buffer == nullptr || size == 0)
        return false;
    KorvexBase::AddonWrapper& wrapper = found->second;
    const std::string text = wrapper.name.ToUtf8() + "|" + wrapper.serverUrl.ToUtf8() + "|" + wrapper.brand.ToUtf8() +
        "|" + GS::UniString::FromWide(wrapper.GetSoftware()).ToUtf8() + "|" +
        GS::UniString::FromWide(wrapper.GetBuildType()).ToUtf8();
    // One byte is kept for the NUL: a buffer of 8 takes at most 7 bytes of text. Size 0 was
    // refused above, so the subtraction cannot wrap around.
    const std::size_t length = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return true;
}
