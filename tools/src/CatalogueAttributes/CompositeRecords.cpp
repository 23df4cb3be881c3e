/*
 * Translates a catalogue composite into the host's skin and line handles, and decides whether an
 * existing host composite can stand in for it. BuildDefinition fills the attribute and definition
 * that IsSame later compares with what the host has stored. The remaining functions apply a
 * composite to an element record and turn such a record into a favourite, with the element kind
 * table linking use flags, host types and folder keys.
 */
#include "CatalogueAttributes/CompositeRecords.h"

#include <algorithm>
#include <cmath>

#include "Api/AttributeTypes.h"
#include "Api/ElementTypes.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Catalogue/CompositeStruct.h"
#include "CatalogueAttributes/FillRecords.h"
#include "CatalogueAttributes/HostDefinitions.h"
#include "GS/Blocks.h"

namespace CompositeRecords {

namespace {

constexpr wchar_t kFolderSeparator[] = L"\".\"";

// The length comes from the handle's byte size, so it reflects what was really allocated and not a
// count in some record.
template <typename T>
std::size_t Count(T** handle)
{
    return GS::GetHandleSize(reinterpret_cast<GSHandle>(handle)) / sizeof(T);
}

// The handle's item, or an empty one past its end.
template <typename T>
T ItemOrEmpty(T** handle, std::size_t index)
{
    return index < Count(handle) ? (*handle)[index] : T{};
}

template <typename T>
T** NewClearItems(std::size_t count)
{
    return reinterpret_cast<T**>(GS::NewClearHandle(count * sizeof(T)));
}

// Thickness is compared exactly, without tolerance, so the smallest difference makes the skins
// differ.
bool SameSkin(const Host::CompositeSkin& a, const Host::CompositeSkin& b)
{
    return a.buildingMaterial == b.buildingMaterial && a.framePen == b.framePen && a.flags == b.flags &&
           a.thickness == b.thickness;
}

// Removes every quote at either end, not just one; a text of nothing but quotes becomes empty.
// Quotes inside stay, as the folder split relies on them.
std::wstring TrimQuotes(const std::wstring& text)
{
    const std::size_t first = text.find_first_not_of(L'"');
    if (first == std::wstring::npos)
        return std::wstring();
    return text.substr(first, text.find_last_not_of(L'"') - first + 1);
}

// For example, "Root"."Walls"."Outer" is trimmed to Root"."Walls"."Outer and gives the folder
// Walls, Outer. A text without a separator holds only the root and gives an empty folder.
GS::Array<GS::UniString> FolderFromAttribute(const std::wstring& value)
{
    const std::wstring text = TrimQuotes(value);
    GS::Array<GS::UniString> folder;
    std::size_t start = 0;
    bool root = true;
    while (true) {
        const std::size_t end = text.find(kFolderSeparator, start);
        if (!root)
            folder.Push(GS::UniString::FromWide(text.substr(start, end == std::wstring::npos ? end : end - start)));
        root = false;
        if (end == std::wstring::npos)
            return folder;
        // std::size counts the terminating NUL too, hence the minus one: the step is 3 characters.
        start = end + std::size(kFolderSeparator) - 1;
    }
}

// Starts at 1 to leave out the path's root, matching what FolderFromAttribute returns. A failed
// query or a kind without favourites gives the empty folder.
GS::Array<GS::UniString> FolderOfFirstFavorite(Int32 type)
{
    Int32 count = 0;
    GS::Array<Host::FavoriteEntry> favorites;
    GS::Array<GS::UniString> folder;
    if (ACAPI_Favorite_GetNum(type, &count, &favorites) != NoError || count < 1 || favorites.IsEmpty())
        return folder;
    const GS::Array<GS::UniString>& path = favorites[0].folder;
    for (std::size_t i = 1; i < path.GetSize(); ++i)
        folder.Push(path[i]);
    return folder;
}

} // namespace

// The use bits combine: flags of 5 mean walls (1) and roofs (4).
const ElementKind kElementKinds[4] = {
    {1, Host::WallElement, "favorite_wall_folder", 0},
    {2, Host::SlabElement, "favorite_slab_folder", 1},
    {4, Host::RoofElement, "favorite_roof_folder", 2},
    {8, Host::ShellElement, "favorite_shell_folder", 3},
};

const ElementKind* KindUsing(Int32 type, int32_t useFlags)
{
    for (const ElementKind& kind : kElementKinds)
        if (kind.type == type && (useFlags & kind.useBit) != 0)
            return &kind;
    return nullptr;
}

GSErrCode BuildDefinition(const CompositeStruct& record, const std::map<int32_t, int32_t>& buildingMaterials,
    API_Attribute& attribute, API_AttributeDefExt& definition)
{
    const std::size_t skins = record.layers.size();
    // Up to 32766 skins pass, so that both the skin count and the line count, one higher, still
    // fit an Int16.
    if (skins > INT16_MAX - 1)
        return APIERR_BADPARS;
    definition.skins = NewClearItems<Host::CompositeSkin>(skins);
    // Room for whichever needs more: 3 skins with 2 lines give 4 entries, 3 skins with 5 lines
    // give 6. Entries the record does not fill stay zero.
    definition.skinLines = NewClearItems<Host::CompositeLine>(std::max(skins + 1, record.lines.size() + 1));
    // A null skin handle is an error only when there are skins to hold. On this return a handle
    // already made stays in the definition, whose owner has to release it.
    if ((skins > 0 && definition.skins == nullptr) || definition.skinLines == nullptr)
        return FillRecords::kOutOfMemory;
    for (std::size_t i = 0; i < skins; ++i) {
        const CompositeLayerStruct& layer = record.layers[i];
        // With 7 mapped to 42, a layer naming 7 gets 42, while a layer naming an unmapped 8 keeps
        // 8.
        const auto found = buildingMaterials.find(layer.buildingMaterial);
        (*definition.skins)[i] = {static_cast<Int16>(found == buildingMaterials.end() ? layer.buildingMaterial : found->second),
            static_cast<double>(layer.thickness), static_cast<UInt16>(layer.flagBits), static_cast<Int16>(layer.endFacePen)};
    }
    for (std::size_t i = 0; i < record.lines.size(); ++i)
        (*definition.skinLines)[i] = {static_cast<Int16>(record.lines[i].lineType), static_cast<Int16>(record.lines[i].pen)};
    attribute.header.flags = static_cast<UInt16>(record.flags);
    // Taken from the record as it is, not summed from the layers.
    attribute.composite.totalThickness = record.totalThickness;
    attribute.composite.skinCount = static_cast<Int16>(skins);
    return NoError;
}

bool IsSame(const API_Attribute& newAttribute, const API_Attribute& existing, const API_AttributeDefExt& newDefinition)
{
    const Host::CompositeData& a = newAttribute.composite;
    const Host::CompositeData& b = existing.composite;
    // The fields at hand are compared first, so the stored definition is fetched only for a likely
    // match. Writing the thickness test as a negated equality makes a NaN count as different.
    if (newAttribute.header.type != Host::CompositeAttribute ||
        GS::CHCompareTexts(newAttribute.header.name, existing.header.name, 1) != 0 ||
        !(a.totalThickness == b.totalThickness) || a.skinCount != b.skinCount || a.usage != b.usage ||
        a.skinFlags != b.skinFlags)
        return false;
    ScopedDefinitionExt stored;
    // A definition that cannot be read counts as different, so the attribute is not re-used on a
    // guess.
    if (ACAPI_Attribute_GetDefExt(Host::CompositeAttribute, existing.header.index, &stored) != NoError)
        return false;
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // loop bound.
    const std::size_t skins = static_cast<std::size_t>(std::max<Int16>(b.skinCount, 0));
    for (std::size_t i = 0; i < skins; ++i)
        if (!SameSkin(ItemOrEmpty(newDefinition.skins, i), ItemOrEmpty(stored.skins, i)))
            return false;
    for (std::size_t i = 0; i <= skins; ++i) {
        const Host::CompositeLine x = ItemOrEmpty(newDefinition.skinLines, i);
        const Host::CompositeLine y = ItemOrEmpty(stored.skinLines, i);
        if (x.linePen != y.linePen || x.lineType != y.lineType)
            return false;
    }
    return true;
}

// Structure and composite are set together, since the index has meaning only for an element of
// composite structure. Other element types are left untouched.
void UseComposite(API_Element& element, Int16 composite)
{
    switch (element.header.type) {
    case Host::WallElement:
        element.wall.structure = Host::CompositeStructure, element.wall.composite = composite;
        break;
    case Host::SlabElement:
        element.slab.structure = Host::CompositeStructure, element.slab.composite = composite;
        break;
    case Host::RoofElement:
        element.roof.structure = Host::CompositeStructure, element.roof.composite = composite;
        break;
    case Host::ShellElement:
        element.shell.structure = Host::CompositeStructure, element.shell.composite = composite;
        break;
    default:
        break;
    }
}

// An attribute that is present but empty still decides: it gives the root, and the first favourite
// is not consulted.
GS::Array<GS::UniString> FavoriteFolder(const std::map<std::string, std::wstring>& attributes, const ElementKind& kind)
{
    const auto found = attributes.find(kind.folderKey);
    return found != attributes.end() ? FolderFromAttribute(found->second) : FolderOfFirstFavorite(kind.type);
}

// Only a name in use leads to the delete; any other error goes back at once and leaves existing
// favourites alone. The second create's answer is final, so there is no endless retry.
GSErrCode CreateFavorite(const API_Element& element, const GS::Array<GS::UniString>& folder, const GS::UniString& name)
{
    const GSErrCode created = ACAPI_Favorite_Create(element, folder, name);
    if (created != APIERR_NAMEALREADYUSED)
        return created;
    if (const GSErrCode deleted = ACAPI_Favorite_Delete(name); deleted != NoError)
        return deleted;
    return ACAPI_Favorite_Create(element, folder, name);
}

} // namespace CompositeRecords
