// Host calls on attributes: reading one (by index, or by name with index 0), the
// count of a kind, searching by name, a composite's extended definition and the
// user data an add-on keeps on an attribute. Without an open project every call
// answers APIERR_NOPLAN; a kind the host does not have gives APIERR_BADID, an
// index past the kind's last APIERR_BADINDEX, a deleted attribute APIERR_DELETED
// and a name nothing has APIERR_BADNAME.
#include "Api/ErrorCodes.h"
#include "GS/Blocks.h"
#include "GS/CodePageText.h"
#include "Project/RecordKinds.h"
#include "Runtime/CallContext.h"
#include "Runtime/HostCalls.h"
#include "Runtime/StoredRecords.h"

using namespace HostRuntime;

namespace {

bool IsAttributeType(Int32 type)
{
    return HostProject::FindKind(HostProject::AttributeKinds(), type) != nullptr;
}

// The attribute the header names, or the error that says why there is none.
GSErrCode Lookup(HostProject::Project& project, Int32 type, Int32 index, HostProject::ProjectAttribute*& attribute)
{
    if (!IsAttributeType(type))
        return APIERR_BADID;
    switch (project.Lookup(type, index)) {
    case HostProject::Project::AttributeLookup::OutOfRange:
        return APIERR_BADINDEX;
    case HostProject::Project::AttributeLookup::Deleted:
        return APIERR_DELETED;
    case HostProject::Project::AttributeLookup::Present:
        break;
    }
    attribute = project.FindAttribute(type, index);
    return NoError;
}

// The name the header asks for: its unicode name when it carries one, else its byte name.
GS::UniString RequestedName(const Host::AttributeHeader& header)
{
    if (header.uniName != nullptr)
        return *header.uniName;
    return GS::UniString(header.name, GS::CharCode::Default);
}

// The attribute the header names for a user-data call, or why there is none.
GSErrCode FindForUserData(const Host::AttributeHeader* header, const void* userData, HostProject::ProjectAttribute*& attribute)
{
    HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (header == nullptr || userData == nullptr)
        return APIERR_BADPARS;
    return Lookup(*project, header->type, header->index, attribute);
}

void FillHeaderNames(const HostProject::ProjectAttribute& attribute, Host::AttributeHeader& header)
{
    CopyBytes(attribute.name.ToCStr(GS::CharCode::Default), header.name, sizeof(header.name));
    if (header.uniName != nullptr)
        *header.uniName = attribute.name;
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
    HostProject::ProjectAttribute* stored = nullptr;
    if (const GSErrCode error = Lookup(*project, header.type, index, stored); error != NoError)
        return error;
    if (const GSErrCode error = stored->Failure("ACAPI_Attribute_Get"); error != NoError)
        return error;
    GS::UniString* uniName = header.uniName;
    *attribute = stored->record;
    attribute->header.uniName = uniName;
    FillHeaderNames(*stored, attribute->header);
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
    HostProject::ProjectAttribute* stored = nullptr;
    if (const GSErrCode error = Lookup(*project, attribute->header.type, attribute->header.index, stored); error != NoError)
        return error;
    const Host::AttributeHeader header = stored->record.header;
    stored->record = *attribute;
    stored->record.header = header;
    stored->record.header.flags = attribute->header.flags;
    stored->record.header.uniName = nullptr;
    return NoError;
}

GSErrCode ACAPI_Attribute_GetNum(Host::ModuleToken, Int32 type, Int32* count)
{
    const HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (count == nullptr)
        return APIERR_BADPARS;
    if (!IsAttributeType(type))
        return APIERR_BADID;
    *count = project->AttributeCount(type);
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
    HostProject::ProjectAttribute* attribute = nullptr;
    if (const GSErrCode error = Lookup(*project, type, index, attribute); error != NoError)
        return error;
    *definition = API_AttributeDefExt{};
    if (type != Host::CompositeAttribute)
        return APIERR_BADID;
    const std::vector<Host::CompositeSkin>& skins = attribute->skins;
    definition->skins = reinterpret_cast<Host::CompositeSkin**>(
        GS::NewHandleFrom(skins.data(), skins.size() * sizeof(Host::CompositeSkin)));
    return definition->skins == nullptr ? APIERR_MEMFULL : NoError;
}

GSErrCode ACAPI_DisposeAttrDefsHdlsExt(Host::ModuleToken, API_AttributeDefExt* definition)
{
    if (definition == nullptr)
        return APIERR_BADPARS;
    GS::DisposeHandle(reinterpret_cast<GSHandle>(definition->skins));
    *definition = API_AttributeDefExt{};
    return NoError;
}

} // namespace HostCalls

namespace HostCalls {

// Adds an attribute of the header's type under the header's name (its unicode
// name when given): APIERR_ATTREXIST when one of that name exists, APIERR_BADNAME
// for an empty name. The new index and GUID are written back into the header.
GSErrCode ACAPI_Attribute_Create(Host::ModuleToken, API_Attribute* attribute)
{
    HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (attribute == nullptr)
        return APIERR_BADPARS;
    if (!IsAttributeType(attribute->header.type))
        return APIERR_BADID;
    const GS::UniString name = RequestedName(attribute->header);
    if (name.IsEmpty())
        return APIERR_BADNAME;
    if (project->FindAttributeByName(attribute->header.type, name) != 0)
        return APIERR_ATTREXIST;
    HostProject::ProjectAttribute created;
    created.record = *attribute;
    created.record.header.uniName = nullptr;
    created.record.header.guid = API_Guid{};
    created.name = name;
    const Int16 index = project->AddAttribute(std::move(created));
    attribute->header.index = index;
    attribute->header.guid = project->FindAttribute(attribute->header.type, index)->record.header.guid;
    return NoError;
}

} // namespace HostCalls
