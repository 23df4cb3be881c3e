// The fake base add-on: a stand-in for the suite's base add-on until that exists.
// It loads as the base add-on does (its module id, its registrations in order)
// and serves its eight add-on commands (FakeBaseServices.h); with
// KORVEX_FAKE_BASE=absent it declines to load.
#include "Api/EntryPoints.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Binding/OwnResources.h"
#include "FakeBaseServices.h"
#include "GS/StringList.h"

namespace {

constexpr Int32 kVersion = 2;
constexpr Int32 kNameList = 32000;

std::string ListItem(Int32 id, std::size_t item)
{
    const std::optional<std::string_view> data = Host::OwnResources().Find(FourCharCode("STRS"), id);
    const std::optional<GS::StringList> list = data ? GS::StringList::Parse(*data) : std::nullopt;
    return list ? list->Item(item).value_or("") : "";
}

} // namespace

API_AddonType CheckEnvironment(Host::EnvironmentRecord* environment)
{
    if (FakeBase::IsAbsent() || environment->serverApplication != 1)
        return Host::AddonDeclined;
    *environment->addonName = GS::UniString::FromUtf8(ListItem(kNameList, 1));
    *environment->addonDescription = GS::UniString::FromUtf8(ListItem(kNameList, 2));
    return Host::AddonNormal;
}

GSErrCode RegisterInterface()
{
    ACAPI_Register_BuiltInLibrary();
    for (const FakeBase::Command& command : FakeBase::kRegistrationOrder)
        if (const GSErrCode error = ACAPI_Register_SupportedService(command.id, kVersion); error != NoError)
            return error;
    return NoError;
}

GSErrCode Initialize()
{
    for (std::size_t i = 0; i + 1 < std::size(FakeBase::kInstallationOrder); ++i) {
        const FakeBase::Command& command = FakeBase::kInstallationOrder[i];
        if (ACAPI_Install_ModulCommandHandler(command.id, kVersion, command.handler) != NoError)
            return NoError;
    }
    const FakeBase::Command& last = FakeBase::kInstallationOrder[std::size(FakeBase::kInstallationOrder) - 1];
    return ACAPI_Install_ModulCommandHandler(last.id, kVersion, last.handler);
}

GSErrCode UnloadAddon()
{
    return NoError;
}
