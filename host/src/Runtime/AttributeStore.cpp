/*
 * Looks up, creates, changes and reads out a project's attributes, translating between API records
 * with handles and pointers and the project's own vectors and strings. On the way in, the Take
 * functions copy the handles' content and check it against the counts in the record.
 * CreateAttribute and ModifyAttribute collect everything in a separate object and hand it to the
 * project only when each part was accepted, so refused input leaves the project as it was. On the
 * way out, the Read functions make new handles, which the caller owns and releases with the
 * matching Dispose function.
 */
#include "Runtime/AttributeStore.h"

#include <string>
#include <utility>
#include <vector>

#include "Api/ErrorCodes.h"
#include "GS/Blocks.h"
#include "Project/RecordKinds.h"
#include "Runtime/CallContext.h"

namespace HostRuntime {

namespace {

// The items of a handle, as many as fit in its size.
template <typename T>
std::vector<T> Items(T** handle)
{
    // The division rounds down, so bytes that do not fill a whole item are ignored: 20 bytes of
    // 8-byte items give 2. With a count of 0 the handle is not dereferenced.
    const std::size_t count = GS::GetHandleSize(reinterpret_cast<GSHandle>(handle)) / sizeof(T);
    return count == 0 ? std::vector<T>() : std::vector<T>(*handle, *handle + count);
}

// A new handle with the items; null for none. False when memory is exhausted.
template <typename T>
bool ToHandle(const std::vector<T>& items, T**& handle)
{
    // An empty list succeeds with a null handle, so null alone does not mean failure and the
    // callers must go by the returned bool.
    handle = nullptr;
    if (items.empty())
        return true;
    handle = reinterpret_cast<T**>(GS::NewHandleFrom(items.data(), items.size() * sizeof(T)));
    return handle != nullptr;
}

// The first `count` items of the handle; false when it holds fewer or the count is negative.
template <typename T>
bool TakeCounted(T** handle, Int32 count, std::vector<T>& items)
{
    // Surplus items are cut off: a handle of 5 with a count of 3 keeps the first 3, while a count
    // of 6 is refused. After a refusal `items` has already been overwritten, so it must belong to
    // an object the caller can throw away.
    items = Items(handle);
    if (count < 0 || items.size() < static_cast<std::size_t>(count))
        return false;
    items.resize(static_cast<std::size_t>(count));
    return true;
}

// A vector fill's lines with their part lengths; false when a line's parts lie
// outside the lengths handed in.
bool TakeVectorFill(const API_Attribute& record, const API_AttributeDef& definition, HostProject::ProjectAttribute& stored)
{
    if (!TakeCounted(definition.fillLines, record.fill.lineCount, stored.fillLines))
        return false;
    // The record has no count for the lengths, so as many are taken as the handle holds, and each
    // line is then checked against that number. With 4 lengths, a line at offset 2 with 2 parts
    // fits exactly; one at offset 3 with 2 parts would need a fifth and is refused.
    stored.lineLengths = Items(definition.lineLengths);
    for (const Host::FillLine& line : stored.fillLines)
        if (line.partOffset < 0 ||
            static_cast<std::size_t>(line.partOffset) + static_cast<std::size_t>(line.partCount) > stored.lineLengths.size())
            return false;
    return true;
}

// A dashed line type's dash items or a symbol line type's line items, as many as
// its item count says.
bool TakeLineType(const API_Attribute& record, const API_AttributeDef& definition, HostProject::ProjectAttribute& stored)
{
    // Both lists are emptied first, so a line type changed from dashed to symbol, or to neither,
    // does not keep items of its former kind.
    stored.dashItems.clear();
    stored.lineItems.clear();
    if (record.lineType.kind == 1)
        return TakeCounted(definition.dashItems, record.lineType.itemCount, stored.dashItems);
    if (record.lineType.kind == 2)
        return TakeCounted(definition.lineItems, record.lineType.itemCount, stored.lineItems);
    return true;
}

// Without a definition nothing is taken and `stored` stays as it is: a new attribute has empty
// lists, a modified one keeps its old ones. For fills, kind 0 takes the vector lines and kind 1
// the symbol lines and arcs; other kinds take nothing.
bool TakeDefinition(const API_Attribute& record, const API_AttributeDef* definition, HostProject::ProjectAttribute& stored)
{
    if (definition != nullptr && record.header.type == Host::LineTypeAttribute)
        return TakeLineType(record, *definition, stored);
    if (definition == nullptr || record.header.type != Host::FillAttribute)
        return true;
    if (record.fill.kind == 0)
        return TakeVectorFill(record, *definition, stored);
    if (record.fill.kind == 1)
        return TakeCounted(definition->symbolLines, record.fill.lineCount, stored.symbolLines) &&
               TakeCounted(definition->symbolArcs, record.fill.arcCount, stored.symbolArcs);
    return true;
}

bool TakeDefinitionExt(const API_Attribute& record, const API_AttributeDefExt* extended, HostProject::ProjectAttribute& stored)
{
    if (extended == nullptr)
        return true;
    switch (record.header.type) {
    case Host::CompositeAttribute: {
        const Int32 skins = record.composite.skinCount;
        // Lines lie on both outer faces as well as between the skins, so there is one more line
        // than skins: 3 skins need 4 lines. The lines may be left out, and then the stored ones
        // stay.
        return TakeCounted(extended->skins, skins, stored.skins) &&
               (extended->skinLines == nullptr || TakeCounted(extended->skinLines, skins + 1, stored.skinLines));
    }
    case Host::ProfileAttribute:
        if (extended->profileVectorImage != nullptr)
            stored.profileVectorImage.assign(*extended->profileVectorImage, GS::GetHandleSize(extended->profileVectorImage));
        return true;
    case Host::PenTableAttribute:
        // No count in the record is consulted here; the size of the handle alone decides how many
        // pens are stored.
        stored.pens = Items(extended->pens);
        return true;
    default:
        return true;
    }
}

// A null pointer leaves the stored text unchanged, while an empty string replaces it. The pointers
// are followed for every attribute type, so a caller must set them to null or to live strings even
// when the attribute is not a building material.
void TakeTexts(const API_Attribute& record, HostProject::ProjectAttribute& stored)
{
    if (record.buildingMaterial.manufacturer != nullptr)
        stored.manufacturer = *record.buildingMaterial.manufacturer;
    if (record.buildingMaterial.description != nullptr)
        stored.description = *record.buildingMaterial.description;
    if (record.buildingMaterial.identifier != nullptr)
        stored.identifier = *record.buildingMaterial.identifier;
}

// The record as the project keeps it: no pointers into the caller's memory.
API_Attribute Kept(const API_Attribute& record)
{
    // The texts themselves are kept in the project attribute's own strings. A pointer left in the
    // record would dangle once the caller's strings are gone.
    API_Attribute kept = record;
    kept.header.uniName = nullptr;
    kept.buildingMaterial.manufacturer = nullptr;
    kept.buildingMaterial.description = nullptr;
    kept.buildingMaterial.identifier = nullptr;
    return kept;
}

} // namespace

bool IsAttributeType(Int32 type)
{
    return HostProject::FindKind(HostProject::AttributeKinds(), type) != nullptr;
}

// `attribute` is set only on success; on an error it keeps the caller's value. The type is checked
// before the index, so an unknown type is answered with APIERR_BADID whatever the index.
GSErrCode LookupAttribute(const HostProject::Project& project, Int32 type, Int32 index,
    const HostProject::ProjectAttribute*& attribute)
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

// Leaves all checks to the const form, so both give the same errors, and then fetches the
// attribute again through the non-const project to get a pointer that may be written through.
GSErrCode LookupAttribute(HostProject::Project& project, Int32 type, Int32 index, HostProject::ProjectAttribute*& attribute)
{
    const HostProject::ProjectAttribute* found = nullptr;
    if (const GSErrCode error = LookupAttribute(std::as_const(project), type, index, found); error != NoError)
        return error;
    attribute = project.FindAttribute(type, index);
    return NoError;
}

// The Unicode string takes precedence whenever its pointer is set, even if it is empty;
// CreateAttribute then refuses the name although the narrow one may have text.
GS::UniString RequestedName(const Host::AttributeHeader& header)
{
    if (header.uniName != nullptr)
        return *header.uniName;
    return GS::UniString(header.name, GS::CharCode::Default);
}

void LogAttributeCall(HostProject::Project& project, const char* call, Int32 type, Int32 index)
{
    project.Journal(project.Catalogue().calls, [&]() { return std::string(call) + " " + std::to_string(type) + " " + std::to_string(index); });
}

GSErrCode CreateAttribute(HostProject::Project& project, API_Attribute& attribute, const API_AttributeDef* definition,
    const API_AttributeDefExt* extended)
{
    if (!IsAttributeType(attribute.header.type))
        return APIERR_BADID;
    if (project.Environment().Fails("ACAPI_Attribute_Create"))
        return APIERR_GENERAL;
    const GS::UniString name = RequestedName(attribute.header);
    if (name.IsEmpty())
        return APIERR_BADNAME;
    // Index 0 stands for no match. For a name in use the caller gets the existing attribute's
    // index along with the error, so it can go on with that attribute.
    if (const Int16 existing = project.FindAttributeByName(attribute.header.type, name); existing != 0) {
        attribute.header.index = existing;
        return APIERR_ATTREXIST;
    }
    HostProject::ProjectAttribute created;
    created.record = Kept(attribute);
    // A GUID the caller filled in is not kept. The one handed back below is read from the
    // attribute after the project has added it.
    created.record.header.guid = API_Guid{};
    created.name = name;
    if (!TakeDefinition(attribute, definition, created) || !TakeDefinitionExt(attribute, extended, created))
        return APIERR_BADPARS;
    TakeTexts(attribute, created);
    // `created` is moved from here, so what is needed afterwards has to be read from the project.
    const Int16 index = project.AddAttribute(std::move(created));
    attribute.header.index = index;
    attribute.header.guid = project.FindAttribute(attribute.header.type, index)->record.header.guid;
    return NoError;
}

GSErrCode ModifyAttribute(HostProject::Project& project, API_Attribute& attribute, const API_AttributeDefExt* extended,
    const API_AttributeDef* definition)
{
    HostProject::ProjectAttribute* stored = nullptr;
    if (const GSErrCode error = LookupAttribute(project, attribute.header.type, attribute.header.index, stored); error != NoError)
        return error;
    if (const GSErrCode error = stored->Failure("ACAPI_Attribute_Modify"); error != NoError)
        return error;
    // The changes are made on a copy, because a Take function may fail after it has already
    // replaced some of the lists.
    HostProject::ProjectAttribute changed = *stored;
    const Host::AttributeHeader header = stored->record.header;
    changed.record = Kept(attribute);
    // The stored header is put back over the caller's, and only the flags are taken from the
    // caller. Type, index and GUID therefore cannot change here, and neither can the name.
    changed.record.header = header;
    changed.record.header.flags = attribute.header.flags;
    if (!TakeDefinitionExt(attribute, extended, changed) || !TakeDefinition(attribute, definition, changed))
        return APIERR_BADPARS;
    TakeTexts(attribute, changed);
    *stored = std::move(changed);
    return NoError;
}

// Writes through the pointers the caller's record carries, where null means the text is not
// wanted. Records kept by the project hold null there, so a caller that copies one over its own
// must put its pointers back before this call.
void FillAttributeTexts(const HostProject::ProjectAttribute& stored, API_Attribute& attribute)
{
    // The narrow name is limited by the size of its array; the Unicode string below receives the
    // full name.
    CopyBytes(stored.name.ToCStr(GS::CharCode::Default), attribute.header.name, sizeof(attribute.header.name));
    if (attribute.header.uniName != nullptr)
        *attribute.header.uniName = stored.name;
    if (attribute.buildingMaterial.manufacturer != nullptr)
        *attribute.buildingMaterial.manufacturer = stored.manufacturer;
    if (attribute.buildingMaterial.description != nullptr)
        *attribute.buildingMaterial.description = stored.description;
    if (attribute.buildingMaterial.identifier != nullptr)
        *attribute.buildingMaterial.identifier = stored.identifier;
}

GSErrCode ReadDefinition(const HostProject::ProjectAttribute& stored, API_AttributeDef& definition)
{
    // Overwrites the handles without releasing them, so a definition that was filled before must
    // be disposed of first.
    definition = API_AttributeDef{};
    // The chain stops at the first handle that cannot be made. The later ones are still null from
    // the reset above, so the clean-up below releases just what was made.
    const bool made = ToHandle(stored.fillLines, definition.fillLines) && ToHandle(stored.lineLengths, definition.lineLengths) &&
                      ToHandle(stored.symbolLines, definition.symbolLines) && ToHandle(stored.symbolArcs, definition.symbolArcs) &&
                      ToHandle(stored.dashItems, definition.dashItems) && ToHandle(stored.lineItems, definition.lineItems) &&
                      ToHandle(stored.zoneParameters, definition.zoneParameters);
    if (made)
        return NoError;
    DisposeDefinition(definition);
    return APIERR_MEMFULL;
}

GSErrCode ReadDefinitionExt(const HostProject::ProjectAttribute& stored, API_AttributeDefExt& definition)
{
    definition = API_AttributeDefExt{};
    bool made = ToHandle(stored.skins, definition.skins) && ToHandle(stored.skinLines, definition.skinLines) &&
                ToHandle(stored.pens, definition.pens) && ToHandle(stored.layerEntries, definition.layerEntries);
    // An empty image keeps its null handle and is no failure, as with the empty lists in ToHandle.
    if (made && !stored.profileVectorImage.empty()) {
        definition.profileVectorImage = GS::NewHandleFrom(stored.profileVectorImage.data(), stored.profileVectorImage.size());
        made = definition.profileVectorImage != nullptr;
    }
    if (made)
        return NoError;
    DisposeDefinitionExt(definition);
    return APIERR_MEMFULL;
}

void DisposeDefinition(API_AttributeDef& definition)
{
    GS::DisposeHandle(reinterpret_cast<GSHandle>(definition.fillLines));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(definition.lineLengths));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(definition.symbolLines));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(definition.symbolArcs));
    GS::DisposeHandle(definition.symbolHotspots);
    GS::DisposeHandle(definition.symbolFills);
    GS::DisposeHandle(definition.symbolPolygons);
    GS::DisposeHandle(reinterpret_cast<GSHandle>(definition.dashItems));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(definition.lineItems));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(definition.zoneParameters));
    // Clearing the handles keeps a second call from releasing the same memory twice, and lets the
    // structure be filled again.
    definition = API_AttributeDef{};
}

void DisposeDefinitionExt(API_AttributeDefExt& definition)
{
    GS::DisposeHandle(reinterpret_cast<GSHandle>(definition.skins));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(definition.skinLines));
    GS::DisposeHandle(definition.profileVectorImage);
    GS::DisposeHandle(reinterpret_cast<GSHandle>(definition.pens));
    GS::DisposeHandle(reinterpret_cast<GSHandle>(definition.layerEntries));
    // Leaves no released handle behind, so the structure can be passed to ReadDefinitionExt again.
    definition = API_AttributeDefExt{};
}

} // namespace HostRuntime
