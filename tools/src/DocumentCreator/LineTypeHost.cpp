/*
 * Wraps the host's attribute calls for line types, so that callers deal with plain indices, error
 * codes and zero-filled handles. Item handles made by NewItems go into a definition, and Write
 * takes them over from there.
 */
#include "DocumentCreator/LineTypeHost.h"

#include <cstdio>

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Binding/OwnResources.h"
#include "GS/Blocks.h"
#include "DocumentCreator/CreatorParts.h"
#include "DocumentCreator/LineTypeMaker.h"
#include "GS/UniString.h"
#include "Library/utils.h"

namespace LineTypeHost {

Int16 FindByName(const std::wstring& name)
{
    GS::UniString uniName = GS::UniString::FromWide(name);
    Host::AttributeHeader header;
    header.type = Host::LineTypeAttribute;
    header.uniName = &uniName;
    return ACAPI_Attribute_Search(&header) == NoError ? header.index : 0;
}

Int16 FindByNarrowName(const std::wstring& name)
{
    const std::string narrow = CUtils::WstringToStringUserCP(name);
    Host::AttributeHeader header;
    header.type = Host::LineTypeAttribute;
    // Longer names are cut to leave the field's last byte for the terminator.
    const std::size_t length = std::min(narrow.size(), sizeof(header.name) - 1);
    narrow.copy(header.name, length);
    return ACAPI_Attribute_Search(&header) == NoError ? header.index : 0;
}

// Releases the handles on success and failure alike, so the caller must not use or release them
// afterwards.
GSErrCode Write(API_Attribute& attribute, API_AttributeDef& definition)
{
    GSErrCode error = Host_CreateAttributeWithDef(&attribute, &definition);
    if (error == APIERR_ATTREXIST)
        error = Host_ModifyAttributeWithDef(&attribute, &definition);
    ACAPI_DisposeAttrDefsHdls(&definition);
    return error;
}

GSHandle NewItems(std::size_t count, std::size_t size)
{
    // The limit is tested before the multiplication, and a count above it raises the same alert as
    // exhausted memory.
    GSHandle items = count > LineTypeMaker::kMaxItems ? nullptr : GS::NewClearHandle(count * size);
    if (items == nullptr)
        AlertHostError("Memory full", NoError);
    return items;
}

} // namespace LineTypeHost
