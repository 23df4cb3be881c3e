#pragma once
// Catalogue composites as host composite records and definitions, the element
// kinds a composite serves, and the favourites made of a composite.
#include <cstdint>
#include <map>
#include <string>

#include "GS/Array.h"
#include "GS/GSTypes.h"
#include "GS/UniString.h"

struct API_Attribute;
struct API_AttributeDefExt;
struct API_Element;
struct CompositeStruct;

namespace CompositeRecords {

// One element kind a composite may serve: its use bit, host element type, the
// favourite attribute that names its folder, and its step (the blanks its
// favourite's name gets, so that the favourites of one composite differ).
struct ElementKind {
    UInt16 useBit;
    Int32 type;
    const char* folderKey;
    std::size_t step;
};
extern const ElementKind kElementKinds[4];
// The kind of the host element type whose bit the flags hold; null otherwise.
const ElementKind* KindUsing(Int32 type, int32_t useFlags);

// The skins (building materials through the lookup) and the zero-filled skin
// lines (at least skins + 1, and one more than the record's lines) into new
// handles; the header's composite part. -108 without memory, APIERR_BADPARS for
// more skins than the host counts.
GSErrCode BuildDefinition(const CompositeStruct& record, const std::map<int32_t, int32_t>& buildingMaterials,
    API_Attribute& attribute, API_AttributeDefExt& definition);
// Names, thickness, skin count and flags, then the stored skins and skin lines.
bool IsSame(const API_Attribute& newAttribute, const API_Attribute& existing, const API_AttributeDefExt& newDefinition);

// Makes the element record use the composite.
void UseComposite(API_Element& element, Int16 composite);
// The folder of the kind's favourite: the record's favourite attribute (quotes
// trimmed at both ends, split at the three characters `"."`, the root dropped),
// else the folder of the kind's first favourite, else the root (empty).
GS::Array<GS::UniString> FavoriteFolder(const std::map<std::string, std::wstring>& attributes, const ElementKind& kind);
// Creates the favourite; a name in use is deleted and the create tried once more.
GSErrCode CreateFavorite(const API_Element& element, const GS::Array<GS::UniString>& folder, const GS::UniString& name);

} // namespace CompositeRecords
