// Host calls on attributes: reading one (by index, or by name with index 0), the
// count of a kind, searching by name, a composite's extended definition and the
// user data an add-on keeps on an attribute. Without an open project every call
// answers APIERR_NOPLAN; a kind the host does not have gives APIERR_BADID, an
// index past the kind's last APIERR_BADINDEX, a deleted attribute APIERR_DELETED
// and a name nothing has APIERR_BADNAME.
#include <utility>

#include "Api/ErrorCodes.h"
#include "Runtime/AttributeStore.h"
#include "Runtime/CallContext.h"
#include "Runtime/HostCalls.h"
#include "Runtime/StoredRecords.h"

using namespace HostRuntime;

namespace {

// The attribute the header names for a user-data call, or why there is none.
GSErrCode FindForUserData(const Host::AttributeHeader* header, const void* userData, HostProject::ProjectAttribute*& attribute)
{
    HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (header == nullptr || userData == nullptr)
        return APIERR_BADPARS;
    return LookupAttribute(*project, header->type, header->index, attribute);
}

// The kinds whose extended definition the host keeps.
bool HasExtendedDefinition(Int32 type)
{
    return type == Host::CompositeAttribute || type == Host::ProfileAttribute || type == Host::PenTableAttribute ||
           type == Host::LayerCombinationAttribute;
}

} // namespace

namespace HostCalls {

GSErrCode ACAPI_Attribute_Get(Host::ModuleToken, API_Attribute* attribute)
{
    HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (attribute == nullptr)
        return APIERR_BADPARS;
    Host::AttributeHeader& header = attribute->header;
    Int32 index = header.index;
    if (index == 0 && IsAttributeType(header.type)) {
        index = project->FindAttributeByName(header.type, RequestedName(header));
        if (index == 0)
            return APIERR_BADNAME;
    }
    LogAttributeCall(*project, "ACAPI_Attribute_Get", header.type, index);
    const HostProject::ProjectAttribute* stored = nullptr;
    if (const GSErrCode error = LookupAttribute(std::as_const(*project), header.type, index, stored); error != NoError)
        return error;
    if (const GSErrCode error = stored->Failure("ACAPI_Attribute_Get"); error != NoError)
        return error;
    const API_Attribute asked = *attribute;
    *attribute = stored->record;
    attribute->header.uniName = asked.header.uniName;
    attribute->buildingMaterial.manufacturer = asked.buildingMaterial.manufacturer;
    attribute->buildingMaterial.description = asked.buildingMaterial.description;
    attribute->buildingMaterial.identifier = asked.buildingMaterial.identifier;
    FillAttributeTexts(*stored, *attribute);
    return NoError;
}

// Takes the caller's record and its header's flags (type, index, name and GUID stay).
GSErrCode ACAPI_Attribute_Modify(Host::ModuleToken, API_Attribute* attribute)
{
    HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (attribute == nullptr)
        return APIERR_BADPARS;
    LogAttributeCall(*project, "ACAPI_Attribute_Modify", attribute->header.type, attribute->header.index);
    return ModifyAttribute(*project, *attribute, nullptr);
}

GSErrCode ACAPI_Attribute_GetNum(Host::ModuleToken, Int32 type, Int32* count)
{
    HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (count == nullptr)
        return APIERR_BADPARS;
    if (!IsAttributeType(type))
        return APIERR_BADID;
    *count = project->AttributeCount(type);
    LogAttributeCall(*project, "ACAPI_Attribute_GetNum", type, *count);
    return NoError;
}

GSErrCode ACAPI_Attribute_Search(Host::ModuleToken, Host::AttributeHeader* header)
{
    const HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (header == nullptr)
        return APIERR_BADPARS;
    if (!IsAttributeType(header->type))
        return APIERR_BADID;
    const Int16 index = project->FindAttributeByName(header->type, RequestedName(*header));
    if (index == 0)
        return APIERR_BADNAME;
    header->index = index;
    return NoError;
}

GSErrCode ACAPI_Attribute_GetUserData(Host::ModuleToken token, const Host::AttributeHeader* header,
    API_AttributeUserData* userData)
{
    HostProject::ProjectAttribute* attribute = nullptr;
    if (const GSErrCode error = FindForUserData(header, userData, attribute); error != NoError)
        return error;
    auto stored = attribute->userData.find(Caller(token).Id());
    if (stored == attribute->userData.end())
        return APIERR_NOUSERDATA;
    return ReadStored(stored->second, *userData);
}

GSErrCode ACAPI_Attribute_SetUserData(Host::ModuleToken token, const Host::AttributeHeader* header,
    const API_AttributeUserData* userData)
{
    HostProject::ProjectAttribute* attribute = nullptr;
    if (const GSErrCode error = FindForUserData(header, userData, attribute); error != NoError)
        return error;
    attribute->userData[Caller(token).Id()] = ToStored(*userData);
    return NoError;
}

GSErrCode ACAPI_Attribute_GetDefExt(Host::ModuleToken, Int32 type, Int16 index, API_AttributeDefExt* definition)
{
    HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (definition == nullptr)
        return APIERR_BADPARS;
    LogAttributeCall(*project, "ACAPI_Attribute_GetDefExt", type, index);
    *definition = API_AttributeDefExt{};
    const HostProject::ProjectAttribute* attribute = nullptr;
    if (const GSErrCode error = LookupAttribute(std::as_const(*project), type, index, attribute); error != NoError)
        return error;
    if (!HasExtendedDefinition(type))
        return APIERR_BADID;
    if (const GSErrCode error = attribute->Failure("ACAPI_Attribute_GetDefExt"); error != NoError)
        return error;
    return ReadDefinitionExt(*attribute, *definition);
}

GSErrCode ACAPI_DisposeAttrDefsHdlsExt(Host::ModuleToken, API_AttributeDefExt* definition)
{
    if (definition == nullptr)
        return APIERR_BADPARS;
    DisposeDefinitionExt(*definition);
    return NoError;
}

} // namespace HostCalls

namespace HostCalls {

// Adds an attribute of the header's type under the header's name (its unicode
// name when given): APIERR_ATTREXIST, with the existing attribute's index left in
// the header, when one of that name exists; APIERR_BADNAME for an empty name. The
// new index and GUID are written back into the header.
GSErrCode ACAPI_Attribute_Create(Host::ModuleToken, API_Attribute* attribute)
{
    HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (attribute == nullptr)
        return APIERR_BADPARS;
    const GSErrCode result = CreateAttribute(*project, *attribute, nullptr, nullptr);
    LogAttributeCall(*project, "ACAPI_Attribute_Create", attribute->header.type, attribute->header.index);
    return result;
}

} // namespace HostCalls
