// Fuzz target: attribute POST bodies (the JSON the catalogue sends to
// "attribute/layer/(id)" and "attribute/building_material/(id)") through the
// attribute writer, changing and creating layers and building materials in a small
// project of the host stand-in in this process, then read back with the detail
// readers. The base add-on is not there: its user-data command answers that an
// attribute has none. Every body must be taken or refused without a crash, a leak
// or an unchecked number.
#include <cstddef>
#include <cstdint>
#include <string>

#include <json/value.h>

#include "Api/ErrorCodes.h"
#include "Attributes/AttributeDetailReaders.h"
#include "Attributes/AttributeWriter.h"
#include "Formats/JsonUtils.h"
#include "Project/ProjectBuilder.h"
#include "support/InProcessHost.h"

namespace {

char g_list = 0;

GSErrCode NoUserData(Host::ModuleToken, const Host::ModuleId*, GSType, Int32, GSHandle, GSPtr, bool)
{
    return APIERR_NOUSERDATA;
}

// Parameter lists: a stand-in handle; every entry is accepted.
GSErrCode ParameterLists(Host::ModuleToken, GSType selector, void* par1, void*, void*)
{
    if (selector == FourCharCode("PLCI"))
        *static_cast<GSHandle*>(par1) = reinterpret_cast<GSHandle>(&g_list);
    return NoError;
}

HostProject::Project SmallProject()
{
    HostProject::ProjectBuilder builder;
    builder.AddLayer("Walls", 0x1);
    Host::BuildingMaterialData material;
    material.density = 2400.0;
    material.connectionPriority = 5;
    builder.AddBuildingMaterial("Concrete", material);
    builder.AddComposite("Wall", {{1, 0.2, 0, 1}});
    return builder.Build();
}

void SetAndReadBack(Int32 hostType, Int16 index, const Json::Value& body)
{
    AttributeWriter::SetAttribute(hostType, index, body);
    if (index == 0)
        return;
    Json::Value out;
    AttributeReaders::ReadAttributeDetails(index, hostType, out, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = (FuzzHost::TheHost(), FuzzHost::Install(&NoUserData, &ParameterLists), true);
    (void)ready;
    Json::Value body;
    std::string errors;
    if (!JsonUtils::Parse(std::string(reinterpret_cast<const char*>(data), size), body, errors))
        return 0;
    FuzzHost::OpenProjectForInput(SmallProject());
    for (const Int32 hostType : {Host::LayerAttribute, Host::BuildingMaterialAttribute, Host::CompositeAttribute})
        for (const Int16 index : {Int16(1), Int16(0)})
            SetAndReadBack(hostType, index, body);
    return 0;
}
