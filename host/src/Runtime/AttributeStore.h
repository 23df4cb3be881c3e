#pragma once
// What the attribute calls share: finding an attribute, creating and changing one
// with its definitions, and handing definitions out in new handles. A definition
// handed in is read only as far as its handles reach, whatever the record's counts
// say: a count beyond a handle's size is refused with APIERR_BADPARS. Every call
// is written to the project's call log ("<call> <type> <index>").
#include "Api/AttributeTypes.h"
#include "GS/UniString.h"
#include "Project/Project.h"

namespace HostRuntime {

bool IsAttributeType(Int32 type);
// The attribute the type and index name, or the error that says why there is none.
GSErrCode LookupAttribute(HostProject::Project& project, Int32 type, Int32 index, HostProject::ProjectAttribute*& attribute);
// The same, to read only: the project keeps sharing its attributes with its copies.
GSErrCode LookupAttribute(const HostProject::Project& project, Int32 type, Int32 index,
    const HostProject::ProjectAttribute*& attribute);
// The name the header asks for: its unicode name when it carries one, else its byte name.
GS::UniString RequestedName(const Host::AttributeHeader& header);
void LogAttributeCall(HostProject::Project& project, const char* call, Int32 type, Int32 index);

// Adds an attribute under the header's name with the definitions given (either
// may be null). A name in use answers APIERR_ATTREXIST and leaves the index of the
// attribute that has it in the header; an empty name APIERR_BADNAME; APIERR_GENERAL
// while the project's failing calls name "ACAPI_Attribute_Create".
GSErrCode CreateAttribute(HostProject::Project& project, API_Attribute& attribute, const API_AttributeDef* definition,
    const API_AttributeDefExt* extended);
// Takes the record (not its header's type, index, name and GUID; its flags yes)
// and, when given, the extended definition or the definition (a line type's
// items). The attribute's failing call "ACAPI_Attribute_Modify" answers its code.
GSErrCode ModifyAttribute(HostProject::Project& project, API_Attribute& attribute, const API_AttributeDefExt* extended,
    const API_AttributeDef* definition = nullptr);
// After a read: the texts the record's string pointers ask for.
void FillAttributeTexts(const HostProject::ProjectAttribute& stored, API_Attribute& attribute);

// New handles with the attribute's definitions; the caller releases them.
GSErrCode ReadDefinition(const HostProject::ProjectAttribute& stored, API_AttributeDef& definition);
GSErrCode ReadDefinitionExt(const HostProject::ProjectAttribute& stored, API_AttributeDefExt& definition);
void DisposeDefinition(API_AttributeDef& definition);
void DisposeDefinitionExt(API_AttributeDefExt& definition);

} // namespace HostRuntime
